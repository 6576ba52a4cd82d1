/*
 * Builds one HTML page from a run's summary: a heading, four bar charts drawn as inline SVG from
 * the counters, then the text of each report. The counters are first turned into bars, which carry
 * both the printed number and the measure for drawing, and appendChart scales and draws them.
 * Everything is appended to one string in page order, with the style inside it, so the page needs
 * no other file.
 */
#include "analyzer/report_page.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analyzer/web_text.h"
#include "common/console/command_line.h"
#include "common/text/decimal.h"

namespace {

// The colours are variables, so the dark and print blocks change only those and the charts follow.
// The print block must stay after the dark one: both set the same variables on :root, and the
// later wins when a reader who prefers dark colours prints.
constexpr std::string_view kStyle = R"(<style>
:root { color-scheme: light dark; --text: #1d1d1f; --page: #fbfbf8; --bar: #2d6cae; --rule: #c9c9c4; }
@media (prefers-color-scheme: dark) {
  :root { --text: #e6e6e3; --page: #15171a; --bar: #6fa8e6; --rule: #3a3d42; }
}
body { margin: 2rem auto; max-width: 62rem; padding: 0 1rem; color: var(--text); background: var(--page);
       font-family: system-ui, sans-serif; line-height: 1.4; }
h1 { font-size: 1.6rem; margin-bottom: 0.2rem; }
.charts { display: flex; flex-wrap: wrap; gap: 1.5rem 2.5rem; }
figure { margin: 0; }
figcaption { font-weight: 600; margin-bottom: 0.3rem; }
svg text { fill: var(--text); font: 12px system-ui, sans-serif; }
svg rect { fill: var(--bar); }
section { border-top: 1px solid var(--rule); margin-top: 1.5rem; }
pre { font-family: "DejaVu Sans Mono", ui-monospace, monospace; line-height: 1.15; overflow-x: auto; }
@media print {
  :root { --text: #000; --page: #fff; --bar: #555; --rule: #999; }
  body { margin: 0; max-width: none; }
  figure, section { break-inside: avoid; }
}
</style>
)";

// One bar: its label, its number as the reports print it, and its length's
// measure (0 for a count that wrapped below 0).
struct Bar {
  // Only a view: the label's text must outlive the bar, as the literals used below do.
  std::string_view label;
  std::string number;
  double measure;
};

Bar countBar(std::string_view label, std::int32_t value) {
  return {label, decimalText(std::int64_t{value}), value > 0 ? static_cast<double>(value) : 0.0};
}

Bar bytesBar(std::string_view label, std::uint64_t value) {
  // A double holds whole numbers exactly only up to 2^53. Larger byte counts may be rounded in the
  // measure, which affects just the bar's length; the number is printed from the integer.
  return {label, decimalText(value), static_cast<double>(value)};
}

std::string number(long value) { return decimalText(std::int64_t{value}); }

// A horizontal bar chart: a label, a bar and its number on each row.  The
// chart's text alternative lists every bar with its number.
void appendChart(std::string_view id, std::string_view title, const std::vector<Bar>& bars, std::string& out) {
  constexpr long kLabelWidth = 110, kBarWidth = 260, kNumberWidth = 110, kRow = 20, kTop = 4;
  const std::string name(id);
  // A margin of 4 above and below plus 20 a row: the 22 bars of the connects chart give 8 + 440 =
  // 448.
  const long height = kTop * 2 + kRow * static_cast<long>(bars.size());
  double largest = 0;
  std::string alternative;
  // A pass of its own, because no bar can be scaled before the largest measure is known, and the
  // text alternative stands ahead of the bars.
  for (const Bar& bar : bars) {
    largest = std::max(largest, bar.measure);
    alternative += (alternative.empty() ? "" : "; ") + std::string(bar.label) + ": " + bar.number;
  }
  out += "<figure>\n<figcaption>" + std::string(title) + "</figcaption>\n";
  // The id is the prefix of the two ids that aria-labelledby points to, so each chart on the page
  // needs a different one. It goes in unescaped, as do the title and the labels, so none may hold
  // markup characters.
  out += "<svg role=\"img\" aria-labelledby=\"" + name + "-title " + name + "-desc\" width=\"" +
         number(kLabelWidth + kBarWidth + kNumberWidth) + "\" height=\"" + number(height) + "\">\n";
  out += "<title id=\"" + name + "-title\">" + std::string(title) + "</title>\n";
  out += "<desc id=\"" + name + "-desc\">" + alternative + "</desc>\n";
  long y = kTop;
  for (const Bar& bar : bars) {
    // The largest bar gets the full 260, and adding 0.5 before the cut rounds to the nearest: 1 of
    // 3 gives 86.67 + 0.5, cut to 87. A small share can come out as 0, such as 1 of 1000, and then
    // only its number shows. The test avoids dividing by 0 when every measure is 0.
    const auto length = largest > 0 ? static_cast<long>(bar.measure / largest * kBarWidth + 0.5) : 0L;
    const std::string baseline = number(y + 14);
    out += "<g class=\"bar\"><text x=\"0\" y=\"" + baseline + "\">" + std::string(bar.label) + "</text>";
    // The bar is 14 high and starts 3 below the row's top, which leaves 3 of the row's 20 under
    // it.
    out += "<rect x=\"" + number(kLabelWidth) + "\" y=\"" + number(y + 3) + "\" width=\"" + number(length) +
           "\" height=\"14\"/>";
    // The number follows the end of its bar, so it moves with the length. After a full bar it
    // starts at 110 + 260 + 6 = 376, which leaves 104 of the chart's 480 for its digits.
    out += "<text class=\"number\" x=\"" + number(kLabelWidth + length + 6) + "\" y=\"" + baseline + "\">" +
           bar.number + "</text></g>\n";
    y += kRow;
  }
  out += "</svg>\n</figure>\n";
}

// The order here is the order of the rows, from the fastest rate down, with the connects that have
// no rate of their own last.
std::vector<Bar> connectBars(const LogCounters& c) {
  return {countBar("112500", c.rate112500), countBar("64000", c.rate64000), countBar("57600", c.rate57600),
          countBar("38400", c.rate38400),   countBar("33600", c.rate33600), countBar("31200", c.rate31200),
          countBar("28800", c.rate28800),   countBar("26400", c.rate26400), countBar("24000", c.rate24000),
          countBar("21600", c.rate21600),   countBar("19200", c.rate19200), countBar("16800", c.rate16800),
          countBar("14400", c.rate14400),   countBar("12000", c.rate12000), countBar("9600", c.rate9600),
          countBar("7200", c.rate7200),     countBar("4800", c.rate4800),   countBar("2400", c.rate2400),
          countBar("1200", c.rate1200),     countBar("300", c.rate300),     countBar("Other", c.otherConnects),
          countBar("FAX", c.faxConnects)};
}

std::vector<Bar> sessionBars(const LogCounters& c) {
  return {countBar("BBS", c.bbsSessions),          countBar("Protected mail", c.protectedSessions),
          countBar("Public mail", c.publicSessions), countBar("Unlisted mail", c.unlistedSessions),
          countBar("Dial-outs", c.dialOuts),        countBar("File requests", c.fileRequests)};
}

// Matched to run.reports by index alone, so the reports must come in this order and number no more
// than these five.
constexpr std::string_view kReportNames[] = {"Connects.Txt", "BBS.Txt", "Mail.Txt", "File.Txt", "Excemption.Txt"};

}  // namespace

std::string reportPage(const RunSummary& run) {
  const LogCounters& c = run.counters;
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                    "<meta name=\"color-scheme\" content=\"light dark\">\n<title>VeltoLA: line ";
  appendHtml(TextOrigin::commandLine, run.line, out);
  out += ", ";
  out += run.date;
  out += "</title>\n";
  out += kStyle;
  out += "</head>\n<body>\n<h1>Line ";
  appendHtml(TextOrigin::commandLine, run.line, out);
  out += " on ";
  out += run.date;
  out += "</h1>\n<p>The log <code>";
  appendHtml(TextOrigin::commandLine, run.logPath, out);
  out += "</code>, as VeltoLA ";
  out += projectVersion();
  out += " reported it.</p>\n<div class=\"charts\">\n";
  appendChart("connects", "Connects by rate", connectBars(c), out);
  appendChart("sessions", "Sessions by kind", sessionBars(c), out);
  // Bytes and minutes get charts of their own because each chart is scaled to its largest bar:
  // beside millions of bytes, a bar of minutes would round to no length.
  appendChart("bytes", "Bytes transferred", {bytesBar("Mail", c.mailBytes), bytesBar("BBS", c.bbsBytes)}, out);
  appendChart("minutes", "Transfer minutes", {countBar("Mail", c.mailMinutes), countBar("BBS", c.bbsMinutes)}, out);
  out += "</div>\n";
  for (std::size_t i = 0; i < run.reports.size(); ++i) {
    out += "<section>\n<h2>";
    out += kReportNames[i];
    // The line feed after <pre> is the parser's, so a report's own first
    // line feed stays.
    out += "</h2>\n<pre>\n";
    // The origin differs from that of the line and log path above because a report is text in code
    // page 437, frame characters included.
    appendHtml(TextOrigin::file, run.reports[i], out);
    out += "</pre>\n</section>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}
