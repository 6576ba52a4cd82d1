// Files as the programs store them: text with CR LF line ends, each file
// replaced whole.
#pragma once

#include <string>
#include <string_view>

class Env;

// text with every LF stored as CR LF.
std::string crlfText(std::string_view text);

// Why a file could not be put in place: the host's words, its error number
// (0 for a refusal of the program's own), and whether it was the folder
// that took no new file.
struct ReplaceFailure {
  std::string reason;
  int error = 0;
  bool folderRefused = false;
};

// Puts bytes in place of the file at path, whole or not at all (see
// Env::openToReplace).  True when done; else failure says why not.
bool replaceFile(Env& env, const std::string& path, std::string_view bytes, ReplaceFailure& failure);
