// The two requests both programs answer besides their own work.
#pragma once

#include <string_view>

class Console;


// What a command line asks for: `--help` or `-h` alone asks for the usage
// text, `--version` alone for the version line; anything else is the
// program's own command line, checked by the program.
enum class Request { run, help, version };
Request requestOf(int argc, const char* const argv[]);

// The project's version, as its build names it (for example "0.97").
std::string_view projectVersion();

// Answers a request for help (the usage text, as printUsage writes it) or
// for the version ("program version"); true when the command line was one,
// and the run is then complete.
bool answeredRequest(int argc, const char* const argv[], std::string_view program, void (*printUsage)(Console&),
                     Console& console);
