// cleanEntryText, cutAtFirstPercent and keepColumns on arbitrary texts,
// against what their results must be.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/text/keep_columns.h"
#include "creator/entry_text.h"
#include "fuzz_support.h"

namespace {

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The characters at positions first to last, one at a time.
std::string columnsOneByOne(std::string_view text, std::int64_t first, std::int64_t last) {
  std::string kept;
  for (std::int64_t position = 1; position <= static_cast<std::int64_t>(text.size()); ++position)
    if (position >= first && position <= last) kept += text[static_cast<std::size_t>(position - 1)];
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::int16_t first;
  std::int16_t last;
  std::memcpy(&first, data, 2);
  std::memcpy(&last, data + 2, 2);
  const std::string text(reinterpret_cast<const char*>(data + 4), std::min<std::size_t>(size - 4, 399));

  std::string kept = text;
  keepColumns(kept, first, last);
  FUZZ_CHECK(kept == columnsOneByOne(text, first, last));

  // The cleaned text is what is left of the first half followed by what is
  // left of the second half, each cut from its front.
  std::string cleaned = text;
  cleanEntryText(cleaned);
  FUZZ_CHECK(cleaned.size() <= text.size());
  const std::string_view firstHalf = std::string_view(text).substr(0, text.size() / 2);
  const std::string_view secondHalf = std::string_view(text).substr(text.size() / 2);
  bool splits = false;
  for (std::size_t cut = 0; cut <= cleaned.size() && !splits; ++cut)
    splits = endsWith(firstHalf, std::string_view(cleaned).substr(0, cut)) &&
             endsWith(secondHalf, std::string_view(cleaned).substr(cut));
  FUZZ_CHECK(splits);

  std::string cut = cleaned;
  cutAtFirstPercent(cut);
  FUZZ_CHECK(cut.find('%') == std::string::npos);
  FUZZ_CHECK(cleaned.compare(0, cut.size(), cut) == 0);
  FUZZ_CHECK(cut.empty() || cleaned[cut.size()] == '%');
  return 0;
}
