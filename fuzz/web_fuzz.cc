// The web page and the JSON of an analyzer run on a log taken from the input
// (as the analyzer target takes it), checked against the run's reports: both
// valid UTF-8 with no control byte but line feeds, the page with no markup
// of the log's, the JSON a document that parses, whose counters are the
// reports' numbers and whose name lists are the File report's.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/analyze_log.h"
#include "common/file/memory_env.h"
#include "fuzz_support.h"

namespace {

// A JSON reader of just what the check needs: the whole text must be one
// value; the numbers of objects are kept by their dotted paths, and the
// strings of arrays counted by the array's path.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool readDocument() {
    if (!value("")) return false;
    blanks();
    return at_ == text_.size();
  }
  std::map<std::string, std::int64_t> numbers;
  std::map<std::string, std::size_t> listed;

 private:
  void blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
      ++at_;
  }
  bool take(char c) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool string(std::string* out) {
    if (!take('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        c = text_[at_++];
        if (c == 'u') {
          for (int i = 0; i < 4; ++i, ++at_)
            if (at_ >= text_.size() || std::string_view("0123456789abcdefABCDEF").find(text_[at_]) == std::string_view::npos)
              return false;
          c = '?';
        } else if (std::string_view("\"\\/bfnrt").find(c) == std::string_view::npos) {
          return false;
        }
      }
      if (out != nullptr) *out += c;
    }
    return take('"');
  }
  bool number(const std::string& path) {
    blanks();
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_, ++digits)
      if (digits < 18) value = value * 10 + (text_[at_] - '0');
    if (digits == 0 || (digits > 1 && text_[start + (text_[start] == '-')] == '0')) return false;
    numbers[path] = text_[start] == '-' ? -value : value;
    return true;
  }
  bool value(const std::string& path) {
    if (++depth_ > 64) return false;
    blanks();
    if (at_ >= text_.size()) return false;
    bool ok = false;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      ok = true;
      if (!take('}')) {
        do {
          std::string key;
          ok = string(&key) && take(':') && value(path.empty() ? key : path + "." + key);
        } while (ok && take(','));
        ok = ok && take('}');
      }
    } else if (c == '[') {
      ++at_;
      ok = true;
      if (!take(']')) {
        do {
          ok = value(path + "[]");
          ++listed[path];
        } while (ok && take(','));
        ok = ok && take(']');
      }
    } else if (c == '"') {
      ok = string(nullptr);
    } else if (text_.substr(at_, 4) == "null" || text_.substr(at_, 4) == "true") {
      at_ += 4;
      ok = true;
    } else if (text_.substr(at_, 5) == "false") {
      at_ += 5;
      ok = true;
    } else {
      ok = number(path);
    }
    --depth_;
    return ok;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

// The numbers of the Connects report by their rows, and of the File
// report's lists, against the JSON's counters.
void checkJsonNumbers(const MemoryEnv& env, const JsonReader& json) {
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

  const char* const argv[] = {"VeltoLA", "--html", "page.html", "--json", "data.json", "1", nullptr};
  const ProgramRun run = runMain(analyzeLog, argv, env);
  FUZZ_CHECK(run.status == 0 && run.errors.empty());
  const std::string_view page = written(env, "page.html");
  const std::string_view json = written(env, "data.json");
  FUZZ_CHECK(validUtf8(page) && validUtf8(json));
  for (const std::string_view file : {page, json})
    for (const char c : file) FUZZ_CHECK(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
  FUZZ_CHECK(occurrences(page, "<pre>") == 5 && occurrences(page, "</pre>") == 5);
  FUZZ_CHECK(occurrences(page, "<script") == 0);
  JsonReader reader(json);
  FUZZ_CHECK(reader.readDocument());
  checkJsonNumbers(env, reader);
  return 0;
}
