/*
 * Writes a run's summary as one JSON object, appending key by key to a single string. The counters
 * come from a table that pairs each name with a pointer to a member, so one loop prints them, and
 * the two name lists share a helper. Punctuation is written by hand: whoever adds a value must
 * also place its comma.
 */
#include "analyzer/report_json.h"

#include <cstdint>

#include "analyzer/web_text.h"
#include "common/console/command_line.h"
#include "common/text/decimal.h"

namespace {

// The counters, by name, in the record's order.
struct CounterField {
  std::string_view name;
  // One of the two pointers is null in each row: a non-null bytes picks an unsigned 64-bit
  // counter, otherwise count is read.
  std::int32_t LogCounters::*count;
  std::uint64_t LogCounters::*bytes;
};

// The names become JSON keys and the row order is the output order, so renaming or moving a row
// changes what other tools read.
constexpr CounterField kCounterFields[] = {
    {"rate300", &LogCounters::rate300, nullptr},
    {"rate1200", &LogCounters::rate1200, nullptr},
    {"rate2400", &LogCounters::rate2400, nullptr},
    {"rate4800", &LogCounters::rate4800, nullptr},
    {"rate7200", &LogCounters::rate7200, nullptr},
    {"rate9600", &LogCounters::rate9600, nullptr},
    {"rate12000", &LogCounters::rate12000, nullptr},
    {"rate14400", &LogCounters::rate14400, nullptr},
    {"rate16800", &LogCounters::rate16800, nullptr},
    {"rate19200", &LogCounters::rate19200, nullptr},
    {"rate21600", &LogCounters::rate21600, nullptr},
    {"rate24000", &LogCounters::rate24000, nullptr},
    {"rate26400", &LogCounters::rate26400, nullptr},
    {"rate28800", &LogCounters::rate28800, nullptr},
    {"rate31200", &LogCounters::rate31200, nullptr},
    {"rate33600", &LogCounters::rate33600, nullptr},
    {"rate38400", &LogCounters::rate38400, nullptr},
    {"rate57600", &LogCounters::rate57600, nullptr},
    {"rate64000", &LogCounters::rate64000, nullptr},
    {"rate112500", &LogCounters::rate112500, nullptr},
    {"faxConnects", &LogCounters::faxConnects, nullptr},
    {"otherConnects", &LogCounters::otherConnects, nullptr},
    {"bbsSessions", &LogCounters::bbsSessions, nullptr},
    {"fileRequests", &LogCounters::fileRequests, nullptr},
    {"unlistedSessions", &LogCounters::unlistedSessions, nullptr},
    {"publicSessions", &LogCounters::publicSessions, nullptr},
    {"protectedSessions", &LogCounters::protectedSessions, nullptr},
    {"dialOuts", &LogCounters::dialOuts, nullptr},
    {"mailBytes", nullptr, &LogCounters::mailBytes},
    {"mailMinutes", &LogCounters::mailMinutes, nullptr},
    {"mailSeconds", &LogCounters::mailSeconds, nullptr},
    {"bbsFileCount", &LogCounters::bbsFileCount, nullptr},
    {"mailFileCount", &LogCounters::mailFileCount, nullptr},
    {"bbsBytes", nullptr, &LogCounters::bbsBytes},
    {"bbsMinutes", &LogCounters::bbsMinutes, nullptr},
    {"bbsSeconds", &LogCounters::bbsSeconds, nullptr},
    {"mailerExcemptions", &LogCounters::mailerExcemptions, nullptr},
    {"nntpExcemptions", &LogCounters::nntpExcemptions, nullptr},
    {"nntpPostExcemptions", &LogCounters::nntpPostExcemptions, nullptr},
};
// Counts the rows, so adding or dropping one stops the build until the number is changed as well.
static_assert(std::size(kCounterFields) == 39, "every field of LogCounters");

// The key goes in unescaped, so it must hold no quote, backslash or control character. The two
// blanks suit top-level keys; the counters, one level deeper, write their own four.
void appendKey(std::string_view key, std::string& out) {
  out += "  \"";
  out += key;
  out += "\": ";
}

void appendNames(std::string_view key, const NameTable& names, int count, std::string& out) {
  appendKey(key, out);
  out += '[';
  for (int i = 0; i < count; ++i) {
    // The comma goes before each name but the first, so none trails after the last. With a count
    // of 0 the loop adds nothing and the brackets close on the same line as [].
    out += i == 0 ? "\n    " : ",\n    ";
    appendJsonString(TextOrigin::file, names.name(i), out);
  }
  out += count == 0 ? "]" : "\n  ]";
}

}  // namespace

std::string reportJson(const RunSummary& run) {
  std::string out = "{\n";
  appendKey("program", out);
  out += "\"VeltoLA\",\n";
  appendKey("version", out);
  appendJsonString(TextOrigin::program, projectVersion(), out);
  out += ",\n";
  appendKey("line", out);
  appendJsonString(TextOrigin::commandLine, run.line, out);
  out += ",\n";
  appendKey("log", out);
  appendJsonString(TextOrigin::commandLine, run.logPath, out);
  out += ",\n";
  appendKey("counters", out);
  out += "{";
  const char* separator = "\n";
  for (const CounterField& field : kCounterFields) {
    out += separator;
    out += "    \"";
    out += field.name;
    out += "\": ";
    // Only the pointer that is set is followed. A count is widened as a signed number, so one
    // below 0 keeps its sign.
    out += field.bytes != nullptr ? decimalText(run.counters.*field.bytes)
                                  : decimalText(std::int64_t{run.counters.*field.count});
    separator = ",\n";
  }
  out += "\n  },\n";
  // The length comes from the counters, so each list is as long as the count printed for it above,
  // provided the table holds that many names.
  appendNames("mailFileNames", run.tables.mailFileNames, run.counters.mailFileCount, out);
  out += ",\n";
  appendNames("bbsFileNames", run.tables.bbsFileNames, run.counters.bbsFileCount, out);
  out += "\n}\n";
  return out;
}
