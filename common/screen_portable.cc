// The screen's parts that need no processor's help: filling the tables, and
// the portable look for CR and NUL, eight bytes at a time, as one word.
#include <cstdint>
#include <cstring>

#include "common/screen.h"

namespace {

// Whether some byte of word is zero: the subtraction borrows into a byte's
// high bit, where the byte did not have it set, only below a zero byte.
template <typename Word>
constexpr bool holdsZeroByte(Word word) {
  constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;  // 0x01 in every byte
  return ((word - kOnes) & ~word & (kOnes << 7)) != 0;
}

template <typename Word>
bool crOrNulAt(const char* at) {
  constexpr Word kCarriageReturns = static_cast<Word>(~Word{0}) / 0xFF * '\r';
  Word word;
  std::memcpy(&word, at, sizeof word);
  return holdsZeroByte(word) || holdsZeroByte(static_cast<Word>(word ^ kCarriageReturns));
}

// [begin, end) in words, the last one overlapping the one before it; the
// range holds at least one word.
template <typename Word>
bool crOrNulInWords(const char* begin, const char* end) {
  for (; end - begin > static_cast<std::ptrdiff_t>(sizeof(Word)); begin += sizeof(Word))
    if (crOrNulAt<Word>(begin)) return true;
  return crOrNulAt<Word>(end - sizeof(Word));
}

}  // namespace

bool holdsCrOrNulPortable(const char* begin, const char* end) {
  const std::ptrdiff_t size = end - begin;
  if (size >= 8) return crOrNulInWords<std::uint64_t>(begin, end);
  if (size >= 4) return crOrNulInWords<std::uint32_t>(begin, end);
  for (; begin < end; ++begin)
    if (*begin == '\r' || *begin == '\0') return true;
  return false;
}

PlainLine plainLineAroundPortable(const char* begin, const char* at, const char* end) {
  const auto* lineFeed = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
  if (lineFeed == nullptr) return {nullptr, nullptr};
  const char* start = at;
  while (start > begin && start[-1] != '\n') --start;
  const char* const textEnd = lineFeed > start && lineFeed[-1] == '\r' ? lineFeed - 1 : lineFeed;
  if (holdsCrOrNulPortable(start, textEnd)) return {nullptr, nullptr};
  return {start, lineFeed};
}

void ScreenTables::letThrough(std::string_view key, std::size_t bucket) {
  const auto bit = static_cast<std::uint8_t>(1u << bucket);
  for (std::size_t k = 0; k < 3; ++k) {
    if (k >= key.size()) {  // a short key: any byte, 0x80 and above too
      for (std::size_t half = 0; half < 16; ++half) {
        low[16 * k + half] |= bit;
        high[16 * k + half] |= bit;
      }
      highBytes = true;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(key[k]);
    low[16 * k + (byte & 15u)] |= bit;
    high[16 * k + (byte >> 4u)] |= bit;
    highBytes |= byte >= 0x80;
  }
}
