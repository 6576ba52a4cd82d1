/*
 * Turns the run's counters and name tables into five fixed-width reports, shows each on the
 * console and stores it under its own name. Each writer has its text drawn by one of the text
 * builders and hands it to publishReport, which shows it, keeps the shown copy and replaces the
 * file. writeReports runs the writers in order and stops at the first nonzero status. publishFile
 * stores other outputs through the same replaceFile and failure messages, but does not show them.
 * In the value rows the label, field widths and trailers add up to 74 columns, leaving two of the
 * 76 for the frame.
 */
#include "analyzer/reports/reports.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "analyzer/reports/report_frame.h"
#include "analyzer/scan/transfer_line.h"
#include "common/console/console.h"
#include "common/console/exit_status.h"
#include "common/file/env.h"
#include "common/file/text_file.h"
#include "common/text/decimal.h"

namespace {

// Which copy of a report is being drawn; only the Excemption report tells
// them apart.
enum class Copy { console, file };

// Up to a row's width of blanks, without building them each time.
std::string_view blanks(std::size_t count) {
  // The views returned point into this literal, which outlives any row, as Field::after requires.
  static constexpr std::string_view kRowOfBlanks =
      "                                                                            ";
  // substr cuts a count larger than the literal down to the whole literal; it does not throw,
  // since the start is 0.
  return kRowOfBlanks.substr(0, count);
}

// The width is a minimum: 7 in a width of 4 takes four columns, while 12345 takes five and pushes
// the rest of its row one column to the right.
Field count(std::int32_t value, std::size_t width, std::string_view after) {
  return {decimalText(std::int64_t{value}), width, after};
}

// The way out of a failure to put an output in place, chosen by the error's
// number and where it came: a report is a bare name of the current folder,
// a page or a JSON a path the operator gave.
std::string outputHint(const ReplaceFailure& failure, std::string_view name, bool report) {
  // Tested before the folder's permissions, because no change of folder on the same read-only file
  // system would help.
  if (failure.error == EROFS) return "the file system is read-only: write to a folder on another";
  if (failure.folderRefused)
    return report ? "the current folder is not writable: run from a folder you may write"
                  : "its folder is not writable: name a file in a folder you may write";
  // Only a path with a folder part can lack its folder: out/web/page.html gives "mkdir -p
  // out/web". A bare name has no slash, and a slash at position 0 means the root, which needs no
  // making.
  const std::size_t slash = name.find_last_of('/');
  if (!report && failure.error == ENOENT && slash != std::string_view::npos && slash != 0)
    return "make the folder first: mkdir -p " + std::string(name.substr(0, slash));
  return {};
}

// Shows a report and keeps what was shown, then puts its file in place
// whole; on failure reports the file and returns the report's status.  A
// report holds the log's names: every control byte in it but its line feeds
// came from the log.
int publishReport(Console& console, Env& env, std::string consoleCopy, std::string_view fileCopy,
                  std::string_view fileName, int failureStatus, std::string& shown) {
  // Only the stored copy goes through crlfText; the console and `shown` get the text as it was
  // built, with plain line feeds.
  const std::string stored = crlfText(fileCopy);
  console.writeFileText(consoleCopy);
  // Set before the file is tried, so the caller has the shown text even when the write fails.
  // consoleCopy is empty or unspecified after the move and must not be read below.
  shown = std::move(consoleCopy);
  console.flush();  // before an open that may wait (a FIFO)
  ReplaceFailure failure;
  if (replaceFile(env, std::string(fileName), stored, failure)) return 0;
  console.cannotWrite(fileName);
  console.explain(env.shownPath(std::string(fileName)), failure.reason, outputHint(failure, fileName, true));
  return failureStatus;
}

// Each rate label is 28 columns wide, so with a 4-column value and 42 blanks the row comes to 74.
// A new rate needs a label of the same width or its bar will not line up.
std::string connectsText(const LogCounters& c) {
  ReportText report(Frame::connects, "  CONNECTS-SUMMARY  ");
  const std::string_view rateTrailer = blanks(42);
  report.valueRow("                112500   =  ", {count(c.rate112500, 4, rateTrailer)});
  report.valueRow("  Connect        64000   =  ", {count(c.rate64000, 4, rateTrailer)});
  report.valueRow("                 57600   =  ", {count(c.rate57600, 4, rateTrailer)});
  report.valueRow("    Rates        38400   =  ", {count(c.rate38400, 4, rateTrailer)});
  report.valueRow("                 33600   =  ", {count(c.rate33600, 4, rateTrailer)});
  report.valueRow("                 31200   =  ", {count(c.rate31200, 4, rateTrailer)});
  report.valueRow("                 28800   =  ", {count(c.rate28800, 4, rateTrailer)});
  report.valueRow("                 26400   =  ", {count(c.rate26400, 4, rateTrailer)});
  report.valueRow("                 24000   =  ", {count(c.rate24000, 4, rateTrailer)});
  report.valueRow("                 21600   =  ", {count(c.rate21600, 4, rateTrailer)});
  report.valueRow("                 19200   =  ", {count(c.rate19200, 4, rateTrailer)});
  report.valueRow("                 16800   =  ", {count(c.rate16800, 4, rateTrailer)});
  report.valueRow("                 14400   =  ", {count(c.rate14400, 4, rateTrailer)});
  report.valueRow("                 12000   =  ", {count(c.rate12000, 4, rateTrailer)});
  report.valueRow("                  9600   =  ", {count(c.rate9600, 4, rateTrailer)});
  report.valueRow("                  7200   =  ", {count(c.rate7200, 4, rateTrailer)});
  report.valueRow("                  4800   =  ", {count(c.rate4800, 4, rateTrailer)});
  report.valueRow("                  2400   =  ", {count(c.rate2400, 4, rateTrailer)});
  report.valueRow("                  1200   =  ", {count(c.rate1200, 4, rateTrailer)});
  report.valueRow("                   300   =  ", {count(c.rate300, 4, rateTrailer)});
  report.valueRow("                  Other  =  ", {count(c.otherConnects, 4, rateTrailer)});
  report.blankRow();
  report.textRow("------------------------Sessions Summary----------------------------------");
  report.valueRow("Total Number Of Dial Outs Attempted = ", {count(c.dialOuts, 9, blanks(27))});
  report.blankRow();

  // The trailers follow the label widths: 27 + 4 + 43 for the totals and 31 + 4 + 39 for the
  // session kinds, both 74.
  const std::string_view totalTrailer = blanks(43);
  report.valueRow(" Total BBS  Sessions    =  ", {count(c.bbsSessions, 4, totalTrailer)});
  report.valueRow(" Total FAX  Sessions    =  ", {count(c.faxConnects, 4, totalTrailer)});
  report.valueRow(" Total MAIL Sessions    =  ", {count(mailSessions(c), 4, totalTrailer)});
  report.valueRow("         File Request   =  ", {count(c.fileRequests, 4, totalTrailer)});
  const std::string_view kindTrailer = blanks(39);
  report.valueRow("         Protected Sessions =  ", {count(c.protectedSessions, 4, kindTrailer)});
  report.valueRow("         Public    Sessions =  ", {count(c.publicSessions, 4, kindTrailer)});
  report.valueRow("         Unlisted  Sessions =  ", {count(c.unlistedSessions, 4, kindTrailer)});
  return report.finish();
}

// The BBS and Mail reports differ only in their title, labels, widths of
// padding and totals.
struct SessionLayout {
  std::string_view title;
  std::string_view bytesLabel;
  std::string_view timeLabel;
  // Blanks after the byte count, and below it after " Secs."; both depend on the length of the
  // labels above.
  std::size_t bytesTrailer;
  std::size_t secondsTrailer;
};

std::string sessionText(const SessionLayout& layout, std::uint64_t bytes, std::int32_t minutes,
                        std::int32_t seconds) {
  ReportText report(Frame::sessions, layout.title);
  report.blankRow();
  // The byte total bypasses count(), whose parameter is a signed 32-bit number: 3000000000 would
  // come out negative there. Thirteen columns hold totals up to 9999999999999 without moving the
  // bar.
  report.valueRow(layout.bytesLabel, {{decimalText(bytes), 13, blanks(layout.bytesTrailer)}});
  report.blankRow();
  // The string built for " Secs." is a temporary that the Field only views. It lives until the end
  // of this whole statement, so valueRow() can still read it; storing the Field for later use
  // would leave the view dangling.
  report.valueRow(layout.timeLabel, {count(minutes, 13, " Mins.  "),
                                     count(seconds, 2, std::string(" Secs.").append(blanks(layout.secondsTrailer)))});
  report.blankRow();
  return report.finish();
}

// The time row adds up as 37 + 13 + 8 + 2 + 6 + 8 = 74, and the bytes row as 37 + 13 + 24.
constexpr SessionLayout kBbsLayout = {"BBS-SESSIONS SUMMARY", "     File Bytes Transferred       =  ",
                                      "     File Transfer Connect Time   =  ", 24, 8};
// These labels are one column shorter than the BBS ones, so both trailers are one blank longer.
constexpr SessionLayout kMailLayout = {"MAIL SESSION SUMMARY", "    Mail Bytes Transferred       =  ",
                                       "    File Transfer Connect Time   =  ", 25, 9};

// The counters say how many names to list and the tables supply them, so both must come from the
// same run. A count of 0 leaves the heading with no rows under it.
std::string fileListText(const LogCounters& c, const TransferTables& tables) {
  ReportText report(Frame::fileList, "FILE TRANSFER SUMMARY");
  report.textRow("  BBS File Transfers:");
  report.textRow("  ===================");
  for (int i = 0; i < c.bbsFileCount; ++i) {
    // A name longer than 30 characters is not cut; it widens its row. The mail names below get 40
    // columns and 10 blanks fewer, which keeps the total.
    report.valueRow("      ", {{std::string(tables.bbsFileNames.name(i)), 30, blanks(38)}});
  }
  report.textRow("  Mail File Transfers:");
  report.textRow("  ====================");
  for (int i = 0; i < c.mailFileCount; ++i) {
    report.valueRow("      ", {{std::string(tables.mailFileNames.name(i)), 40, blanks(28)}});
  }
  report.blankRow();
  return report.finish();
}

// The file copy names each kind in the singular.
std::string excemptionText(const LogCounters& c, Copy copy) {
  const bool onConsole = copy == Copy::console;
  ReportText report(Frame::sessions, "EXCEMPTION   SUMMARY");
  report.blankRow();
  // The singular label has one more blank before the equals sign, so both copies keep the value in
  // the same column.
  report.valueRow(onConsole ? "    Mailer Excemptions           =  " : "    Mailer Excemption            =  ",
                  {count(c.mailerExcemptions, 13, blanks(25))});
  report.blankRow();
  report.blankRow();
  // No such blank is needed here, since textRow fills the row itself.
  report.textRow(onConsole ? "    NNTP Excemptions" : "    NNTP Excemption");
  report.valueRow("                        NNTP     =  ", {count(c.nntpExcemptions, 13, blanks(25))});
  report.valueRow("                        NNTPPOST =  ", {count(c.nntpPostExcemptions, 13, blanks(25))});
  report.blankRow();
  return report.finish();
}

}  // namespace

