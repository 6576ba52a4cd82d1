// Microbenchmarks of the scan's inner steps: classifying log lines and
// reading FIN lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "analyzer/scan/line_classifier.h"
#include "analyzer/scan/transfer_line.h"
#include "common/console/console.h"
#include "common/file/memory_env.h"
#include "tests/sample_patterns.h"

namespace {

// Builds the table from a pattern file held in memory, so the benchmarks read nothing from disk.
// The two strings take what the console would show; they are declared before it because its
// destructor still flushes into them.
PatternTable samplePatterns() {
  MemoryEnv env("/work");
  env.addFile("VeltoLA.Cfg", sample::patternFile());
  PatternTable patterns;
  std::string shown;
  std::string errors;
  Console console(shown, errors);
  loadPatterns(patterns, console, env);
  return patterns;
}

// One pass of classify goes over all eight lines, so its time per iteration is for eight lines,
// not one.
const std::vector<std::string> kLines = {
    "12/01/96 00:00:28 Menu shown to caller area node local timer echo queue node remote echo",
    "12/01/96 00:00:54 Outbound queue checked timer packet next remote",
    "12/01/96 00:02:03 FIDONEWS.F12 (396402 bytes apx. 3 min) next local node done packet user",
    "12/01/96 00:02:37 FIN: 396402 bytes 2 min 34 sec, 2574 cps next node next area queue echo",
    "12/01/96 00:03:52 RING area area ok status timer done ok local",
    "12/01/96 00:06:35 CONNECT 64000 timer area done index status node node next timer area",
    "12/01/96 00:07:22 Public mail session with 1:234/5 user done",
    "12/01/96 00:08:53 Caller hung up local packet queue packet timer next queue node queue",
};

// Classifies the lines above: in one pass over all rows' texts, as the scan
// does, or row by row, as the tests' reference does.
void classify(benchmark::State& state, bool screened) {
  const PatternTable patterns = samplePatterns();
  const LineClassifier classifier(patterns);
  // The table and the classifier are built before this loop, so their setup is not part of the
  // measured time.
  for (auto _ : state) {
    for (const std::string& line : kLines)
      benchmark::DoNotOptimize(screened ? classifier.classify(line) : classifier.classifyRowByRow(line));
  }
  // Counts lines, not passes: 1000 iterations are reported as 8000 items, which makes the rate
  // lines per second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLines.size()));
}
// The name after classify only labels the result; the last argument becomes `screened` and picks
// the method that is timed.
BENCHMARK_CAPTURE(classify, screened, true);
BENCHMARK_CAPTURE(classify, rowByRow, false);

void finLine(benchmark::State& state) {
  const std::string fin = "12/01/96 00:02:37 FIN: 396402 bytes 2 min 34 sec, 2574 cps";
  // DoNotOptimize keeps the compiler from dropping a call whose result is otherwise unused.
  for (auto _ : state) benchmark::DoNotOptimize(readFinNumbers(fin));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(finLine);

}  // namespace
