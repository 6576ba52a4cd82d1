#include "analyzer/multi_search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define VELTO_AVX2_PATH 1
#endif

namespace {

// Bytes a scan stops at besides the texts' keys, as bits of its Stops.
constexpr unsigned kStopLoneCr = 1;    // a CR not followed by a line feed
constexpr unsigned kStopNul = 2;
constexpr unsigned kStopLineFeed = 4;

// The index a scan reports for a stop.
constexpr int kLoneCrOrNul = -2;
constexpr int kLineFeed = -3;

// Whether the Word-sized runs of bytes at a and at b are the same.
template <typename Word>
bool sameWord(const char* a, const char* b) {
  Word x;
  Word y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y;
}

// Whether the n bytes at a and at b are the same.  Most texts sought are 4
// to 16 bytes long: those are compared as two overlapping words each, without
// a call.
bool sameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8 && n <= 16) return sameWord<std::uint64_t>(a, b) && sameWord<std::uint64_t>(a + n - 8, b + n - 8);
  if (n >= 4 && n < 8) return sameWord<std::uint32_t>(a, b) && sameWord<std::uint32_t>(a + n - 4, b + n - 4);
  return std::memcmp(a, b, n) == 0;
}

#if VELTO_AVX2_PATH
// The first block of 32 positions, starting at p and then every 32 bytes up
// to last, in which a position passes the screen or holds a byte of Stops,
// with one bit a position and the buckets of each position stored in
// buckets; {past last, 0} when none does.  Reads up to 34 bytes from each
// block's start.
struct Block {
  const char* start;
  std::uint32_t bits;
};

template <unsigned Stops>
__attribute__((target("avx2"))) Block nextBlockAvx2(const std::uint8_t* low, const std::uint8_t* high,
                                                    const char* p, const char* last, std::uint8_t* bucketsOut) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  __m256i lowTable[3];
  __m256i highTable[3];
  for (int k = 0; k < 3; ++k) {
    lowTable[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low + 16 * k)));
    highTable[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(high + 16 * k)));
  }
  for (; p <= last; p += 32) {
    __m256i bytes[3];
    __m256i buckets = _mm256_set1_epi8(-1);
    for (int k = 0; k < 3; ++k) {
      bytes[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
      const __m256i lowHalf = _mm256_and_si256(bytes[k], nibble);
      const __m256i highHalf = _mm256_and_si256(_mm256_srli_epi16(bytes[k], 4), nibble);
      buckets = _mm256_and_si256(buckets, _mm256_and_si256(_mm256_shuffle_epi8(lowTable[k], lowHalf),
                                                           _mm256_shuffle_epi8(highTable[k], highHalf)));
    }
    __m256i stops = zero;
    if constexpr ((Stops & kStopLoneCr) != 0)
      stops = _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes[1], lineFeed), _mm256_cmpeq_epi8(bytes[0], carriageReturn));
    if constexpr ((Stops & kStopNul) != 0) stops = _mm256_or_si256(stops, _mm256_cmpeq_epi8(bytes[0], zero));
    if constexpr ((Stops & kStopLineFeed) != 0) stops = _mm256_or_si256(stops, _mm256_cmpeq_epi8(bytes[0], lineFeed));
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

bool hasAvx2() { return __builtin_cpu_supports("avx2"); }
#else
bool hasAvx2() { return false; }
#endif

}  // namespace

MultiSearch::MultiSearch(const std::vector<std::string_view>& texts, Engine engine)
    : avx2_(engine == Engine::fastest && hasAvx2()) {
  std::array<BucketHalves, kBuckets> halves{};
  for (std::size_t i = 0; i < texts.size() && i < kMaxTexts; ++i) {
    const std::size_t offset = keyOffset(texts[i]);
    const std::string_view key = texts[i].substr(offset, 3);
    const std::size_t bucket = chooseBucket(key, halves);
    bucketTexts_[bucket].push_back({static_cast<int>(i), std::string(texts[i]), offset, keyAt(key.data())});
    halves[bucket] = withKey(halves[bucket], key);
    markKey(key, bucket, low_, high_);
  }
}

// Lets the bucket through for the halves of the key's three bytes.
void MultiSearch::markKey(std::string_view key, std::size_t bucket, NibbleTables& low, NibbleTables& high) {
  for (std::size_t k = 0; k < 3; ++k) {
    const auto byte = static_cast<std::uint8_t>(key[k]);
    low[16 * k + (byte & 15u)] |= static_cast<std::uint8_t>(1u << bucket);
    high[16 * k + (byte >> 4u)] |= static_cast<std::uint8_t>(1u << bucket);
  }
}