// The bytes are stored exactly as given, without the line-end conversion that reports get, and the
// caller chooses the status to return on failure.
int publishFile(Console& console, Env& env, std::string_view name, std::string_view bytes, int failureStatus) {
  ReplaceFailure failure;
  if (replaceFile(env, std::string(name), bytes, failure)) return 0;
  console.cannotWrite(name);
  console.explain(env.shownPath(std::string(name)), failure.reason, outputHint(failure, name, false));
  return failureStatus;
}

// Each writer fills the slot of `shown` that has its own number. If the Mail report fails, slots 0
// to 2 are filled, 3 and 4 stay as they were, and the Mail status is returned.
int writeReports(LogCounters counters, const TransferTables& tables, Console& console, Env& env, ShownReports& shown) {
  if (int status = writeConnectsReport(counters, console, env, shown[0])) return status;
  if (int status = writeBbsReport(counters, console, env, shown[1])) return status;
  if (int status = writeMailReport(counters, console, env, shown[2])) return status;
  if (int status = writeFileReport(counters, tables, console, env, shown[3])) return status;
  return writeExcemptionReport(counters, console, env, shown[4]);
}

// The text is passed twice: the by-value parameter takes a copy that publishReport may move from,
// while the view keeps looking at this local string.
int writeConnectsReport(LogCounters counters, Console& console, Env& env, std::string& shown) {
  std::string text = connectsText(counters);
  return publishReport(console, env, text, text, kReportNames[0], kExitConnectsReport, shown);
}

int writeBbsReport(LogCounters counters, Console& console, Env& env, std::string& shown) {
  std::string text = sessionText(kBbsLayout, counters.bbsBytes, counters.bbsMinutes, counters.bbsSeconds);
  return publishReport(console, env, text, text, kReportNames[1], kExitBbsReport, shown);
}

int writeMailReport(LogCounters counters, Console& console, Env& env, std::string& shown) {
  std::string text = sessionText(kMailLayout, counters.mailBytes, counters.mailMinutes, counters.mailSeconds);
  return publishReport(console, env, text, text, kReportNames[2], kExitMailReport, shown);
}

int writeFileReport(LogCounters counters, const TransferTables& tables, Console& console, Env& env, std::string& shown) {
  std::string text = fileListText(counters, tables);
  return publishReport(console, env, text, text, kReportNames[3], kExitFileReport, shown);
}

// The one report whose two copies differ, so it is drawn twice. The file copy is a temporary that
// lasts until publishReport has returned, which keeps its view valid.
int writeExcemptionReport(LogCounters counters, Console& console, Env& env, std::string& shown) {
  return publishReport(console, env, excemptionText(counters, Copy::console), excemptionText(counters, Copy::file),
                       kReportNames[4], kExitExcemptionReport, shown);
}
