// The x86-64 kernels of the screen: AVX2 for the blocks and a hit's line,
// SSE2 (which every x86-64 processor has) for the CR and NUL look.  Built
// with GCC or Clang on x86-64 only, and not for -DVELTO_SCREEN=portable;
// screen_dispatch.cc chooses between them and the portable twins.
#include "common/screen/screen_x86.h"

#include <immintrin.h>

#include <bit>

namespace {

// The block loop.  When no key lets a byte of 0x80 or more through
// (AsciiKeys), each byte is its own index into the low-half tables: a
// shuffle uses only the low half of an index, and gives 0 for an index of
// 0x80 or more, which then matches no key anyway.  That saves three of the
// loop's 24 operations (on a first-generation Zen, the loop alone screened
// a 300 MB log held in memory in 0.088 s instead of 0.100 s).
template <bool StopsAtLoneCr, bool AsciiKeys>
__attribute__((target("avx2"))) ScreenedBlock screenBlocksWithKeys(const ScreenTables& tables, const char* p,
                                                                   const char* last, std::uint8_t* bucketsOut) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  __m256i lowTable[3];
  __m256i highTable[3];
  for (int k = 0; k < 3; ++k) {
    lowTable[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.low.data() + 16 * k)));
    highTable[k] =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.high.data() + 16 * k)));
  }
  for (; p <= last; p += 32) {
    __m256i bytes[3];
    __m256i buckets = _mm256_set1_epi8(-1);
    for (int k = 0; k < 3; ++k) {
      bytes[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
      const __m256i lowHalf = AsciiKeys ? bytes[k] : _mm256_and_si256(bytes[k], nibble);
      const __m256i highHalf = _mm256_and_si256(_mm256_srli_epi16(bytes[k], 4), nibble);
      buckets = _mm256_and_si256(buckets, _mm256_and_si256(_mm256_shuffle_epi8(lowTable[k], lowHalf),
                                                           _mm256_shuffle_epi8(highTable[k], highHalf)));
    }
    __m256i stops = zero;
    if constexpr (StopsAtLoneCr)
      stops = _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes[1], lineFeed), _mm256_cmpeq_epi8(bytes[0], carriageReturn));
    // A position is passed over when no bucket lets it through and it holds no stop.
    const __m256i passedOver = _mm256_andnot_si256(stops, _mm256_cmpeq_epi8(buckets, zero));
    const auto bits = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(passedOver));
    if (bits != 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(bucketsOut), buckets);
      return {p, bits};
    }
  }
  return {p, 0};
}

// Bit i for byte i of the 32 at p: a line feed; a NUL, or a CR that the
// byte after it (p[32] for the last) is not a line feed.  Reads 33 bytes.
struct LineBits {
  std::uint32_t lineFeeds;
  std::uint32_t strays;
};

__attribute__((target("avx2"))) LineBits lineBitsAt(const char* p) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i loneCr =
      _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lineFeed), _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')));
  const __m256i strays = _mm256_or_si256(loneCr, _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()));
  return {static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lineFeed))),
          static_cast<std::uint32_t>(_mm256_movemask_epi8(strays))};
}

bool isStray(const char* p, const char* end) { return *p == '\0' || (*p == '\r' && p + 1 < end && p[1] != '\n'); }

}  // namespace

// 32 bytes at a time, forward from at to the line feed and back to the
// line's start.  A hit's line is some 70 bytes, so this is mostly one look
// each way, where memchr, memrchr and the look for CR and NUL took three
// calls: on a 300 MB log, with its million hits, it takes 9 % of the run
// instead of their 15 %.
__attribute__((target("avx2"))) PlainLine plainLineAroundAvx2(const char* begin, const char* at, const char* end) {
  const char* lineFeed = nullptr;
  const char* q = at;
  for (; end - q >= 33 && lineFeed == nullptr; q += 32) {
    const LineBits bits = lineBitsAt(q);
    if (bits.lineFeeds != 0) {
      const int first = std::countr_zero(bits.lineFeeds);
      if ((bits.strays & ((std::uint32_t{1} << first) - 1)) != 0) return {nullptr, nullptr};
      lineFeed = q + first;
    } else if (bits.strays != 0) {
      return {nullptr, nullptr};
    }
  }
  for (; lineFeed == nullptr; ++q) {  // the last bytes, one at a time
    if (q == end || isStray(q, end)) return {nullptr, nullptr};
    if (*q == '\n') lineFeed = q;
  }
  // Back from at, whose byte and those after it are in bounds.  Fewer than
  // 32 bytes left before q are looked at as the 32 from begin, of which only
  // those before q count.
  for (q = at; end - begin >= 33;) {
    const char* const chunk = q - begin >= 32 ? q - 32 : begin;
    const LineBits bits = lineBitsAt(chunk);
    const std::uint32_t before = q - chunk == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << (q - chunk)) - 1;
    const std::uint32_t lineFeeds = bits.lineFeeds & before;
    const std::uint32_t strays = bits.strays & before;
    if (lineFeeds != 0) {
      const int last = 31 - std::countl_zero(lineFeeds);
      if ((strays >> last) != 0) return {nullptr, nullptr};  // (a line feed is no stray)
      return {chunk + last + 1, lineFeed};
    }
    if (strays != 0) return {nullptr, nullptr};
    if (chunk == begin) return {begin, lineFeed};
    q = chunk;
  }
  for (q = at; q > begin && q[-1] != '\n'; --q)
    if (isStray(q - 1, end)) return {nullptr, nullptr};
  return {q, lineFeed};
}

