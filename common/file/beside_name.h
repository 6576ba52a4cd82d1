// The name of the file a replacement is written to, beside the file it
// replaces: ".velto-PID-N.tmp", short whatever the target's name, told
// apart from every other name by its form alone.
#pragma once

#include <string>
#include <string_view>

// The name beside of the process's attempt (from 0).
std::string besideName(long process, int attempt);

// The process whose file beside name is, or -1 when it is none.
long besideProcess(std::string_view name);
