// Files as the programs store them: text with CR LF line ends, each file
// replaced whole.
#pragma once

#include <string>
#include <string_view>

class Env;

// text with every LF stored as CR LF.
std::string crlfText(std::string_view text);

// Puts bytes in place of the file at path, whole or not at all (see
// Env::openToReplace).  True when done; else reason says why not.
bool replaceFile(Env& env, const std::string& path, std::string_view bytes, std::string& reason);
