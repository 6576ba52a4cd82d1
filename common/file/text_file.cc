/*
 * Converts line ends in memory, and replaces a file through the Env, reporting a failed open and a
 * failed commit through the same struct.
 */
#include "common/file/text_file.h"

#include <algorithm>

#include "common/file/env.h"

std::string crlfText(std::string_view text) {
  std::string stored;
  stored.reserve(text.size() + text.size() / 32);
  for (std::size_t start = 0; start < text.size();) {
    // Without a further LF this is text.size(): "a\nb" becomes "a\r\nb", its tail given no line
    // end.
    const std::size_t lineFeed = std::min(text.find('\n', start), text.size());
    stored.append(text, start, lineFeed - start);
    if (lineFeed < text.size()) stored += "\r\n";
    start = lineFeed + 1;
  }
  return stored;
}

bool replaceFile(Env& env, const std::string& path, std::string_view bytes, ReplaceFailure& failure) {
  const Opened<ReplacementFile> opened = env.openToReplace(path);
  if (opened.file == nullptr) {
    failure = {opened.reason, opened.error, opened.folderRefused};
    return false;
  }
  if (opened.file->commit(bytes)) return true;
  failure = {opened.file->failure(), 0, false};
  return false;
}