namespace {

// Bit i for byte i of the 64 at p: a line feed.
__attribute__((target("avx2"))) std::uint64_t lineFeedBits(const char* p) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lineFeed)));
  const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lineFeed)));
  return std::uint64_t{highBits} << 32 | lowBits;
}

// Puts the line feeds the bits mark from base in feeds, which has room for
// 64.  A log's lines are some 70 bytes, so a block holds one or two: the
// first four are put without asking whether they are there (a position
// past them is put in a slot not counted), which keeps the loop free of
// branches that depend on where lines end.
__attribute__((target("avx2,bmi,popcnt"))) std::size_t putLineFeeds(std::uint64_t bits, const char* base,
                                                                       const char** feeds) {
  const auto count = static_cast<std::size_t>(std::popcount(bits));
  for (std::size_t i = 0; i < 4; ++i) {
    feeds[i] = base + std::countr_zero(bits);
    bits &= bits - 1;
    // Hidden from the compiler, which would otherwise branch on whether
    // the bits ran out, and guess wrong whenever a block's count changes.
    __asm__("" : "+r"(bits));
  }
  for (std::size_t i = 4; bits != 0; ++i) {
    feeds[i] = base + std::countr_zero(bits);
    bits &= bits - 1;
  }
  return count;
}

}  // namespace

// 64 bytes at a time; the last bytes as the 64 that end at end, those
// already looked at masked off.
__attribute__((target("avx2,bmi,popcnt"))) LineFeedBatch lineFeedsInAvx2(const char* begin, const char* end,
                                                                          const char** feeds, std::size_t room) {
  std::size_t count = 0;
  const char* p = begin;
  for (; end - p >= 64; p += 64) {
    if (room - count < 64) return {p, count};
    count += putLineFeeds(lineFeedBits(p), p, feeds + count);
  }
  if (p == end || room - count < 64) return {p, count};
  if (end - begin < 64) return {end, count + lineFeedsInPortable(p, end, feeds + count, room - count).count};
  const char* const last = end - 64;
  count += putLineFeeds(lineFeedBits(last) >> (p - last) << (p - last), last, feeds + count);
  return {end, count};
}

template <bool StopsAtLoneCr>
ScreenedBlock screenBlocksAvx2(const ScreenTables& tables, const char* p, const char* last, std::uint8_t* buckets) {
  return tables.highBytes ? screenBlocksWithKeys<StopsAtLoneCr, false>(tables, p, last, buckets)
                          : screenBlocksWithKeys<StopsAtLoneCr, true>(tables, p, last, buckets);
}

// Every processor with AVX2 has BMI1 and POPCNT as well, which the line
// feeds' loop uses; asked all the same.
bool processorHasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
}

bool holdsCrOrNulSse2(const char* begin, const char* end) {
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i nul = _mm_setzero_si128();
  const auto found = [&](const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, nul))) != 0;
  };
  for (; end - begin > 16; begin += 16)
    if (found(begin)) return true;
  return found(end - 16);  // the last 16 bytes, overlapping what was seen
}

template ScreenedBlock screenBlocksAvx2<false>(const ScreenTables&, const char*, const char*, std::uint8_t*);
template ScreenedBlock screenBlocksAvx2<true>(const ScreenTables&, const char*, const char*, std::uint8_t*);
