// A run of VeltoLA on line 1 in memory: the sample's pattern file, the log
// given, and what the run leaves.  For the tests and the fuzz targets that
// compare runs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "analyzer/analyze_log.h"
#include "analyzer/line_logs.h"
#include "common/console/console.h"
#include "common/file/memory_env.h"
#include "tests/sample_patterns.h"

// What a run leaves: status, standard output and error, and the files.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // but the log, which stays
  bool operator==(const Outcome&) const = default;
};

// VeltoLA ARGS... 1, in /drive/work, its log /drive/Velto/LogFiles/Line1.Log.
inline Outcome analyzeLineOne(const std::string& log, const std::vector<std::string>& args,
                              const LogReading& reading = {}) {
  MemoryEnv env("/drive/work");
  env.addFile("/drive/work/VeltoLA.Cfg", sample::patternFile());
  env.addFile("/drive/Velto/LogFiles/Line1.Log", log);
  std::vector<const char*> argv{"VeltoLA"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back("1");
  argv.push_back(nullptr);
  Outcome outcome;
  {
    Console console(outcome.out, outcome.err);
    outcome.status = analyzeLog(static_cast<int>(argv.size()) - 1, argv.data(), console, env, reading);
  }
  for (const std::string& path : env.filePaths())
    if (path != "/drive/Velto/LogFiles/Line1.Log") outcome.files[path] = *env.contents(path);
  return outcome;
}
