// The processor-specific loops of the scan, each with a portable twin that
// gives the same results: the reader's look for CR and NUL, the block
// screen of the multi-text search, and its look at the line of a hit.
//
// The block screen is nibble-table screening of the kind known as Teddy
// (from Intel's Hyperscan): up to 8 buckets of texts, each text known by
// three of its bytes (its key).  For each of the three byte positions of a
// key, two tables of 16 entries give, for a byte's low and its high half,
// the buckets that some key of which has that half there; the buckets that
// may have a key at a position are the AND of the six entries its three
// bytes pick.  With AVX2 a table lookup is one shuffle for 32 positions.
//
// The fast versions (screen_x86.cc) are built only with GCC or Clang on
// x86-64, and not in a build configured with -DVELTO_SCREEN=portable;
// elsewhere the portable ones are all there is.  screen_dispatch.cc chooses
// the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// For each of the three bytes of a key, 16 entries by its low (high) half:
// the buckets, one bit each, whose keys have that half there.
struct ScreenTables {
  std::array<std::uint8_t, 3 * 16> low{};
  std::array<std::uint8_t, 3 * 16> high{};
  bool highBytes = false;  // whether some key lets a byte of 0x80 or more through

  // Lets the bucket through where the bytes of key stand: three, or fewer,
  // any byte then standing for each one missing.
  void letThrough(std::string_view key, std::size_t bucket);
};

// 32 positions from `start`, one bit each (bit 0 for start): a position
// whose three bytes may be a key, or, when the screen stops at lone CRs,
// that holds a CR not followed by a line feed.
struct ScreenedBlock {
  const char* start;
  std::uint32_t bits;
};

enum class ScreenEngine { avx2, portable };

// AVX2 where the processor has it and the build supports it, else portable.
ScreenEngine fastestScreenEngine();

// The first block, of those starting at p and every 32 bytes after it up to
// last, in which some position passes.  For each of its 32 positions,
// buckets[i] is given the buckets that let position i through.  {the first
// start past last, 0} when no block passes.  Reads up to 34 bytes from each
// block's start.
template <bool StopsAtLoneCr>
ScreenedBlock screenBlocks(ScreenEngine engine, const ScreenTables& tables, const char* p, const char* last,
                           std::uint8_t* buckets);

// A plain line: one whose text, as the line reader reads it, is its bytes as
// they stand, from its start to its line feed or a CR just before that, so
// it need not be taken apart.  It ends with a line feed and holds no NUL and
// no CR but one just before that line feed.  This is the one definition;
// the reader's filters and the multi-text search refer to it.
struct PlainLine {
  const char* start;
  const char* lineFeed;

  // Where its text ends: at the CR just before the line feed, else there.
  const char* textEnd() const { return lineFeed > start && lineFeed[-1] == '\r' ? lineFeed - 1 : lineFeed; }
};
// The line around `at`, which stands in [begin, end), when it is plain: its
// start (just after the last line feed before at, else begin) and its line
// feed (the first at or after at, before end).  {nullptr, nullptr} when it
// is not plain.
PlainLine plainLineAround(ScreenEngine engine, const char* begin, const char* at, const char* end);
PlainLine plainLineAroundPortable(const char* begin, const char* at, const char* end);

// The line feeds of [begin, end), in order, put in feeds (room entries):
// from begin on, until end or until feeds could take no more of them.
// Where the look stopped (end when it went to the end) and how many were
// put; the next look goes on from there.  With room for 64 or more, each
// look goes some way.
struct LineFeedBatch {
  const char* lookedTo;
  std::size_t count;
};
LineFeedBatch lineFeedsIn(ScreenEngine engine, const char* begin, const char* end, const char** feeds,
                          std::size_t room);
LineFeedBatch lineFeedsInPortable(const char* begin, const char* end, const char** feeds, std::size_t room);

// Whether [begin, end) holds a CR or a NUL: SSE2 on x86-64, else portable.
bool holdsCrOrNul(const char* begin, const char* end);
bool holdsCrOrNulPortable(const char* begin, const char* end);
