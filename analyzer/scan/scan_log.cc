#include "analyzer/scan/scan_log.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "analyzer/scan/connect_line.h"
#include "analyzer/scan/line_classifier.h"
#include "common/console/console.h"
#include "common/file/line_reader.h"

namespace {

// What the scan does with a line of one of the rows 0 to 15: show the
// message, raise the counter (if any), and start a session of the kind given
// (none leaves sessionKind as it is).  Exception messages stay visible; the
// others are backspaced over.  A connect line (row 0) is counted by the
// connect parser, and its message shown only when the parser counts it.
struct ScanRow {
  std::string_view message;
  std::int32_t LogCounters::*counter;
  bool staysVisible;
  SessionKind starts;
};

constexpr ScanRow kScanRows[kSlotCount] = {
    {"Connect Found", nullptr, false, SessionKind::none},
    {"New User Found", nullptr, false, SessionKind::none},
    {"BBS Session Found", &LogCounters::bbsSessions, false, SessionKind::bbs},
    {"LOST CARRIER Found", nullptr, false, SessionKind::none},
    {"Mailer EXCEMPTION Found", &LogCounters::mailerExcemptions, true, SessionKind::none},
    {"NNTP EXCEMPTION Found", &LogCounters::nntpExcemptions, true, SessionKind::none},
    {"NNTPPOST EXCEMPTION Found", &LogCounters::nntpPostExcemptions, true, SessionKind::none},
    {"VeltoBASE Online Found", nullptr, false, SessionKind::none},
    {"VeltoBASE Offline Found", nullptr, false, SessionKind::none},
    {"Password Session Found", &LogCounters::protectedSessions, false, SessionKind::mail},
    {"Public Session Found", &LogCounters::publicSessions, false, SessionKind::mail},
    {"Unlisted Session Found", &LogCounters::unlistedSessions, false, SessionKind::mail},
    {"File Request Found", &LogCounters::fileRequests, false, SessionKind::none},
    {"Answering Ring Found", nullptr, false, SessionKind::none},
    {"Wazoo Session Found", nullptr, false, SessionKind::none},
    {"Calling Out Found", &LogCounters::dialOuts, false, SessionKind::none},
};

// What the console shows for a line of each row: the message as an alarm
// when it stays visible, else in passing.  Each is built once a run and
// written in one piece.
std::array<std::string, kSlotCount> rowMessages() {
  std::array<std::string, kSlotCount> shown;
  for (std::size_t row = 0; row < kSlotCount; ++row) {
    const std::string_view message = kScanRows[row].message;
    shown[row] = kScanRows[row].staysVisible ? Console::alarm(message) : Console::inPassing(message);
  }
  return shown;
}

void countEvent(int index, ScanState& scan) {
  const ScanRow& row = kScanRows[index];
  scan.console.write(scan.shown[static_cast<std::size_t>(index)]);
  if (row.staysVisible) scan.console.flushIfWatched();
  if (row.counter != nullptr) bump(scan.counters.*row.counter);
  if (row.starts != SessionKind::none) scan.sessionKind = row.starts;
}

// Keeps what the page and the JSON tell of a transfer: its FIN line's
// bytes by its name, or, past a full table, beside the names.
void keepTransfer(const TransferOutcome& outcome, TransferDetail& detail, Activity& activity) {
  ++detail.count;
  if (outcome.listed)
    detail.listedBytes.push_back(outcome.bytes);
  else {
    ++detail.notListed;
    detail.notListedBytes += outcome.bytes;
  }
  detail.namesCut += outcome.cut;
  activity.seeLine(outcome.next);
}

// The transfer's messages stay on the console while its FIN line is read.
void handleTransfer(LineReader& log, std::string_view line, ScanState& scan) {
  constexpr std::string_view kFound = "File Transfer Found:";
  constexpr std::string_view kMail = " =>Mail<= ";
  constexpr std::string_view kBbs = " =>BBS<= ";
  scan.console.write(kFound);
  switch (scan.sessionKind) {
    case SessionKind::mail: {
      scan.console.write(kMail);
      const TransferOutcome outcome = parseMailTransfer(log, line, scan.counters, scan.tables.mailFileNames);
      if (scan.detail != nullptr) keepTransfer(outcome, scan.detail->mail, scan.detail->activity);
      scan.console.goBackOver(kMail);
      break;
    }
    case SessionKind::bbs: {
      scan.console.write(kBbs);
      const TransferOutcome outcome = parseBbsTransfer(log, line, scan.counters, scan.tables.bbsFileNames);
      if (scan.detail != nullptr) keepTransfer(outcome, scan.detail->bbs, scan.detail->activity);
      scan.console.goBackOver(kBbs);
      break;
    }
    case SessionKind::none:
      scan.console.write("Orphaned File Found!\n");
      break;
  }
  scan.console.goBackOver(kFound);
}

}  // namespace

ScanState::ScanState(LogCounters& runCounters, TransferTables& runTables, Console& runConsole)
    : counters(runCounters), tables(runTables), console(runConsole), shown(rowMessages()) {}

bool scanLog(LineReader& log, const PatternTable& patterns, ScanState& scan, ScanMode mode) {
  LineClassifier classifier(patterns);
  // With the page's detail, every line the reader holds whole is dated as
  // it comes to hold it, those the scan skips among them.
  std::optional<DatingFilter> dating;
  if (scan.detail != nullptr) dating.emplace(classifier, scan.detail->activity);
  LineFilter& filter = dating ? static_cast<LineFilter&>(*dating) : classifier;
  const bool screened = mode == ScanMode::screened;
  while (!log.atEnd()) {
    // Lines that match no row need not be taken apart one by one.
    const LineReader::FilteredLine read =
        screened ? log.readInterestingLine(filter) : LineReader::FilteredLine{log.readLine(), {}};
    if (log.readError()) return false;
    const std::string_view line = read.text;
    // A line the filter marked was held whole, and is dated; one read in
    // full may not have been.
    if (scan.detail != nullptr && !read.mark) scan.detail->activity.seeLine(line);
    const int row = read.mark ? *read.mark : screened ? classifier.classify(line) : classifier.classifyRowByRow(line);
    if (row == static_cast<int>(Slot::connect)) {
      if (parseConnectLine(line, patterns, scan.counters) != 0) {
        countEvent(row, scan);
        if (scan.detail != nullptr) scan.detail->activity.seeConnect(line);
      }
    } else if (row == kTransferRow)
      handleTransfer(log, line, scan);
    else if (row != kNoRow)
      countEvent(row, scan);
  }
  return !log.readError();
}

