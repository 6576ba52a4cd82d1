/*
 * Sorts a command line into a request by its single argument and answers help and version on the
 * console; for anything else it writes nothing and leaves the run to the caller.
 */
#include "common/console/command_line.h"

#include <string>

#include "common/console/console.h"

Request requestOf(int argc, const char* const argv[]) {
  // argv[0] counts too, so 2 means exactly one argument: `--help x` has an argc of 3 and goes to
  // the program itself.
  if (argc != 2) return Request::run;
  const std::string_view word = argv[1];
  if (word == "--help" || word == "-h") return Request::help;
  if (word == "--version") return Request::version;
  return Request::run;
}

std::string_view projectVersion() { return VELTO_VERSION; }

bool answeredRequest(int argc, const char* const argv[], std::string_view program, void (*printUsage)(Console&),
                     Console& console) {
  switch (requestOf(argc, argv)) {
    case Request::help:
      printUsage(console);
      return true;
    case Request::version:
      console.write(std::string(program) + " " + std::string(projectVersion()) + "\n");
      return true;
    case Request::run:
      return false;
  }
  return false;
}
