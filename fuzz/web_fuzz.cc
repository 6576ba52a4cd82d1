// The web page, the JSON and the history of an analyzer run on a log taken
// from the input (as the analyzer target takes it), checked against the
// run's reports: both valid UTF-8 with no control byte but line feeds, the
// page with no markup of the log's, the JSON a document that parses, whose
// counters are the reports' numbers and whose name lists are the File
// report's, and the history one entry on one line that reads back.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/analyze_log.h"
#include "analyzer/web/history.h"
#include "analyzer/web/json_reader.h"
#include "common/file/memory_env.h"
#include "fuzz_support.h"

namespace {

// What the check needs of the JSON: the numbers of its objects by their
// dotted paths, and how many strings each array of names holds.
struct JsonFacts {
  std::map<std::string, std::int64_t> numbers;
  std::map<std::string, std::size_t> listed;
};

bool readFacts(std::string_view json, JsonFacts& facts) {
  return readJson(json, [&facts](std::string_view path, const JsonScalar& scalar) {
    if (scalar.kind == JsonScalar::Kind::number) facts.numbers[std::string(path)] = scalar.number;
    if (scalar.kind == JsonScalar::Kind::string && path.ends_with("FileNames[]"))
      ++facts.listed[std::string(path.substr(0, path.size() - 2))];
  });
}

// The numbers of the Connects report by their rows, and of the File
// report's lists, against the JSON's counters.
void checkJsonNumbers(const MemoryEnv& env, const JsonFacts& json) {
  const std::vector<std::string_view> connects = rows(written(env, "Connects.Txt"));
  const auto counter = [&json](const std::string& name) {
    const auto found = json.numbers.find("counters." + name);
    FUZZ_CHECK(found != json.numbers.end());
    return found->second;
  };
  constexpr const char* kRates[] = {"rate112500", "rate64000", "rate57600", "rate38400", "rate33600", "rate31200",
                                    "rate28800",  "rate26400", "rate24000", "rate21600", "rate19200", "rate16800",
                                    "rate14400",  "rate12000", "rate9600",  "rate7200",  "rate4800",  "rate2400",
                                    "rate1200",   "rate300",   "otherConnects"};
  for (std::size_t row = 0; row < 21; ++row) FUZZ_CHECK(counter(kRates[row]) == valueOf(connects[3 + row]));
  FUZZ_CHECK(counter("bbsSessions") == valueOf(connects[3 + 25]));
  FUZZ_CHECK(counter("faxConnects") == valueOf(connects[3 + 26]));
  FUZZ_CHECK(counter("fileRequests") == valueOf(connects[3 + 28]));
  const auto listed = [&json](const std::string& key) {
    const auto found = json.listed.find(key);
    return found == json.listed.end() ? std::size_t{0} : found->second;
  };
  FUZZ_CHECK(listed("mailFileNames") == static_cast<std::size_t>(counter("mailFileCount")));
  FUZZ_CHECK(listed("bbsFileNames") == static_cast<std::size_t>(counter("bbsFileCount")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryEnv env("/drive/work");
  installAnalyzerInput(env, std::string_view(reinterpret_cast<const char*>(data), size));

  const char* const argv[] = {"VeltoLA", "--html", "page.html", "--json", "data.json", "--history", "runs.jsonl", "1",
                              nullptr};
  const ProgramRun run = runMain(analyzeLog, argv, env);
  FUZZ_CHECK(run.status == 0 && run.errors.empty());
  const std::string_view page = written(env, "page.html");
  const std::string_view json = written(env, "data.json");
  FUZZ_CHECK(validUtf8(page) && validUtf8(json));
  for (const std::string_view file : {page, json})
    for (const char c : file) FUZZ_CHECK(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
  FUZZ_CHECK(occurrences(page, "<pre>") == 5 && occurrences(page, "</pre>") == 5);
  FUZZ_CHECK(occurrences(page, "<script") == 0);
  JsonFacts facts;
  FUZZ_CHECK(readFacts(json, facts));
  checkJsonNumbers(env, facts);
  // The history's one entry: one line, which the history takes back.
  const std::string_view history = written(env, "runs.jsonl");
  FUZZ_CHECK(validUtf8(history) && !history.empty() && history.find('\n') == history.size() - 1);
  HistoryTrend trend({"1"});
  FUZZ_CHECK(trend.takeEarlier(history.substr(0, history.size() - 1)) && trend.points().size() == 1);
  return 0;
}
