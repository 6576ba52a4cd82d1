// The period's cut against the rule it must give, and whole runs of a
// period (or of the whole log) with the product's fast paths against runs
// with their plain twins (the cut line by line, every line read and
// classified on its own, every line's stamp read whole), on
// logs made from the input: a first byte that is odd takes the rest as the
// log itself, an even one has the hostile log generator make a log of it.
// A period and the block sizes come first; the cut is read in reads of the
// sizes the input picks.
#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/scan/period.h"
#include "common/file/memory_env.h"
#include "fuzz_support.h"
#include "tests/hostile_log.h"
#include "tests/line_one_run.h"

namespace {

Day dayOf(std::uint8_t byte) {
  const int d = 18 + byte % 20;
  const int yearBefore = byte >= 224 ? 1 : 0;
  return d > 31 ? Day{1997 - yearBefore, 1, d - 31} : Day{1996 - yearBefore, 12, d};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  const hostile::Bytes next = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
  const bool raw = next() % 2 == 1;
  Period period;
  const std::uint8_t ends = next();  // a fourth of the runs are of the whole log
  if (ends % 4 != 1 && ends % 4 != 3) period.since = dayOf(next());
  if (ends % 4 == 1 || ends % 4 == 2) period.until = dayOf(next());
  const std::size_t block = next() % 2 ? 1 + next() % 64 : 65 + next() * 17u;
  const LogReading fast{.readBuffer = 2000 + next() * 13u, .firstRead = 2000u + next(), .periodBlock = block};
  const std::string log = raw ? std::string(reinterpret_cast<const char*>(data) + at, size - at)
                              : hostile::log(next, 1 + next() % 100);

  // (a) The cut, read in reads of any size, hands on what the rule gives.
  const std::string rule = linesOfPeriod(log, period);
  std::unique_ptr<PeriodCut> cut = cutToPeriod(fileOf(log), period, block);
  std::string handedOn;
  std::uint8_t ask = 1;
  for (char buffer[256];;) {
    ask = static_cast<std::uint8_t>(ask * 37 + 11);
    const std::optional<std::size_t> got = cut->read(buffer, 1 + ask % sizeof buffer);
    FUZZ_CHECK(got.has_value());
    if (*got == 0) break;
    handedOn.append(buffer, *got);
  }
  FUZZ_CHECK(handedOn == rule);
  FUZZ_CHECK(cut->logBytes() == log.size());
  FUZZ_CHECK(cut->bytesHandedOn() == rule.size());

  // (b) The five reports, the page and the JSON of the run are those of the
  // plain run.
  std::vector<std::string> args;
  if (period.since) args.insert(args.end(), {"--since", period.since->iso()});
  if (period.until) args.insert(args.end(), {"--until", period.until->iso()});
  args.insert(args.end(), {"--html", "p.html", "--json", "r.json"});
  const LogReading plain{.plainPeriod = true, .dating = Dating::plain, .mode = ScanMode::rowByRow};
  FUZZ_CHECK(analyzeLineOne(log, args, fast) == analyzeLineOne(log, args, plain));
  return 0;
}
