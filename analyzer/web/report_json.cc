#include "analyzer/web/report_json.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analyzer/web/web_text.h"
#include "common/console/command_line.h"
#include "common/text/decimal.h"

namespace {


// The names of a table, one a line, as a member of the document.
void appendNames(const NameTable& names, std::string& out) {
  out += '[';
  for (int i = 0; i < names.count(); ++i) {
    out += i == 0 ? "\n    " : ",\n    ";
    appendJsonString(TextOrigin::file, names.name(i), out);
  }
  out += names.count() == 0 ? "]" : "\n  ]";
}

// Writes an object member by member, each on a line of its own at one
// depth: "{", then "key": value pairs, then "}".
class JsonObject {
 public:
  JsonObject(std::string& out, int depth) : out_(out), indent_(static_cast<std::size_t>(depth) * 2, ' ') {
    out_ += '{';
  }
  // The key, for a value to follow.
  std::string& key(std::string_view name) {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    out_ += indent_;
    out_ += "  \"";
    out_ += name;
    out_ += "\": ";
    return out_;
  }
  void number(std::string_view name, std::int64_t value) { key(name) += decimalText(value); }
  void number(std::string_view name, std::uint64_t value) { key(name) += decimalText(value); }
  void close() {
    if (!first_) {
      out_ += '\n';
      out_ += indent_;
    }
    out_ += '}';
  }