// How common each byte is in a log, the higher the more: blanks, digits,
// the lead-in's separators and frequent small letters most, then other small
// letters, then capitals, then every other sign.
constexpr std::array<int, 256> kCommonness = [] {
  std::array<int, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool small = c >= 'a' && c <= 'z';
    if (c == ' ' || c == '/' || c == ':' || (c >= '0' && c <= '9'))
      table[static_cast<std::size_t>(c)] = 10;
    else if (small && std::string_view("etaoinsrhldcu").find(static_cast<char>(c)) != std::string_view::npos)
      table[static_cast<std::size_t>(c)] = 7;
    else if (small)
      table[static_cast<std::size_t>(c)] = 4;
    else if (c >= 'A' && c <= 'Z')
      table[static_cast<std::size_t>(c)] = 2;
    else
      table[static_cast<std::size_t>(c)] = 1;
  }
  return table;
}();

// The start of the text's first run of three bytes that is least common in
// a log.
std::size_t MultiSearch::keyOffset(std::string_view text) {
  const auto commonness = [text](std::size_t at) { return kCommonness[static_cast<unsigned char>(text[at])]; };
  std::size_t best = 0;
  int bestScore = 1000;
  for (std::size_t offset = 0; offset + 3 <= text.size(); ++offset) {
    const int score = commonness(offset) + commonness(offset + 1) + commonness(offset + 2);
    if (score < bestScore) {
      best = offset;
      bestScore = score;
    }
  }
  return best;
}

MultiSearch::BucketHalves MultiSearch::withKey(BucketHalves halves, std::string_view key) {
  for (std::size_t k = 0; k < 3; ++k) {
    const auto byte = static_cast<std::uint8_t>(key[k]);
    halves.low[k] = static_cast<std::uint16_t>(halves.low[k] | 1u << (byte & 15u));
    halves.high[k] = static_cast<std::uint16_t>(halves.high[k] | 1u << (byte >> 4u));
  }
  return halves;
}

// The number of three-byte runs that a bucket lets through.
std::uint64_t MultiSearch::acceptedKeys(const BucketHalves& halves) {
  std::uint64_t keys = 1;
  for (std::size_t k = 0; k < 3; ++k)
    keys *= static_cast<std::uint64_t>(std::popcount(halves.low[k])) *
            static_cast<std::uint64_t>(std::popcount(halves.high[k]));
  return keys;
}

// Puts a key where it lets the fewest further runs through: with an equal
// key, else in an empty bucket, else where it widens a bucket least.
std::size_t MultiSearch::chooseBucket(std::string_view key, const std::array<BucketHalves, kBuckets>& halves) {
  std::size_t best = 0;
  std::uint64_t bestGrowth = UINT64_MAX;
  for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
    const std::uint64_t growth = acceptedKeys(withKey(halves[bucket], key)) - acceptedKeys(halves[bucket]);
    if (growth < bestGrowth) {
      best = bucket;
      bestGrowth = growth;
    }
  }
  return best;
}

std::uint8_t MultiSearch::bucketsAt(const char* position) const {
  std::uint8_t buckets = 0xFF;
  for (std::size_t k = 0; k < 3; ++k) {
    const auto byte = static_cast<std::uint8_t>(position[k]);
    buckets = static_cast<std::uint8_t>(buckets & low_[16 * k + (byte & 15u)] & high_[16 * k + (byte >> 4u)]);
  }
  return buckets;
}

int MultiSearch::lowestAt(const char* position, const char* begin, const char* end, std::uint8_t buckets) const {
  int lowest = -1;
  const std::uint32_t key = keyAt(position);
  for (unsigned bits = buckets; bits != 0; bits &= bits - 1) {
    for (const Text& text : bucketTexts_[static_cast<std::size_t>(std::countr_zero(bits))]) {
      const int index = text.index;
      if (lowest >= 0 && index > lowest) break;  // a bucket lists its texts in index order
      if (text.key != key || static_cast<std::size_t>(position - begin) < text.keyOffset) continue;
      const char* start = position - text.keyOffset;
      if (static_cast<std::size_t>(end - start) >= text.bytes.size() &&
          sameBytes(start, text.bytes.data(), text.bytes.size()))
        lowest = index;
    }
  }
  return lowest;
}

