// The run's reports as one web page, for a board's web site.
#pragma once

#include <string>

#include "analyzer/web/run_summary.h"

// One HTML5 document in UTF-8 that loads nothing and runs no script (inline
// CSS and inline SVG only), readable in a light and a dark colour scheme and
// on paper: a title with the line and the date of the run; four bar charts
// drawn from the counters (connects by rate, one bar a row of the Connects
// report, FAX and Other included; sessions by kind; bytes, and minutes, in
// mail against BBS sessions), each bar with its number as text and each
// chart with a title and a text alternative; and the five reports as the
// console showed them.  Every text from the log or the command line is
// escaped, its control bytes shown as their code page 437 glyphs.
std::string reportPage(const RunSummary& run);