 private:
  std::string& out_;
  const std::string indent_;
  bool first_ = true;
};

void appendPeriod(const Activity& activity, std::string& out) {
  if (!activity.first()) {
    out += "null";
    return;
  }
  out += "{\"first\": \"" + activity.first()->iso('T') + "\", \"last\": \"" + activity.last()->iso('T') + "\"}";
}

void appendConnects(const LogCounters& c, const Activity& activity, int depth, std::string& out) {
  JsonObject connects(out, depth);
  JsonObject byRate(connects.key("byRate"), depth + 1);
  for (const RateField& field : kRateFields) byRate.number(field.name, std::int64_t{c.*field.count});
  byRate.close();
  connects.number("fax", std::int64_t{c.faxConnects});
  connects.number("other", std::int64_t{c.otherConnects});
  connects.number("total", totalConnects(c));
  std::string& byHour = connects.key("byHour");
  if (activity.hourKnown) {
    byHour += '[';
    for (std::size_t hour = 0; hour < activity.connectsByHour.size(); ++hour)
      byHour += (hour == 0 ? "" : ", ") + decimalText(activity.connectsByHour[hour]);
    byHour += ']';
  } else {
    byHour += "null";
  }
  std::string& byDay = connects.key("byDay");
  if (activity.connectsByDay.empty()) {
    byDay += "null";
  } else {
    JsonObject days(byDay, depth + 1);
    for (const auto& [day, count] : activity.connectsByDay) days.number(day.iso(), count);
    days.close();
  }
  connects.close();
}

void appendSessions(const LogCounters& c, int depth, std::string& out) {
  JsonObject sessions(out, depth);
  sessions.number("bbs", std::int64_t{c.bbsSessions});
  sessions.number("mail", std::int64_t{mailSessions(c)});
  sessions.number("protected", std::int64_t{c.protectedSessions});
  sessions.number("public", std::int64_t{c.publicSessions});
  sessions.number("unlisted", std::int64_t{c.unlistedSessions});
  sessions.number("fax", std::int64_t{c.faxConnects});
  sessions.number("fileRequests", std::int64_t{c.fileRequests});
  sessions.number("dialOuts", std::int64_t{c.dialOuts});
  sessions.close();
}

// The totals of one kind's transfers, as the counters hold them.
struct KindTotals {
  std::uint64_t bytes;
  std::int32_t minutes;
  std::int32_t seconds;
};

// One kind's transfers; with names, the listed names as the page's table
// gives them.
void appendTransfers(const TransferDetail& detail, const KindTotals& totals, const NameTable* names, int depth,
                     std::string& out) {
  JsonObject kind(out, depth);
  kind.number("count", detail.count);
  kind.number("listed", detail.count - detail.notListed);
  kind.number("notListed", detail.notListed);
  kind.number("namesCut", detail.namesCut);
  kind.number("bytes", totals.bytes);
  kind.number("seconds", std::int64_t{totals.minutes} * 60 + totals.seconds);
  if (names != nullptr) {
    std::string& list = kind.key("files");
    const std::vector<FileRow> rows = fileRows(*names, detail);
    list += '[';
    for (std::size_t i = 0; i < rows.size(); ++i) {
      list += i == 0 ? "\n" : ",\n";
      list += std::string(static_cast<std::size_t>(depth + 2) * 2, ' ') + "{\"name\": ";
      appendJsonString(TextOrigin::file, rows[i].name, list);
      list += ", \"count\": " + decimalText(rows[i].count) + ", \"bytes\": " + decimalText(rows[i].bytes) + "}";
    }
    if (!rows.empty()) list.append("\n").append(static_cast<std::size_t>(depth + 1) * 2, ' ');
    list += ']';
  }
  kind.close();
}

void appendExceptions(const LogCounters& c, int depth, std::string& out) {
  JsonObject exceptions(out, depth);
  exceptions.number("mailer", std::int64_t{c.mailerExcemptions});
  exceptions.number("nntp", std::int64_t{c.nntpExcemptions});
  exceptions.number("nntpPost", std::int64_t{c.nntpPostExcemptions});
  exceptions.close();
}

// The figures of a run or of one of its lines, as members of object at
// depth: its log, period, connects, sessions, transfers and exceptions; the
// transfers with their files when the run's tables are given.
void appendFigures(JsonObject& object, int depth, std::string_view logFile, std::uint64_t logSize,
                   const LogCounters& c, const RunDetail& detail, const TransferTables* tables) {
  appendJsonString(TextOrigin::commandLine, logFile, object.key("logFile"));
  object.number("logSize", logSize);
  appendPeriod(detail.activity, object.key("period"));
  appendConnects(c, detail.activity, depth + 1, object.key("connects"));
  appendSessions(c, depth + 1, object.key("sessions"));
  JsonObject transfers(object.key("transfers"), depth + 1);
  const KindTotals bbs{c.bbsBytes, c.bbsMinutes, c.bbsSeconds};
  const KindTotals mail{c.mailBytes, c.mailMinutes, c.mailSeconds};
  appendTransfers(detail.bbs, bbs, tables != nullptr ? &tables->bbsFileNames : nullptr, depth + 2, transfers.key("bbs"));
  appendTransfers(detail.mail, mail, tables != nullptr ? &tables->mailFileNames : nullptr, depth + 2,
                  transfers.key("mail"));
  transfers.close();
  appendExceptions(c, depth + 1, object.key("exceptions"));
}

// One text of each line, as typed or as the host names its file, on one
// line: ["1", "2"].
void appendLineTexts(const std::vector<LineRun>& lines, const std::string LineRun::*text, std::string& out) {
  out += '[';
  for (const LineRun& line : lines) {
    if (&line != &lines.front()) out += ", ";
    appendJsonString(TextOrigin::commandLine, line.*text, out);
  }
  out += ']';
}

// The document, or with entry the history's entry: without the name lists
// and file tables.
std::string runJson(const RunSummary& run, bool entry) {
  const LogCounters& c = run.counters;
  std::string out;
  JsonObject document(out, 0);
  document.key("program") += "\"VeltoLA\"";
  appendJsonString(TextOrigin::program, projectVersion(), document.key("version"));
  appendJsonString(TextOrigin::commandLine, run.line, document.key("line"));
  appendJsonString(TextOrigin::commandLine, run.logPath, document.key("log"));
  JsonObject counters(document.key("counters"), 1);
  for (const CounterField& field : kCounterFields) {
    if (field.bytes != nullptr)
      counters.number(field.name, c.*field.bytes);
    else
      counters.number(field.name, std::int64_t{c.*field.count});
  }
  counters.close();
  if (!entry) {
    appendNames(run.tables.mailFileNames, document.key("mailFileNames"));
    appendNames(run.tables.bbsFileNames, document.key("bbsFileNames"));
  }
  // What format 2 added, after every key of the first.
  document.number("format", std::int64_t{2});
  appendJsonString(TextOrigin::program, run.generated, document.key("generated"));
  appendFigures(document, 0, run.logFile, run.logSize, c, run.detail, entry ? nullptr : &run.tables);
  appendLineTexts(run.lines, &LineRun::line, document.key("lines"));
  std::string& perLine = document.key("perLine");
  perLine += '[';
  for (const LineRun& line : run.lines) {
    perLine += &line == &run.lines.front() ? "\n    " : ",\n    ";
    JsonObject each(perLine, 2);
    appendJsonString(TextOrigin::commandLine, line.line, each.key("line"));
    appendFigures(each, 2, line.logFile, line.logSize, line.counters, line.detail, nullptr);
    each.close();
  }
  perLine += "\n  ]";
  // The days asked for (--since, --until), null for an end not given.
  const auto day = [](const std::optional<Day>& end, std::string& value) {
    if (end)
      value.append(1, '"').append(end->iso()).append(1, '"');
    else
      value += "null";
  };
  day(run.period.since, document.key("since"));
  day(run.period.until, document.key("until"));
  // The logs of line and logFile, one an element, for tools that would
  // otherwise split the joined strings.
  appendLineTexts(run.lines, &LineRun::logPath, document.key("logs"));
  appendLineTexts(run.lines, &LineRun::logFile, document.key("logFiles"));
  document.close();
  out += '\n';
  return out;
}

}  // namespace

std::string reportJson(const RunSummary& run) { return runJson(run, false); }

std::string historyEntry(const RunSummary& run) {
  // One line: the document's line feeds and the indentation after each go
  // (no string holds a line feed: each is written as \u000A).
  const std::string pretty = runJson(run, true);
  std::string line;
  line.reserve(pretty.size());
  for (std::size_t i = 0; i < pretty.size(); ++i) {
    if (pretty[i] != '\n') {
      line += pretty[i];
      continue;
    }
    while (i + 1 < pretty.size() && pretty[i + 1] == ' ') ++i;
  }
  line += '\n';
  return line;
}
