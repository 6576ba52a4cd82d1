// The processor-specific loops of the scan, each with a portable twin that
// gives the same results: the reader's look for CR and NUL, and the block
// screen of the multi-text search.
//
// The block screen is nibble-table screening of the kind known as Teddy
// (from Intel's Hyperscan): up to 8 buckets of texts, each text known by
// three of its bytes (its key).  For each of the three byte positions of a
// key, two tables of 16 entries give, for a byte's low and its high half,
// the buckets that some key of which has that half there; the buckets that
// may have a key at a position are the AND of the six entries its three
// bytes pick.  With AVX2 a table lookup is one shuffle for 32 positions.
//
// The fast versions are built only with GCC or Clang on x86-64; elsewhere
// the portable ones are all there is.
#pragma once

#include <array>
#include <cstdint>

// Bytes a block screen stops at besides the keys, as bits of its Stops.
inline constexpr unsigned kStopLoneCr = 1;  // a CR not followed by a line feed
inline constexpr unsigned kStopNul = 2;
inline constexpr unsigned kStopLineFeed = 4;

// For each of the three bytes of a key, 16 entries by its low (high) half:
// the buckets, one bit each, whose keys have that half there.
struct ScreenTables {
  std::array<std::uint8_t, 3 * 16> low{};
  std::array<std::uint8_t, 3 * 16> high{};
};

// 32 positions from `start`, one bit each (bit 0 for start): a position
// whose three bytes may be a key, or that holds a byte of the Stops.
struct ScreenedBlock {
  const char* start;
  std::uint32_t bits;
};

enum class ScreenEngine { avx2, portable };

// AVX2 where the processor has it and the build supports it, else portable.
ScreenEngine fastestScreenEngine();

// The first block, of those starting at p and every 32 bytes after it up to
// last, in which some position passes; its buckets a position are stored in
// buckets[0..31].  {the first start past last, 0} when none does.  Reads up
// to 34 bytes from each block's start.  Stops is 0, kStopLoneCr | kStopNul,
// or all three.
template <unsigned Stops>
ScreenedBlock screenBlocks(ScreenEngine engine, const ScreenTables& tables, const char* p, const char* last,
                           std::uint8_t* buckets);

// Whether [begin, end) holds a CR or a NUL: SSE2 on x86-64, else portable.
bool holdsCrOrNul(const char* begin, const char* end);
bool holdsCrOrNulPortable(const char* begin, const char* end);
