// The scan's processor-specific loops against their portable twins, on
// bytes taken from the input: the block screen (with and without its stop
// at lone CRs), the line feeds gathered look by look, the line around a
// position, and the look for CR and NUL.  The first byte picks the keys the
// screen lets through, from the bytes after it; the rest is the text, looked
// at from each of its first 64 bytes on, so that every alignment of a block
// and every short length is met.  Where the processor has no fast engine,
// the portable one meets itself.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/screen/screen.h"
#include "fuzz_support.h"

namespace {

constexpr ScreenEngine kPortable = ScreenEngine::portable;

template <bool StopsAtLoneCr>
void compareBlocks(const ScreenTables& tables, const char* begin, const char* end) {
  if (end - begin < 34) return;
  const char* const last = end - 34;
  for (const char* p = begin; p <= last;) {
    std::uint8_t fast[32] = {};
    std::uint8_t portable[32] = {};
    const ScreenedBlock a = screenBlocks<StopsAtLoneCr>(fastestScreenEngine(), tables, p, last, fast);
    const ScreenedBlock b = screenBlocks<StopsAtLoneCr>(kPortable, tables, p, last, portable);
    FUZZ_CHECK(a.start == b.start && a.bits == b.bits);
    if (a.bits == 0) return;
    FUZZ_CHECK(std::memcmp(fast, portable, sizeof fast) == 0);
    p = a.start + 32;
  }
}

// Every line feed of [begin, end), gathered look by look with the room given.
std::vector<const char*> lineFeeds(ScreenEngine engine, const char* begin, const char* end, std::size_t room) {
  std::vector<const char*> all;
  std::vector<const char*> feeds(room);
  for (const char* from = begin; from < end;) {
    const LineFeedBatch batch = lineFeedsIn(engine, from, end, feeds.data(), room);
    FUZZ_CHECK(batch.lookedTo > from && batch.lookedTo <= end && batch.count <= room);
    all.insert(all.end(), feeds.begin(), feeds.begin() + static_cast<std::ptrdiff_t>(batch.count));
    from = batch.lookedTo;
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t keys = std::min<std::size_t>(data[0] % 8, (size - 1) / 4);
  ScreenTables tables;
  for (std::size_t k = 0; k < keys; ++k) {
    const std::uint8_t* const key = data + 1 + 4 * k;
    tables.letThrough({reinterpret_cast<const char*>(key + 1), 1u + key[0] % 3u}, key[0] % 8u);
  }
  const std::size_t at = 1 + 4 * keys;
  // A copy of its own, so that the sanitizer sees any read past its end;
  // at most 1,200 bytes, room for a line of 1,100.
  const std::string text(reinterpret_cast<const char*>(data) + at, std::min<std::size_t>(size - at, 1200));
  const char* const end = text.data() + text.size();
  for (std::size_t from = 0; from < 64 && from <= text.size(); ++from) {
    const char* const begin = text.data() + from;
    compareBlocks<false>(tables, begin, end);
    compareBlocks<true>(tables, begin, end);
    // The least room a look takes, and room for all.
    const std::vector<const char*> expected = lineFeeds(kPortable, begin, end, 1);
    FUZZ_CHECK(lineFeeds(fastestScreenEngine(), begin, end, 64) == expected);
    FUZZ_CHECK(lineFeeds(fastestScreenEngine(), begin, end, 256) == expected);
    FUZZ_CHECK(holdsCrOrNul(begin, end) == holdsCrOrNulPortable(begin, end));
    const char* const shorter = end - std::min<std::size_t>(text.size() - from, from);
    FUZZ_CHECK(holdsCrOrNul(begin, shorter) == holdsCrOrNulPortable(begin, shorter));
  }
  // The line around each position (every few, in a long text), from the
  // text's start and from a later one.
  const std::size_t step = 1 + text.size() / 512;
  for (const std::size_t from : {std::size_t{0}, std::size_t{1} + text.size() / 3}) {
    const char* const begin = text.data() + std::min(from, text.size());
    for (const char* position = begin; position < end; position += std::min(step, static_cast<std::size_t>(end - position))) {
      const PlainLine fast = plainLineAround(fastestScreenEngine(), begin, position, end);
      const PlainLine portable = plainLineAroundPortable(begin, position, end);
      FUZZ_CHECK(fast.start == portable.start && fast.lineFeed == portable.lineFeed);
    }
  }
  return 0;
}
