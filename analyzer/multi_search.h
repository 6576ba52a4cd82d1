// Searching a text for many short texts at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_reader.h"
#include "common/screen.h"

// Finds which of up to kMaxTexts texts, each of at least kMinLength bytes,
// occur in a text, in one pass over it.  Each text is known by three bytes
// of it, the run least likely to be common in a log (its key); the keys are
// spread over the screen's 8 buckets so that each bucket lets as few other
// runs through as it can.  Every position of the text searched is screened
// (common/screen.h), and only the texts of the buckets that let a position
// through are compared there whole.
class MultiSearch {
 public:
  static constexpr std::size_t kMaxTexts = 32;
  static constexpr std::size_t kMinLength = 3;

  // A search for the texts, which it copies; nullopt when there are more than
  // kMaxTexts or one is shorter than kMinLength.
  static std::optional<MultiSearch> make(const std::vector<std::string_view>& texts,
                                         ScreenEngine engine = fastestScreenEngine());

  // The lowest index of a text that occurs in text, or -1.
  int lowestMatch(std::string_view text) const;

  // The first line of [begin, end) (lines end at a line feed) that holds a
  // text or a CR not followed by a line feed (a lone CR, which reading drops,
  // joining what stands around it): `at` is in that line, or end when there
  // is none.  A NUL alone does not make a line one to read: it only cuts
  // texts off.  When the line holds no NUL and no CR but one just before its
  // line feed, `at` is its start, `textEnd` where its text ends as it stands
  // (that CR, else the line feed) and `mark` the lowest index of a text in
  // it.  The texts must hold no CR, line feed or NUL.
  LineFilter::Found firstLine(const char* begin, const char* end) const;

 private:
  static constexpr std::size_t kBuckets = 8;

  struct Text {
    int index;               // among the texts given
    std::uint32_t key;       // its key's three bytes, the first lowest
    std::size_t keyOffset;   // where its key stands
    std::size_t start;       // its bytes in texts_
    std::size_t length;
  };
  // Where a bucket's texts stand in bucketTexts_.
  struct Range {
    std::uint8_t begin;
    std::uint8_t end;
  };

  MultiSearch(const std::vector<std::string_view>& texts, ScreenEngine engine);

  int lowestAt(const char* position, const char* begin, const char* end, std::uint8_t buckets) const;
  template <bool StopsAtLoneCr, typename Visit>
  void scan(const char* begin, const char* from, const char* end, Visit&& visit) const;

  std::string texts_;              // all the texts, one after another
  std::vector<Text> bucketTexts_;  // bucket by bucket, each in index order
  std::array<Range, kBuckets> buckets_{};
  ScreenTables tables_;
  ScreenEngine engine_;
};
