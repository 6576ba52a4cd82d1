/*
 * Zeroes a counter record by assigning a fresh one over it.
 */
#include "analyzer/log_counters.h"

void resetCounters(LogCounters& counters) { counters = LogCounters{}; }
