// The x86-64 screen: AVX2 for the blocks, chosen at run time, and SSE2 (which
// every x86-64 processor has) for the CR and NUL look.  Built with GCC or
// Clang only; elsewhere every call takes the portable twin.
#include "common/screen.h"

#include "common/screen_engines.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELTO_X86_SCREEN 1
#include <immintrin.h>
#endif

namespace {

#if VELTO_X86_SCREEN

// Screens 32 start positions a turn by looking up the bytes at p, p + 1 and p + 2, so a turn reads
// 34 bytes: p + 33 must be readable for every p up to last. It returns at the first block with a
// set bit, bit i standing for p + i, and fills the 32 bytes of bucketsOut only then.
template <unsigned Stops>
__attribute__((target("avx2"))) ScreenedBlock screenBlocksAvx2(const ScreenTables& tables, const char* p,
                                                               const char* last, std::uint8_t* bucketsOut) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  __m256i lowTable[3];
  __m256i highTable[3];
  // The byte shuffle looks up within each 128-bit half separately, so both halves need a copy of
  // the 16-entry table.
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
      const __m256i lowHalf = _mm256_and_si256(bytes[k], nibble);
      // The shift works on 16-bit units and drags in bits of the neighbouring byte, which the mask
      // drops: 0x61 gives 6.
      const __m256i highHalf = _mm256_and_si256(_mm256_srli_epi16(bytes[k], 4), nibble);
      // A bucket's bit survives only when all six lookups hold it. Halves are looked up apart, so
      // a bucket with 0x61 and 0x32 at one place also lets 0x62 and 0x31 through: a hit is a
      // candidate, not a match.
      buckets = _mm256_and_si256(buckets, _mm256_and_si256(_mm256_shuffle_epi8(lowTable[k], lowHalf),
                                                           _mm256_shuffle_epi8(highTable[k], highHalf)));
    }
    __m256i stops = zero;
    // Comparing with the following byte also covers a CR at position 31, whose LF lies in the next
    // block.
    if constexpr ((Stops & kStopLoneCr) != 0)
      stops = _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes[1], lineFeed), _mm256_cmpeq_epi8(bytes[0], carriageReturn));
    if constexpr ((Stops & kStopNul) != 0) stops = _mm256_or_si256(stops, _mm256_cmpeq_epi8(bytes[0], zero));
    if constexpr ((Stops & kStopLineFeed) != 0) stops = _mm256_or_si256(stops, _mm256_cmpeq_epi8(bytes[0], lineFeed));
    // A position is passed over when no bucket lets it through and it holds no stop.
    const __m256i passedOver = _mm256_andnot_si256(stops, _mm256_cmpeq_epi8(buckets, zero));
    // With only position 5 to look at, the mask is 0xFFFFFFDF and bits is 0x20.
    const auto bits = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(passedOver));
    if (bits != 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(bucketsOut), buckets);
      return {p, bits};
    }
  }
  return {p, 0};
}

#else

template <unsigned Stops>
ScreenedBlock screenBlocksAvx2(const ScreenTables& tables, const char* p, const char* last, std::uint8_t* buckets) {
  return screenBlocksPortable<Stops>(tables, p, last, buckets);
}

#endif

}  // namespace

#if VELTO_X86_SCREEN

ScreenEngine fastestScreenEngine() {
  return __builtin_cpu_supports("avx2") ? ScreenEngine::avx2 : ScreenEngine::portable;
}

bool holdsCrOrNul(const char* begin, const char* end) {
  // Below 16 bytes, the closing load at end - 16 would start before begin.
  if (end - begin < 16) return holdsCrOrNulPortable(begin, end);
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i nul = _mm_setzero_si128();
  const auto found = [&](const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, nul))) != 0;
  };
  // The last 1 to 16 bytes are left to the closing load: 40 bytes are read at offsets 0, 16 and
  // 24.
  for (; end - begin > 16; begin += 16)
    if (found(begin)) return true;
  return found(end - 16);  // the last 16 bytes, overlapping what was seen
}

#else

ScreenEngine fastestScreenEngine() { return ScreenEngine::portable; }

bool holdsCrOrNul(const char* begin, const char* end) { return holdsCrOrNulPortable(begin, end); }

#endif

template <unsigned Stops>
ScreenedBlock screenBlocks(ScreenEngine engine, const ScreenTables& tables, const char* p, const char* last,
                           std::uint8_t* buckets) {
  return engine == ScreenEngine::avx2 ? screenBlocksAvx2<Stops>(tables, p, last, buckets)
                                      : screenBlocksPortable<Stops>(tables, p, last, buckets);
}

// The template is defined in this file alone, so other files can link only to the sets of stops
// instantiated here.
template ScreenedBlock screenBlocks<0>(ScreenEngine, const ScreenTables&, const char*, const char*, std::uint8_t*);
template ScreenedBlock screenBlocks<kStopLoneCr | kStopNul>(ScreenEngine, const ScreenTables&, const char*,
                                                            const char*, std::uint8_t*);
template ScreenedBlock screenBlocks<kStopLoneCr | kStopNul | kStopLineFeed>(ScreenEngine, const ScreenTables&,
                                                                            const char*, const char*, std::uint8_t*);
