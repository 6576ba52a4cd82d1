// Searching a text for many short texts at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_reader.h"

// Finds which of up to kMaxTexts texts, each of at least kMinLength bytes,
// occur in a text, in one pass over it.  Each text is known by three bytes
// of it, the run least likely to be common in a log.  Every position of the
// text searched is first screened by the low and high halves of the three
// bytes there (32 positions at a time where the processor has AVX2), and only
// the texts that may hold those three bytes at that place are compared whole.
class MultiSearch {
 public:
  static constexpr std::size_t kMaxTexts = 32;
  static constexpr std::size_t kMinLength = 3;

  // How positions are screened: the fastest way the processor offers, or
  // one at a time (the same results; for tests and other processors).
  enum class Engine { fastest, portable };

  // Every text must have at least kMinLength bytes; the search keeps copies.
  explicit MultiSearch(const std::vector<std::string_view>& texts, Engine engine = Engine::fastest);

  // The lowest index of a text that occurs in text, or -1.
  int lowestMatch(std::string_view text) const;

  // The first line of [begin, end) (lines end at a line feed) that holds a
  // text, a NUL or a CR not followed by a line feed (a lone CR, which reading
  // drops, joining what stands around it): `at` is that line's first such
  // text's screening bytes, NUL or lone CR, or end when there is none.  When
  // the line holds no NUL and no CR but one just before its line feed,
  // `textEnd` is where its text ends as it stands (that CR, else the line
  // feed) and `mark` the lowest index of a text in it.  The texts must hold
  // no CR, line feed or NUL.
  LineFilter::Found firstLine(const char* begin, const char* end) const;

 private:
  static constexpr std::size_t kBuckets = 8;
  // For each of the first three bytes, 16 entries by its low (high) half:
  // the buckets of the texts whose byte has that half.
  using NibbleTables = std::array<std::uint8_t, 3 * 16>;

  struct Text {
    int index;  // among the texts given
    std::string bytes;
    std::size_t keyOffset;  // where its three screening bytes stand
    std::uint32_t key;      // those bytes, as keyAt() reads them
  };

  // The three bytes at position, as one number.
  static std::uint32_t keyAt(const char* position) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(position[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(position[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(position[2])) << 16;
  }

  static std::size_t keyOffset(std::string_view text);
  static void markKey(std::string_view key, std::size_t bucket, NibbleTables& low, NibbleTables& high);
  // Which halves each of the three bytes of a bucket's keys has: bit n of
  // low[k] (high[k]) is set when some key has low (high) half n at byte k.
  struct BucketHalves {
    std::array<std::uint16_t, 3> low;
    std::array<std::uint16_t, 3> high;
  };
  static BucketHalves withKey(BucketHalves halves, std::string_view key);
  static std::uint64_t acceptedKeys(const BucketHalves& halves);
  static std::size_t chooseBucket(std::string_view key, const std::array<BucketHalves, kBuckets>& halves);

  // The buckets whose keys may stand at position, from its three bytes.
  std::uint8_t bucketsAt(const char* position) const;
  // The lowest index of a text of the buckets whose key stands at position
  // and which lies inside [begin, end), or -1.
  int lowestAt(const char* position, const char* begin, const char* end, std::uint8_t buckets) const;

  template <unsigned Stops, typename Visit>
  bool scan(const char* begin, const char* from, const char* end, Visit&& visit) const;

  std::array<std::vector<Text>, kBuckets> bucketTexts_;  // each in index order
  NibbleTables low_{};
  NibbleTables high_{};
  bool avx2_ = false;
};
