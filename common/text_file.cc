/*
 * Builds the whole converted text in memory, then hands it to finishFile in one call.
 */
#include "common/text_file.h"

#include <algorithm>
#include <memory>

#include "common/env.h"

bool writeTextFile(Env& env, const std::string& path, std::string_view text) {
  const std::unique_ptr<WritableFile> file = env.createForWrite(path);
  if (file == nullptr) return false;
  std::string stored;
  stored.reserve(text.size() + text.size() / 32);
  for (std::size_t start = 0; start < text.size();) {
    // Without a further LF, find's npos becomes the text's size, so an unended last line gains no
    // line end.
    const std::size_t lineFeed = std::min(text.find('\n', start), text.size());
    stored.append(text, start, lineFeed - start);
    if (lineFeed < text.size()) stored += "\r\n";
    start = lineFeed + 1;
  }
  return finishFile(*file, stored);
}
