// Connect lines and the connect-rate histogram.
#pragma once

#include <string_view>

#include "analyzer/scan/log_counters.h"
#include "analyzer/scan/pattern_table.h"

// Counts the line as a connect when the connect pattern stands right after
// the 18-column lead-in; the rate text starts one column after the pattern.
// Returns 1 when the line was counted, 0 when it was not.
int parseConnectLine(std::string_view line, const PatternTable& patterns, LogCounters& counters);

// Counts one connect in exactly one of the 22 histogram fields: the rate
// field named by the text's leading digits, else faxConnects for exactly
// "FAX", else otherConnects.
void tallyConnectRate(std::string_view rateText, LogCounters& counters);

// The number of decimal digits "0" to "9" at the start of text.
int leadingDigitCount(std::string_view text);
