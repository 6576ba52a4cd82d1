// Text files as the old system stored them: CR LF line ends.
#pragma once

#include <string>
#include <string_view>

class Env;

// Writes text to a new file of that name with every LF stored as CR LF.
// False unless every step of it succeeded.
bool writeTextFile(Env& env, const std::string& path, std::string_view text);
