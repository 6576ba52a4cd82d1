// The screen's portable twins of its processor-specific parts: the look for
// CR and NUL, eight bytes at a time, as one word, and the look at a hit's
// line.
#include <cstdint>
#include <cstring>

#include "common/screen/screen.h"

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
  const PlainLine line{start, lineFeed};
  if (holdsCrOrNulPortable(start, line.textEnd())) return {nullptr, nullptr};
  return line;
}

LineFeedBatch lineFeedsInPortable(const char* begin, const char* end, const char** feeds, std::size_t room) {
  std::size_t count = 0;
  const char* p = begin;
  for (; count < room && p < end; ++p) {
    const auto* lineFeed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (lineFeed == nullptr) return {end, count};
    feeds[count++] = p = lineFeed;
  }
  return {p, count};
}