// Calls visit(position, index) in position order for each position in
// [from, end) where the key of a text stands that lies whole inside
// [begin, end) (index: the lowest such text) and for each byte of Stops
// (index: kLoneCrOrNul or kLineFeed), until visit returns true.  Returns
// whether it did.  A text holds no line feed, so it lies in the line of its
// key.
template <unsigned Stops, typename Visit>
bool MultiSearch::scan(const char* begin, const char* from, const char* end, Visit&& visit) const {
  // Looks at a position that passed the screen with the buckets given.
  const auto visitPosition = [&](const char* at, std::uint8_t buckets) {
    if ((Stops & kStopLoneCr) != 0 && *at == '\r' && (at + 1 == end || at[1] != '\n')) return visit(at, kLoneCrOrNul);
    if ((Stops & kStopNul) != 0 && *at == '\0') return visit(at, kLoneCrOrNul);
    if ((Stops & kStopLineFeed) != 0 && *at == '\n') return visit(at, kLineFeed);
    if (buckets == 0 || end - at < static_cast<std::ptrdiff_t>(kMinLength)) return false;
    const int index = lowestAt(at, begin, end, buckets);
    return index >= 0 && visit(at, index);
  };
  const char* p = from;
#if VELTO_AVX2_PATH
  if (avx2_) {
    std::uint8_t buckets[32];
    // Visits what a block let through, its offsets counted from `scanned`,
    // which stands for the text's byte at `real`; count offsets are text.
    const auto visitBlock = [&](const Block& block, const char* scanned, const char* real, std::size_t count) {
      for (std::uint32_t bits = block.bits; bits != 0; bits &= bits - 1) {
        const int position = std::countr_zero(bits);
        const auto offset = static_cast<std::size_t>(block.start - scanned) + static_cast<std::size_t>(position);
        if (offset < count && visitPosition(real + offset, buckets[position])) return true;
      }
      return false;
    };
    while (end - p >= 34) {
      const Block block = nextBlockAvx2<Stops>(low_.data(), high_.data(), p, end - 34, buckets);
      if (block.bits == 0) {
        p = block.start;
        break;
      }
      if (visitBlock(block, p, p, static_cast<std::size_t>(end - p))) return true;
      p = block.start + 32;
    }
    // The last positions are screened in a zero-padded copy, and looked at
    // where they stand.
    const auto left = static_cast<std::size_t>(end - p);
    if (left == 0) return false;  // (an empty text may have no bytes at all)
    char padded[33 + 34] = {};
    std::memcpy(padded, p, left);
    for (const char* q = padded; q < padded + left; q += 32) {
      if (visitBlock(nextBlockAvx2<Stops>(low_.data(), high_.data(), q, q, buckets), padded, p, left)) return true;
    }
    return false;
  }
#endif
  for (; p < end; ++p)
    if (visitPosition(p, end - p >= static_cast<std::ptrdiff_t>(kMinLength) ? bucketsAt(p) : 0)) return true;
  return false;
}

int MultiSearch::lowestMatch(std::string_view text) const {
  int lowest = -1;
  scan<0>(text.data(), text.data(), text.data() + text.size(), [&lowest](const char*, int index) {
    if (lowest < 0 || index < lowest) lowest = index;
    return lowest == 0;  // nothing can come before the first text
  });
  return lowest;
}

LineFilter::Found MultiSearch::firstLine(const char* begin, const char* end) const {
  LineFilter::Found hit{end, nullptr, -1};
  scan<kStopLoneCr | kStopNul>(begin, begin, end, [&hit](const char* at, int index) {
    hit = {at, nullptr, index};
    return true;
  });
  if (hit.mark < 0) return {hit.at, nullptr, -1};  // no line, or one that is not plain
  // The rest of the line, up to its line feed: the texts in it, unless a NUL
  // or lone CR turns up first.
  const char* lineFeed = nullptr;
  scan<kStopLoneCr | kStopNul | kStopLineFeed>(begin, hit.at + 1, end, [&](const char* at, int index) {
    if (index >= 0) {
      hit.mark = std::min(hit.mark, index);
      return false;
    }
    if (index == kLineFeed) lineFeed = at;
    return true;
  });
  if (lineFeed == nullptr) return {hit.at, nullptr, -1};
  hit.textEnd = lineFeed[-1] == '\r' ? lineFeed - 1 : lineFeed;
  return hit;
}
