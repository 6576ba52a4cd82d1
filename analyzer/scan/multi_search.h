// Searching a text for many short texts at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file/line_reader.h"
#include "common/screen/screen.h"

// Finds which of up to kMaxTexts texts occur in a text, in one pass over it.
// Each text is known by three bytes of it, the run least likely to be common
// in a log (its key), or by all of it when it is shorter (the screen then
// lets any byte through where the rest of a key would stand).  The keys are
// spread over the screen's 8 buckets so that each bucket lets as few other
// runs through as it can, the short ones first, since they widen a bucket
// most.  Every position of the text searched is screened (common/screen/screen.h),
// and only the texts of the buckets that let a position through are
// compared there whole.  An empty text occurs in every text, even an empty
// one: no text after it can be the lowest, so none of them is sought.
class MultiSearch {
 public:
  static constexpr std::size_t kMaxTexts = 32;

  // A search for the texts, which it copies; nullopt when there are more than
  // kMaxTexts.
  static std::optional<MultiSearch> make(const std::vector<std::string_view>& texts,
                                         ScreenEngine engine = fastestScreenEngine());

  // The lowest index of a text that occurs in text, or -1.
  int lowestMatch(std::string_view text) const;

  // The first line of [begin, end) (lines end at a line feed) that holds a
  // text or a CR not followed by a line feed (a lone CR, which reading drops,
  // joining what stands around it): `at` is in that line, or end when there
  // is none.  A NUL alone does not make a line one to read: it only cuts
  // texts off.  When the line is plain (see PlainLine, common/screen/screen.h),
  // `at` is its start, `textEnd` where its text ends and `mark` the lowest
  // index of a text in it.  The texts must hold no CR, line feed or NUL.
  LineFilter::Found firstLine(const char* begin, const char* end) const;

 private:
  static constexpr std::size_t kBuckets = 8;

  // Six words, so that a bucket's texts lie close together.  A text is
  // shorter than a line, and all of them fit in 32 bits.
  struct Text {
    int index;                // among the texts given
    std::uint32_t key;        // its key's bytes (three, or all of a shorter text), the first lowest
    std::uint32_t keyMask;    // the bits of three bytes that its key's bytes take
    std::uint32_t keyOffset;  // where its key stands
    std::uint32_t start;      // its bytes in texts_
    std::uint32_t length;
  };
  // Where a bucket's texts stand in bucketTexts_.
  struct Range {
    std::uint8_t begin;
    std::uint8_t end;
  };

  MultiSearch(const std::vector<std::string_view>& texts, ScreenEngine engine);

  int lowestAt(const char* position, const char* begin, const char* end, std::uint8_t buckets) const;
  // firstLine() when an empty text is sought: every line holds it.
  LineFilter::Found firstOfEveryLine(const char* begin, const char* end) const;
  // firstLine() when none is.
  LineFilter::Found firstLineHolding(const char* begin, const char* end) const;
  template <bool StopsAtLoneCr, typename Visitor>
  void scan(const char* begin, const char* end, Visitor& visitor) const;

  std::string texts_;              // all the texts, one after another
  std::vector<Text> bucketTexts_;  // bucket by bucket, each in index order
  std::array<Range, kBuckets> buckets_{};
  ScreenTables tables_;
  ScreenEngine engine_;
  int everyLine_ = -1;  // the index of the first empty text, or -1
};
