/*
 * Builds one HTML page from a finished RunSummary, with its style sheet and its SVG charts written
 * inline. reportPage() sends everything through a single PageBuilder: the append functions write
 * to it in page order and close the elements they open, while openChart() leaves its text
 * alternative open for the caller. Fixed tags go through markup(), and values from the run through
 * text(), typed(), fileText() or number(); new code has to keep the two apart. The helpers at the
 * top turn counts, bytes, minutes and periods into words, so that a figure reads the same in
 * tables, charts and text alternatives.
 */
#include "analyzer/web/report_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/web/web_text.h"
#include "common/console/command_line.h"
#include "common/text/decimal.h"

namespace {

// The colours are custom properties, which the dark and the print blocks redefine. Both set them
// on :root with equal specificity, so the print block has to stay after the dark one to win when a
// dark page is printed. The class names and the id "lines" are repeated in the markup written
// further down: a column without "wide" in its header or its cells would fall out of step on a
// narrow screen.
constexpr Markup kStyle = R"(<style>
:root { color-scheme: light dark; --text: #1d1d1f; --page: #fbfbf8; --bar: #2d6cae; --rule: #c9c9c4; }
@media (prefers-color-scheme: dark) {
  :root { --text: #e6e6e3; --page: #15171a; --bar: #6fa8e6; --rule: #3a3d42; }
}
body { margin: 2rem auto; max-width: 62rem; padding: 0 1rem; color: var(--text); background: var(--page);
       font-family: system-ui, sans-serif; line-height: 1.4; }
h1 { font-size: 1.6rem; margin-bottom: 0.2rem; overflow-wrap: anywhere; }
code { overflow-wrap: anywhere; }
nav ul { display: flex; flex-wrap: wrap; gap: 0.3rem 1.2rem; padding: 0; list-style: none; }
.charts { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 20rem), 1fr)); gap: 1.5rem 2.5rem; }
figure { margin: 0; min-width: 0; }
figcaption { font-weight: 600; margin-bottom: 0.3rem; }
svg.chart { display: block; width: 100%; height: auto; }
svg text { fill: var(--text); font: 12px system-ui, sans-serif; }
svg rect { fill: var(--bar); }
section { border-top: 1px solid var(--rule); margin-top: 1.5rem; }
.scroll { max-width: 100%; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { text-align: left; padding: 0.15rem 0.8rem 0.15rem 0; vertical-align: top; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
td.n, td.period { white-space: nowrap; }
td.name { overflow-wrap: anywhere; }
@media (max-width: 40rem) {
  #lines .wide { display: none; }
  #lines table { font-size: 0.85rem; }
  #lines th, #lines td { padding-right: 0.4rem; }
}
pre { font-family: "DejaVu Sans Mono", "Liberation Mono", ui-monospace, monospace; line-height: 1;
      font-size: min(0.8rem, 1.9vw); overflow-x: auto; }
@media print {
  :root { --text: #000; --page: #fff; --bar: #555; --rule: #999; }
  body { margin: 0; max-width: none; padding: 0; }
  nav { display: none; }
  figure, tr, table { break-inside: avoid; }
  h2 { break-after: avoid; }
  section.report { break-before: page; border-top: none; }
  pre { font-size: 8.5pt; overflow: visible; }
  details > * { display: block; }
  .scroll { overflow: visible; }
  #lines table { font-size: 8pt; }
  #lines th, #lines td { padding-right: 0.35rem; }
  #lines td.period { white-space: normal; }
}
</style>
)";

// The limits of the name tables, as the page says them.
constexpr std::string_view kTableLimit = "5,000";
// Both limits are only words for appendFiles() to print. Nothing here enforces them, so they have
// to be changed together with the code that fills the tables.
constexpr std::string_view kNameLimit = "39";
// The files a table shows before the rest is folded away.
constexpr std::size_t kFilesShown = 20;

// A number with thousands separators: 16,959,525.
std::string grouped(std::uint64_t value) {
  const std::string digits = decimalText(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three. With the eight
    // digits of 16959525 that is before index 2 (six left) and index 5 (three left); the test for
    // i > 0 keeps a number such as 525 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The signed overload, for counters that may have gone below 0. A narrower integer converts
// equally well to both overloads and makes the call ambiguous, which is why callers widen to
// std::int64_t first.
std::string grouped(std::int64_t value) {
  if (value >= 0) return grouped(static_cast<std::uint64_t>(value));
  std::string text(1, '-');
  // Adding 1 before negating and again after the cast keeps the lowest int64_t from overflowing:
  // -9223372036854775808 becomes 9223372036854775807, and then 9223372036854775808 as unsigned.
  // For -1 the steps give 0 and then 1.
  return text.append(grouped(static_cast<std::uint64_t>(-(value + 1)) + 1));
}

// Bytes in units of 1,024: "16.2 MB", "512 bytes".
std::string readableBytes(std::uint64_t bytes) {
  constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  if (bytes < 1024) return decimalText(bytes) + (bytes == 1 ? " byte" : " bytes");
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // The value starts in KB, so unit 0 is already one division by 1,024. The largest uint64_t comes
  // to about 16 EB, so the last unit is enough; the second test keeps the index inside kUnits.
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  // One decimal below 100, none from there on: 1,536 bytes print as "1.5 KB", 150,000 bytes
  // (146.48 KB) as "146 KB".
  std::snprintf(text, sizeof text, value < 100 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
  return text;
}

// Bytes as readable units, the exact count in the title.
void appendBytes(PageBuilder& page, std::uint64_t bytes) {
  page.markup("<span title=\"").text(grouped(bytes)).markup(" bytes\">").text(readableBytes(bytes)).markup("</span>");
}

// Minutes as days, hours and minutes: "4 h 9 min", "12,833 d 0 h 15 min".
std::string hoursAndMinutes(std::int64_t minutes) {
  if (minutes < 60 && minutes > -60) return decimalText(minutes) + " min";
  // The leading figure alone carries the sign: -249 minutes give rest 9 and hours -4, hence "-4 h
  // 9 min". Values from -59 to 59 have returned above, so hours cannot be 0 here and lose the
  // sign.
  const std::int64_t rest = (minutes < 0 ? -minutes : minutes) % 60;
  const std::int64_t hours = minutes / 60;
  if (hours < 24 && hours > -24) return decimalText(hours) + " h " + decimalText(rest) + " min";
  // 18,479,535 minutes are 307,992 hours and 15 minutes, which is 12,833 days and 0 hours. Only
  // the days are grouped, as the other two figures stay below 24 and 60.
  return grouped(hours / 24) + " d " + decimalText((hours < 0 ? -hours : hours) % 24) + " h " + decimalText(rest) +
         " min";
}

// The days asked for: "A to B", "A" for one day, "from A", "to B".
std::string askedText(const Period& period) {
  // At least one bound must be set, since the last return reads until whenever since is missing.
  // Both callers test period.asked() before they come here.
  if (period.since && period.until)
    return *period.since == *period.until ? period.since->iso() : period.since->iso() + " to " + period.until->iso();
  return period.since ? "from " + period.since->iso() : "to " + period.until->iso();
}

// The period the log covers, or the date of the run where no lead-in gives one.
std::string periodText(const RunSummary& run) {
  const Activity& activity = run.detail.activity;
  // The first ten characters of run.generated stand in for the log's dates. appendSummary() tests
  // first() itself, so this fallback cannot appear there as the period of the lines read.
  if (!activity.first()) return "run " + std::string(run.generated.substr(0, 10));
  const std::string first = activity.first()->date().iso();
  const std::string last = activity.last()->date().iso();
  return first == last ? first : first + " to " + last;
}

// One bar: its label, its number as the reports print it, and its length's
// measure (0 for a count that wrapped below 0).
struct Bar {
  // What the row shows at its left and what is written after the bar; both also go into the
  // chart's text alternative.
  std::string label;
  std::string number;
  double measure;
};

// The printed number keeps a negative value while the measure is held at 0, because an SVG rect
// with a negative width is invalid.
Bar countBar(std::string label, std::int64_t value) {
  return {std::move(label), grouped(value), value > 0 ? static_cast<double>(value) : 0.0};
}

// The value is unsigned, so the measure needs no lower limit. The bar is drawn from the exact
// bytes, not from the rounded text beside it.
Bar bytesBar(std::string label, std::uint64_t value) {
  return {std::move(label), readableBytes(value), static_cast<double>(value)};
}

// A chart's figure, caption and SVG in a view box of width by height, up
// to its text alternative, which the caller writes and ends.
void openChart(PageBuilder& page, std::string_view id, std::string_view title, std::int64_t width,
               std::int64_t height) {
  // The id is used with "-title" and "-desc" added, and aria-labelledby names both. Each chart on
  // the page therefore needs an id of its own, but a chart and a section may share a word.
  page.markup("<figure>\n<figcaption>").text(title).markup("</figcaption>\n");
  page.markup("<svg class=\"chart\" role=\"img\" aria-labelledby=\"").text(id).markup("-title ").text(id);
  page.markup("-desc\" viewBox=\"0 0 ").number(width).markup(" ").number(height).markup("\" width=\"").number(width);
  page.markup("\" height=\"").number(height).markup("\" preserveAspectRatio=\"xMinYMin meet\">\n");
  page.markup("<title id=\"").text(id).markup("-title\">").text(title).markup("</title>\n");
  page.markup("<desc id=\"").text(id).markup("-desc\">");
}

// A horizontal bar chart that scales to the width it is given: a label, a
// bar and its number on each row, all inside its view box.  The chart's
// text alternative lists every bar with its number.
void appendChart(PageBuilder& page, std::string_view id, std::string_view title, const std::vector<Bar>& bars) {
  // The widths add up to a view box of 480 units. The longest bar ends at 360 and its number
  // starts at 366, which leaves 114 units for the digits.
  constexpr std::int64_t kLabelWidth = 110, kBarWidth = 250, kNumberWidth = 120, kRow = 20, kTop = 4;
  constexpr std::int64_t kWidth = kLabelWidth + kBarWidth + kNumberWidth;
  // Seven bars give 4 * 2 + 20 * 7 = 148 units, so the chart grows with its rows and a row keeps
  // its height.
  const std::int64_t height = kTop * 2 + kRow * static_cast<std::int64_t>(bars.size());
  double largest = 0;
  for (const Bar& bar : bars) largest = std::max(largest, bar.measure);
  openChart(page, id, title, kWidth, height);
  for (std::size_t i = 0; i < bars.size(); ++i)
    page.text(i == 0 ? "" : "; ").text(bars[i].label).text(": ").text(bars[i].number);
  page.markup("</desc>\n");
  std::int64_t y = kTop;
  for (const Bar& bar : bars) {
    // Lengths are relative to the largest bar and rounded to whole units: 30 beside a largest of
    // 120 gives 62.5 + 0.5 = 63. If no measure is above 0, every length is 0 and the division is
    // skipped.
    const auto length =
        largest > 0 ? static_cast<std::int64_t>(bar.measure / largest * static_cast<double>(kBarWidth) + 0.5) : 0;
    // Text is placed by its baseline, 14 units into the row, while the rect is placed by its top
    // edge; 3 units above and below the 14 high bar separate it from its neighbours.
    page.markup("<g class=\"bar\"><text x=\"0\" y=\"").number(y + 14).markup("\">").text(bar.label);
    page.markup("</text><rect x=\"").number(kLabelWidth).markup("\" y=\"").number(y + 3);
    page.markup("\" width=\"").number(length).markup("\" height=\"14\"/><text class=\"number\" x=\"");
    page.number(kLabelWidth + length + 6).markup("\" y=\"").number(y + 14).markup("\">").text(bar.number);
    page.markup("</text></g>\n");
    y += kRow;
  }
  page.markup("</svg>\n</figure>\n");
}

// A column chart of one figure over the runs drawn, oldest first: a column a
// run, the largest value on the axis, the first and last days under it.
// The text alternative lists every run's day and value.
// Each run's label: its day, and its time where another run of the same
// day is drawn too, then a count where even that is another's, so that no
// two runs read alike.
std::vector<std::string> runLabels(const std::deque<TrendPoint>& points) {
  std::vector<std::string> labels;
  for (const TrendPoint& point : points) {
    // Points are told apart by address, so a run does not count as sharing the day with itself.
    const auto sameDay = [&point](const TrendPoint& other) { return &other != &point && other.day == point.day; };
    const bool shared = std::any_of(points.begin(), points.end(), sameDay);
    // A run without a time keeps the bare day even on a shared day; the count below then tells it
    // from its equals.
    labels.push_back(shared && !point.time.empty() ? point.day + " " + point.time : point.day);
  }
  // The count has to look at the labels before any suffix is added. Three equal labels become L, L
  // (2) and L (3); compared with the changed list, the third would find just one equal before it
  // and read L (2) again.
  const std::vector<std::string> plain = labels;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto same = std::count(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(i), plain[i]);
    if (same > 0) labels[i] += " (" + std::to_string(same + 1) + ")";
  }
  return labels;
}

// Value is deduced from the member pointer, so one body serves the counts and the byte totals.
// Since shown() calls grouped() whatever the flag says, the member must be a type that fits
// exactly one of its overloads, such as std::int64_t or std::uint64_t.
template <typename Value>
void appendTrendChart(PageBuilder& page, std::string_view id, std::string_view title,
                      const std::deque<TrendPoint>& points, Value TrendPoint::*figure, bool bytes) {
  constexpr std::int64_t kWidth = 480, kPlot = 100, kTop = 18, kLeft = 60;
  const std::int64_t height = kTop + kPlot + 20;
  const auto columns = static_cast<std::int64_t>(points.size());
  // The 420 units right of the axis are shared out in whole numbers: 30 runs get 14 each, 50 runs
  // get 8 with 20 units left blank at the right. With more than 420 runs the step would be 0,
  // which the divisions and widths below allow for.
  const std::int64_t step = (kWidth - kLeft) / std::max<std::int64_t>(columns, 1);
  const std::vector<std::string> labels = runLabels(points);
  // Starting at 0 means that negative figures cannot set the scale; if no run is above 0, the axis
  // reads 0 at both ends.
  Value largest = 0;
  for (const TrendPoint& point : points) largest = std::max(largest, point.*figure);
  const auto shown = [bytes](Value value) {
    // readableBytes() takes an unsigned number, so a negative total is shown as 0 rather than as
    // the huge value the cast would make of it.
    return bytes ? readableBytes(static_cast<std::uint64_t>(std::max<Value>(value, 0))) : grouped(value);
  };
  openChart(page, id, title, kWidth, height);
  for (std::size_t i = 0; i < points.size(); ++i)
    page.text(i == 0 ? "" : "; ").typed(labels[i]).text(": ").text(shown(points[i].*figure));
  // The y axis, in the chart's unit: its largest value at the top, 0 at the bottom.
  page.markup("</desc>\n<text x=\"").number(kLeft - 6).markup("\" y=\"").number(kTop).markup("\" text-anchor=\"end\">");
  page.text(shown(largest)).markup("</text>\n<text x=\"").number(kLeft - 6).markup("\" y=\"").number(kTop + kPlot);
  page.markup("\" text-anchor=\"end\">").text(shown(0)).markup("</text>\n");
  // A bar a run, apart from the next, with its day and value as its title,
  // and its value written above it: on every bar where the bars are wide
  // enough, else on every n-th, the last always.
  std::size_t longest = 1;
  for (const TrendPoint& point : points) longest = std::max(longest, shown(point.*figure).size());
  // Room is reckoned at 7 units a character plus a gap of 4, so "1,234" takes 39.
  const std::int64_t valueWidth = static_cast<std::int64_t>(longest) * 7 + 4;
  // Rounded up, so that two written values cannot overlap: 39 units at a step of 14 give (39 + 13)
  // / 14 = 3, a value on every third bar. The result is at least 1, which the remainder below
  // relies on.
  const std::int64_t valueEvery = (valueWidth + step - 1) / std::max<std::int64_t>(step, 1);
  std::int64_t x = kLeft;
  for (std::int64_t i = 0; i < columns; ++i) {
    const TrendPoint& point = points[static_cast<std::size_t>(i)];
    const double share = largest > 0 && point.*figure > 0 ? static_cast<double>(point.*figure) / static_cast<double>(largest) : 0;
    // The largest value fills the plot's 100 units. A run at or below 0 gets length 0 but keeps
    // its rect and title, so its place on the axis stays.
    const auto length = static_cast<std::int64_t>(share * kPlot + 0.5);
    // The gap shrinks with the step: a step of 14 draws 12, a step of 3 draws 2, and a step of 1
    // still draws 1, where the bars touch.
    const std::int64_t barWidth = std::max<std::int64_t>(step - (step > 3 ? 2 : 1), 1);
    // In SVG y grows downwards, so a column starts at the base line less its length to stand on
    // the axis.
    page.markup("<rect x=\"").number(x).markup("\" y=\"").number(kTop + kPlot - length).markup("\" width=\"");
    page.number(barWidth).markup("\" height=\"").number(length);
    page.markup("\"><title>").typed(labels[static_cast<std::size_t>(i)]).text(": ").text(shown(point.*figure));
    page.markup("</title></rect>\n");
    const bool last = i == columns - 1;
    // Counting back from the newest run puts that run's value among those written; with 30 runs
    // and every third, the bars 29, 26, 23 and so on get one.
    if (last || (columns - 1 - i) % valueEvery == 0) {
      // The centre is kept far enough from both edges for the widest value to fit. std::clamp
      // needs its lower bound not above the upper one, which holds: a 64-bit number has at most 26
      // characters with separators, so valueWidth is at most 186 of the 420 units.
      const std::int64_t middle = std::clamp(x + barWidth / 2, kLeft + valueWidth / 2, kWidth - valueWidth / 2);
      page.markup("<text class=\"number\" x=\"").number(middle).markup("\" y=\"").number(kTop + kPlot - length - 3);
      page.markup("\" text-anchor=\"middle\">").text(shown(point.*figure)).markup("</text>\n");
    }
    x += step;
  }
  // Days under the bars, as many as have room, at even steps.
  constexpr std::int64_t kDayWidth = 70;
  std::size_t longestLabel = 10;
  for (const std::string& label : labels) longestLabel = std::max(longestLabel, label.size());
  // A plain day has ten characters; a longer label, with a time or a count, raises the room for
  // each from 70 to 112 units.
  const std::int64_t dayWidth = longestLabel > 10 ? kDayWidth * 16 / 10 : kDayWidth;
  const std::int64_t room = std::max<std::int64_t>((kWidth - kLeft) / dayWidth, 1);
  // Rounded up as well: 420 / 70 leaves room for six days, so 30 runs label every fifth; at 112
  // units there is room for three, and every tenth gets one.
  const std::int64_t every = (columns + room - 1) / room;
  for (std::int64_t i = 0; i < columns; i += every) {
    // A label starts at its bar's left edge, but is moved left where it would run past the view
    // box, at the latest to 410 or 368.
    const std::int64_t at = std::min(kLeft + i * step, kWidth - dayWidth);
    page.markup("<text x=\"").number(at).markup("\" y=\"").number(height - 4).markup("\">");
    page.typed(labels[static_cast<std::size_t>(i)]).markup("</text>\n");
  }
  page.markup("</svg>\n</figure>\n");
}

// The runs of these lines the history holds, this one last; none drawn
// without an earlier one, which the section then says.
void appendTrends(PageBuilder& page, const HistoryTrend& trend) {
  const std::deque<TrendPoint>& points = trend.points();
  // A single column would show no trend, so the section keeps its heading and says why it is
  // empty.
  if (points.size() < 2) {
    page.markup("<section id=\"trends\">\n<h2>Trends</h2>\n<p>");
    page.text("This is the first run of these lines in the history: trends begin with the second.");
    page.markup("</p>\n</section>\n");
    return;
  }
  page.markup("<section id=\"trends\">\n<h2>Trends</h2>\n<p>").text("The last ");
  page.text(grouped(static_cast<std::int64_t>(points.size()))).text(" runs of these lines, by the last day of each");
  // One run that asked for a period is enough to change the sentence, as the days under the charts
  // then no longer all come from the logs' lines.
  const bool ofPeriods = std::any_of(points.begin(), points.end(), [](const TrendPoint& p) { return p.ofPeriod; });
  page.text(ofPeriods ? ": of the period it asked for, where it asked for one, else of its log's lines." : ".");
  page.markup("</p>\n<div class=\"charts\">\n");
  appendTrendChart(page, "trend-connects", "Connects", points, &TrendPoint::connects, false);
  appendTrendChart(page, "trend-bbs", "BBS sessions", points, &TrendPoint::bbsSessions, false);
  appendTrendChart(page, "trend-mail", "Mail sessions", points, &TrendPoint::mailSessions, false);
  appendTrendChart(page, "trend-bbs-bytes", "BBS bytes", points, &TrendPoint::bbsBytes, true);
  appendTrendChart(page, "trend-mail-bytes", "Mail bytes", points, &TrendPoint::mailBytes, true);
  page.markup("</div>\n</section>\n");
}

std::vector<Bar> connectBars(const LogCounters& c) {
  std::vector<Bar> bars;
  // Walks the rate table from its last entry to its first. Each entry holds a name and a pointer
  // to the counter's member, so a rate added to kRateFields gets its bar without a change here.
  for (auto field = std::rbegin(kRateFields); field != std::rend(kRateFields); ++field)
    bars.push_back(countBar(std::string(field->name) + " bps", c.*field->count));
  bars.push_back(countBar("Other", c.otherConnects));
  bars.push_back(countBar("FAX", c.faxConnects));
  return bars;
}

// FAX has no session counter of its own here: faxConnects serves both as a kind of connect and as
// a kind of session, as it does in the summary.
std::vector<Bar> sessionBars(const LogCounters& c) {
  return {countBar("BBS", c.bbsSessions),          countBar("Protected mail", c.protectedSessions),
          countBar("Public mail", c.publicSessions), countBar("Unlisted mail", c.unlistedSessions),
          countBar("FAX", c.faxConnects),           countBar("Dial-outs", c.dialOuts),
          countBar("File requests", c.fileRequests)};
}

// The third cell is written even with an empty note, so that every row keeps three columns.
void summaryRow(PageBuilder& page, std::string_view label, std::int64_t value, std::string_view note = {}) {
  page.markup("<tr><th>").text(label).markup("</th><td class=\"n\">").text(grouped(value)).markup("</td><td>");
  page.text(note).markup("</td></tr>\n");
}

// The number of transfers comes from the run's detail, the bytes and minutes from its log
// counters; the caller has to pass the pair of one kind.
void transferRow(PageBuilder& page, std::string_view kind, const TransferDetail& detail, std::uint64_t bytes,
                 std::int32_t minutes) {
  page.markup("<tr><th>").text(kind).markup(" transfers</th><td class=\"n\">").text(grouped(detail.count));
  page.markup("</td><td>");
  appendBytes(page, bytes);
  page.text(" in ").text(hoursAndMinutes(minutes)).markup("</td></tr>\n");
}

void appendSummary(PageBuilder& page, const RunSummary& run) {
  const LogCounters& c = run.counters;
  page.markup("<section id=\"summary\">\n<h2>Summary</h2>\n<div class=\"scroll\"><table>\n");
  // The row leaves the number column empty. The dates found may be narrower than those asked for,
  // and "none" stands where the lines gave no date at all.
  if (run.period.asked()) {
    page.markup("<tr><th>Period</th><td></td><td>").text(askedText(run.period)).text(", as asked; the lines read: ");
    page.text(run.detail.activity.first() ? periodText(run) : "none").markup("</td></tr>\n");
  }
  // The parts of the total, which add up to it.
  const std::int64_t listed = totalConnects(c) - c.faxConnects - c.otherConnects;
  // The listed rates are what remains of the total after FAX and other, so the three parts agree
  // with the total without adding up the rate table.
  summaryRow(page, "Connects", totalConnects(c),
             grouped(listed) + " at the listed rates, " + grouped(std::int64_t{c.faxConnects}) + " FAX, " +
                 grouped(std::int64_t{c.otherConnects}) + " at other rates");
  summaryRow(page, "BBS sessions", c.bbsSessions);
  summaryRow(page, "Mail sessions", mailSessions(c),
             grouped(std::int64_t{c.protectedSessions}) + " protected, " + grouped(std::int64_t{c.publicSessions}) +
                 " public, " + grouped(std::int64_t{c.unlistedSessions}) + " unlisted");
  summaryRow(page, "FAX sessions", c.faxConnects);
  summaryRow(page, "File requests", c.fileRequests);
  summaryRow(page, "Dial-outs", c.dialOuts);
  transferRow(page, "BBS", run.detail.bbs, c.bbsBytes, c.bbsMinutes);
  transferRow(page, "Mail", run.detail.mail, c.mailBytes, c.mailMinutes);
  page.markup("</table></div>\n</section>\n");
}

// Each line's own figures, the run's totals as the last row.
void appendLines(PageBuilder& page, const RunSummary& run) {
  // On a narrow screen the columns marked wide give way, leaving the line,
  // connects, sessions and bytes.
  page.markup("<section id=\"lines\">\n<h2>Lines</h2>\n<div class=\"scroll\"><table>\n<tr><th>Line</th>"
              "<th class=\"n wide\">Log</th><th class=\"n\">Connects</th><th class=\"n\">Sessions</th>"
              "<th class=\"n wide\">BBS transfers</th><th class=\"n\">BBS bytes</th>"
              "<th class=\"n wide\">Mail transfers</th><th class=\"n\">Mail bytes</th>"
              "<th class=\"wide\">Period</th></tr>\n");
  // One lambda writes both the lines' rows and the total, so their cells cannot drift from each
  // other; the order and the "wide" classes must match the header above. The flag sends a line's
  // own name through typed() and the fixed word "All" through text().
  const auto row = [&page](std::string_view label, bool typed, std::uint64_t size, const LogCounters& c,
                           const RunDetail& detail) {
    page.markup("<tr><th>");
    if (typed)
      page.typed(label);
    else
      page.text(label);
    page.markup("</th><td class=\"n wide\">");
    appendBytes(page, size);
    page.markup("</td><td class=\"n\">").text(grouped(totalConnects(c)));
    // Every session: BBS, mail and FAX, as the Connects report lists them.
    std::int32_t sessions = c.bbsSessions;
    // Added through addWrapping(), because a plain signed addition that overflows is undefined in
    // C++.
    addWrapping(sessions, mailSessions(c));
    addWrapping(sessions, c.faxConnects);
    page.markup("</td><td class=\"n\">").text(grouped(std::int64_t{sessions}));
    page.markup("</td><td class=\"n wide\">").text(grouped(detail.bbs.count)).markup("</td><td class=\"n\">");
    appendBytes(page, c.bbsBytes);
    page.markup("</td><td class=\"n wide\">").text(grouped(detail.mail.count)).markup("</td><td class=\"n\">");
    appendBytes(page, c.mailBytes);
    page.markup("</td><td class=\"period wide\">");
    // A log without a dated line leaves the cell empty but still writes it, which keeps the
    // columns aligned. last() is read on the strength of first() alone, here as in periodText().
    if (detail.activity.first())
      page.text(detail.activity.first()->date().iso()).text(" to ").text(detail.activity.last()->date().iso());
    page.markup("</td></tr>\n");
  };
  for (const LineRun& line : run.lines) row(line.line, true, line.logSize, line.counters, line.detail);
  // The totals come from the run itself and are not summed from the rows above.
  row("All", false, run.logSize, run.counters, run.detail);
  page.markup("</table></div>\n</section>\n");
}

// Whether the run asked for a period and none of its logs holds a line of it.
bool periodHeldNone(const RunSummary& run) {
  return run.period.asked() &&
         std::all_of(run.lines.begin(), run.lines.end(), [](const LineRun& line) { return line.periodEmpty; });
}

// "no line of the log lies from A to B", for a run whose period held none.
std::string noLineText(const RunSummary& run) {
  // Both forms begin with a small letter, to follow a semicolon in the page's header;
  // appendActivity() turns the first letter into a capital to start a sentence with it.
  return std::string(run.lines.size() > 1 ? "no line of the logs lies " : "no line of the log lies ") +
         periodWords(run.period);
}

void appendActivity(PageBuilder& page, const RunSummary& run) {
  const Activity& activity = run.detail.activity;
  page.markup("<section id=\"activity\">\n<h2>Activity</h2>\n");
  // This test comes first, because a period that held no line leaves no hours or days either, and
  // the next message would then blame the form of the log's lines.
  if (periodHeldNone(run)) {
    std::string text = noLineText(run);
    text[0] = 'N';
    page.markup("<p>").text(text).text(", so no chart of connects by hour or by day can be drawn.");
    page.markup("</p>\n</section>\n");
    return;
  }
  if (!activity.hourKnown && activity.connectsByDay.empty()) {
    page.markup("<p>").text("The log's connect lines give no time (columns 10 to 17 as HH:MM:SS), so no chart of "
                            "connects by hour or by day can be drawn.");
    page.markup("</p>\n</section>\n");
    return;
  }
  page.markup("<div class=\"charts\">\n");
  if (activity.hourKnown) {
    // An hour without connects still gets its row, so the day's shape stays visible; the chart of
    // days has rows just for the days in connectsByDay.
    std::vector<Bar> hours;
    for (std::size_t hour = 0; hour < activity.connectsByHour.size(); ++hour) {
      char label[32];
      std::snprintf(label, sizeof label, "%02zu:00", hour);
      hours.push_back(countBar(label, activity.connectsByHour[hour]));
    }
    appendChart(page, "hours", "Connects by hour of the day", hours);
  }
  if (!activity.connectsByDay.empty()) {
    std::vector<Bar> days;
    for (const auto& [day, count] : activity.connectsByDay) days.push_back(countBar(day.iso(), count));
    appendChart(page, "days", "Connects by day", days);
  }
  page.markup("</div>\n");
  // A lead-in that gives the day gives the hour too.
  if (activity.connectsByDay.empty())
    page.markup("<p>").text("The connect lines' lead-ins give no date (columns 1 to 8 as MM/DD/YY), so there is no "
                            "chart by day.").markup("</p>\n");
  page.markup("</section>\n");
}

// Writes the rows from "from" up to but not including "to", which must not exceed rows.size().
// Each call makes a complete table with its own header, so the folded part can be read alone.
void fileTable(PageBuilder& page, const std::vector<FileRow>& rows, std::size_t from, std::size_t to) {
  page.markup("<div class=\"scroll\"><table>\n<tr><th>Name</th><th class=\"n\">Sent</th><th class=\"n\">Bytes</th></tr>\n");
  for (std::size_t i = from; i < to; ++i) {
    page.markup("<tr><td class=\"name\">").fileText(rows[i].name).markup("</td><td class=\"n\">");
    page.text(grouped(rows[i].count)).markup("</td><td class=\"n\">");
    appendBytes(page, rows[i].bytes);
    page.markup("</td></tr>\n");
  }
  page.markup("</table></div>\n");
}

void appendFiles(PageBuilder& page, std::string_view kind, std::string_view id, const NameTable& names,
                 const TransferDetail& detail) {
  // rows.size() counts names and detail.count counts transfers, so a file sent three times adds
  // one to the first and three to the second.
  const std::vector<FileRow> rows = fileRows(names, detail);
  page.markup("<h3 id=\"").text(id).markup("\">").text(kind).markup(" files</h3>\n<p>");
  page.text(grouped(detail.count)).text(detail.count == 1 ? " transfer, " : " transfers, ");
  page.text(grouped(static_cast<std::int64_t>(rows.size()))).text(rows.size() == 1 ? " name." : " names.");
  if (detail.notListed > 0) {
    page.text(" The table holds ").text(kTableLimit).text(" names: ").text(grouped(detail.notListed));
    page.text(detail.notListed == 1 ? " transfer is" : " transfers are").text(" not listed; its ");
    appendBytes(page, detail.notListedBytes);
    page.text(" are in the totals.");
  }
  if (detail.namesCut > 0) {
    page.text(" ").text(grouped(detail.namesCut)).text(detail.namesCut == 1 ? " name was" : " names were");
    page.text(" cut to ").text(kNameLimit).text(" characters.");
  }
  page.markup("</p>\n");
  if (rows.empty()) return;
  fileTable(page, rows, 0, std::min(rows.size(), kFilesShown));
  // Past this point there are more than 20 rows, so the subtraction below cannot wrap: 45 names
  // show 20 and fold away "25 more".
  if (rows.size() <= kFilesShown) return;
  page.markup("<details>\n<summary>").text(grouped(static_cast<std::int64_t>(rows.size() - kFilesShown)));
  page.text(" more").markup("</summary>\n");
  fileTable(page, rows, kFilesShown, rows.size());
  page.markup("</details>\n");
}

// The same index selects an entry here, in kReportNames and in run.reports, so the three must keep
// one order and run.reports may hold at most these five.
constexpr Markup kReportIds[] = {"report-connects", "report-bbs", "report-mail", "report-file", "report-excemption"};

}  // namespace

std::string reportPage(const RunSummary& run) {
  const LogCounters& c = run.counters;
  // With days asked for, the page is named by them; the log's lines' own
  // period is told beside.
  const std::string period = run.period.asked() ? askedText(run.period) : periodText(run);
  // The sections below are appended in the order they appear on the page, and the ids they write
  // are the targets of the navigation's links; renaming a section means changing its link too.
  PageBuilder page;
  page.markup("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
              "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
              "<meta name=\"color-scheme\" content=\"light dark\">\n<title>");
  const bool several = run.lines.size() > 1;
  page.text(several ? "VeltoLA: lines " : "VeltoLA: line ").typed(run.line).text(", ").text(period);
  page.markup("</title>\n").markup(kStyle);
  page.markup("</head>\n<body>\n<header>\n<h1>").text(several ? "Lines " : "Line ").typed(run.line).text(": ");
  page.text(period);
  page.markup("</h1>\n<p>").text(several ? "The logs " : "The log ").markup("<code>").typed(run.logFile);
  page.markup("</code> (");
  appendBytes(page, run.logSize);
  page.text(")");
  if (run.detail.activity.first()) {
    page.text(", from ").text(run.detail.activity.first()->iso(' ')).text(" to ");
    page.text(run.detail.activity.last()->iso(' '));
  }
  if (periodHeldNone(run))
    page.text("; ").text(noLineText(run));
  else if (run.period.asked())
    page.text(", the lines ").text(periodWords(run.period));
  page.text(", as VeltoLA ").text(projectVersion()).text(" reported it on ").text(run.generated).text(".");
  page.markup("</p>\n</header>\n<nav>\n<ul>\n<li><a href=\"#summary\">Summary</a></li>\n"
              "<li><a href=\"#charts\">Charts</a></li>\n<li><a href=\"#activity\">Activity</a></li>\n"
              "<li><a href=\"#files\">Files</a></li>\n<li><a href=\"#reports\">Reports</a></li>\n</ul>\n</nav>\n");
  appendSummary(page, run);
  // With a single line this table would repeat the summary, so it is left out.
  if (run.lines.size() > 1) appendLines(page, run);
  page.markup("<section id=\"charts\">\n<h2>Charts</h2>\n<div class=\"charts\">\n");
  appendChart(page, "connects", "Connects by rate", connectBars(c));
  appendChart(page, "sessions", "Sessions by kind", sessionBars(c));
  appendChart(page, "bytes", "Bytes transferred", {bytesBar("Mail", c.mailBytes), bytesBar("BBS", c.bbsBytes)});
  appendChart(page, "minutes", "Transfer minutes",
              {countBar("Mail", c.mailMinutes), countBar("BBS", c.bbsMinutes)});
  page.markup("</div>\n</section>\n");
  appendActivity(page, run);
  // The trend is optional: a null pointer leaves the section out, while a history holding just
  // this run still gets its heading and a sentence.
  if (run.trend != nullptr) appendTrends(page, *run.trend);
  page.markup("<section id=\"files\">\n<h2>Files</h2>\n");
  appendFiles(page, "BBS", "files-bbs", run.tables.bbsFileNames, run.detail.bbs);
  appendFiles(page, "Mail", "files-mail", run.tables.mailFileNames, run.detail.mail);
  page.markup("</section>\n<div id=\"reports\">\n");
  for (std::size_t i = 0; i < run.reports.size(); ++i) {
    // The console's blank lines before a report are the console's own.
    std::string_view report = run.reports[i];
    // find_first_not_of() gives npos for a report that is empty or holds nothing but line feeds,
    // and removing more than the view's size is undefined; std::min() turns that case into an
    // empty view.
    report.remove_prefix(std::min(report.size(), report.find_first_not_of('\n')));
    page.markup("<section class=\"report\" id=\"").markup(kReportIds[i]).markup("\">\n<h2>").text(kReportNames[i]);
    // The line feed after <pre> is the parser's, so a report's own first
    // line stays whole.
    page.markup("</h2>\n<pre>\n").fileText(report).markup("</pre>\n</section>\n");
  }
  page.markup("</div>\n</body>\n</html>\n");
  return page.take();
}
