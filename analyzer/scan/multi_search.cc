#include "analyzer/scan/multi_search.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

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

// The three bytes at position, as one number, the first lowest; fewer when
// end comes first, the missing ones zero (no key holds a NUL).
std::uint32_t keyAt(const char* position, const char* end) {
  const auto byte = [position](std::ptrdiff_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(position[k])); };
  if (end - position >= 3) return byte(0) | byte(1) << 8 | byte(2) << 16;
  return end - position == 2 ? byte(0) | byte(1) << 8 : byte(0);
}

// The bits of a key of `length` bytes, of three at most.
std::uint32_t keyMaskOf(std::size_t length) {
  return length >= 3 ? 0xFFFFFFu : (1u << (8 * length)) - 1;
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
std::size_t keyOffset(std::string_view text) {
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

// Which halves each of the three bytes of a bucket's keys has: bit n of
// low[k] (high[k]) is set when some key has low (high) half n at byte k.
struct BucketHalves {
  std::array<std::uint16_t, 3> low;
  std::array<std::uint16_t, 3> high;
};

// A key shorter than three bytes lets every half through where it has no
// byte.
BucketHalves withKey(BucketHalves halves, std::string_view key) {
  for (std::size_t k = 0; k < 3; ++k) {
    if (k >= key.size()) {
      halves.low[k] = halves.high[k] = 0xFFFF;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(key[k]);
    halves.low[k] = static_cast<std::uint16_t>(halves.low[k] | 1u << (byte & 15u));
    halves.high[k] = static_cast<std::uint16_t>(halves.high[k] | 1u << (byte >> 4u));
  }
  return halves;
}

// The number of three-byte runs that a bucket lets through.
std::uint64_t acceptedKeys(const BucketHalves& halves) {
  std::uint64_t keys = 1;
  for (std::size_t k = 0; k < 3; ++k)
    keys *= static_cast<std::uint64_t>(std::popcount(halves.low[k])) *
            static_cast<std::uint64_t>(std::popcount(halves.high[k]));
  return keys;
}

// Puts a key where it lets the fewest further runs through: with an equal
// key, else in an empty bucket, else where it widens a bucket least.  Each
// bucket's halves come with the number of runs they let through.
template <std::size_t Buckets>
std::size_t chooseBucket(std::string_view key, const std::array<BucketHalves, Buckets>& halves,
                         const std::array<std::uint64_t, Buckets>& accepted) {
  std::size_t best = 0;
  std::uint64_t bestGrowth = UINT64_MAX;
  for (std::size_t bucket = 0; bucket < Buckets; ++bucket) {
    const std::uint64_t growth = acceptedKeys(withKey(halves[bucket], key)) - accepted[bucket];
    if (growth < bestGrowth) {
      best = bucket;
      bestGrowth = growth;
    }
  }
  return best;
}

}  // namespace

std::optional<MultiSearch> MultiSearch::make(const std::vector<std::string_view>& texts, ScreenEngine engine) {
  if (texts.size() > kMaxTexts) return std::nullopt;
  return MultiSearch(texts, engine);
}

MultiSearch::MultiSearch(const std::vector<std::string_view>& allTexts, ScreenEngine engine) : engine_(engine) {
  // The texts up to the first empty one; that one is in every line.
  const auto empty = std::find_if(allTexts.begin(), allTexts.end(), [](std::string_view t) { return t.empty(); });
  if (empty != allTexts.end()) everyLine_ = static_cast<int>(empty - allTexts.begin());
  const std::vector<std::string_view> texts(allTexts.begin(), empty);
  // Short keys find their buckets first: each lets most through.
  std::vector<std::size_t> order(texts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&texts](std::size_t a, std::size_t b) {
    return std::min<std::size_t>(texts[a].size(), 3) < std::min<std::size_t>(texts[b].size(), 3);
  });
  std::array<BucketHalves, kBuckets> halves{};
  std::array<std::uint64_t, kBuckets> accepted{};
  std::array<std::size_t, kMaxTexts> bucketOf{};
  std::array<std::size_t, kMaxTexts> keyOffsetOf{};
  std::size_t bytes = 0;
  for (const std::size_t i : order) {
    const std::size_t offset = keyOffsetOf[i] = keyOffset(texts[i]);
    const std::string_view key = texts[i].substr(offset, 3);
    const std::size_t bucket = bucketOf[i] = chooseBucket(key, halves, accepted);
    bytes += texts[i].size();
    halves[bucket] = withKey(halves[bucket], key);
    accepted[bucket] = acceptedKeys(halves[bucket]);
    tables_.letThrough(key, bucket);
  }
  // The texts side by side, bucket by bucket, so that a bucket's are
  // compared one after another in memory.
  bucketTexts_.reserve(texts.size());
  texts_.reserve(bytes);
  for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
    buckets_[bucket].begin = static_cast<std::uint8_t>(bucketTexts_.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (bucketOf[i] != bucket) continue;
      const std::size_t offset = keyOffsetOf[i];
      const char* const key = texts[i].data() + offset;
      const std::size_t keyLength = std::min<std::size_t>(texts[i].size(), 3);
      bucketTexts_.push_back({static_cast<int>(i), keyAt(key, key + keyLength), keyMaskOf(keyLength),
                              static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(texts_.size()),
                              static_cast<std::uint32_t>(texts[i].size())});
      texts_ += texts[i];
    }
    buckets_[bucket].end = static_cast<std::uint8_t>(bucketTexts_.size());
  }
}

int MultiSearch::lowestAt(const char* position, const char* begin, const char* end, std::uint8_t buckets) const {
  int lowest = -1;
  const std::uint32_t key = keyAt(position, end);
  for (unsigned bits = buckets; bits != 0; bits &= bits - 1) {
    const Range range = buckets_[static_cast<std::size_t>(std::countr_zero(bits))];
    for (std::size_t t = range.begin; t < range.end; ++t) {
      const Text& text = bucketTexts_[t];
      const int index = text.index;
      if (lowest >= 0 && index > lowest) break;  // a bucket lists its texts in index order
      if ((key & text.keyMask) != text.key || static_cast<std::size_t>(position - begin) < text.keyOffset) continue;
      const char* start = position - text.keyOffset;
      if (static_cast<std::size_t>(end - start) >= text.length &&
          sameBytes(start, texts_.data() + text.start, text.length))
        lowest = index;
    }
  }
  return lowest;
}

// Calls visitor.visit(position, index) in position order for each position
// before visitor.until where the key of a text stands that lies whole inside
// [begin, end) (index: the lowest such text) and, when StopsAtLoneCr, for
// each CR there that a line feed does not follow (index: -1).  The visitor
// may move until, to the position it still wants to be called before.  A
// text holds no line feed, so it lies in the line of its key.
template <bool StopsAtLoneCr, typename Visitor>
void MultiSearch::scan(const char* begin, const char* end, Visitor& visitor) const {
  // Looks at a position that passed the screen with the buckets given.
  const auto visitPosition = [&](const char* at, std::uint8_t buckets) {
    if (StopsAtLoneCr && *at == '\r' && (at + 1 == end || at[1] != '\n')) {
      visitor.visit(at, -1);
    } else if (buckets != 0) {
      const int index = lowestAt(at, begin, end, buckets);
      if (index >= 0) visitor.visit(at, index);
    }
  };
  std::uint8_t buckets[32];
  // Visits what a block let through, its offsets counted from `scanned`,
  // which stands for the text's byte at `real`; offsets are compared before
  // they become positions, since a padded block reaches past end.
  const auto visitBlock = [&](const ScreenedBlock& block, const char* scanned, const char* real) {
    const auto first = static_cast<std::size_t>(block.start - scanned);
    for (std::uint32_t bits = block.bits; bits != 0; bits &= bits - 1) {
      const int position = std::countr_zero(bits);
      const std::size_t offset = first + static_cast<std::size_t>(position);
      if (offset >= static_cast<std::size_t>(visitor.until - real)) return;
      visitPosition(real + offset, buckets[position]);
    }
  };
  const char* p = begin;
  while (end - p >= 34 && p < visitor.until) {
    const char* const last = std::min(end - 34, visitor.until - 1);
    const ScreenedBlock block = screenBlocks<StopsAtLoneCr>(engine_, tables_, p, last, buckets);
    p = block.start;
    if (block.bits == 0) break;
    visitBlock(block, p, p);
    p += 32;
  }
  // The last positions are screened in a zero-padded copy, and looked at
  // where they stand.
  if (p >= visitor.until || p == end) return;  // (an empty text may have no bytes at all)
  const auto left = static_cast<std::size_t>(end - p);
  char padded[33 + 34] = {};
  std::memcpy(padded, p, left);
  for (std::size_t q = 0; q < left && q < static_cast<std::size_t>(visitor.until - p); q += 32)
    visitBlock(screenBlocks<StopsAtLoneCr>(engine_, tables_, padded + q, padded + q, buckets), padded, p);
}

namespace {

// What lowestMatch() looks for: the lowest text of all.
struct LowestText {
  const char* until;  // the scan's end: nothing can come before the first text
  int lowest = -1;

  void visit(const char* at, int index) {
    if (lowest < 0 || index < lowest) lowest = index;
    if (lowest == 0) until = at;
  }
};

// What firstLine() looks for.  The first text or lone CR met ends the look,
// unless it is a text that is not the first of all, in a plain line (see
// PlainLine): then the rest of that line is looked at in the same pass, the
// block already screened included, for a text of lower index, and what the
// pass meets there is texts only.
struct FirstLine {
  FirstLine(ScreenEngine screen, const char* rangeBegin, const char* rangeEnd)
      : engine(screen), begin(rangeBegin), end(rangeEnd), until(rangeEnd), found{rangeEnd, nullptr, -1} {}

  void visit(const char* at, int index) {
    if (found.textEnd != nullptr) {  // the rest of a plain line
      found.mark = std::min(found.mark, index);
      if (found.mark == 0) until = at;
      return;
    }
    found = {at, nullptr, -1};
    until = at;
    if (index < 0) return;  // a lone CR: the line is read in full
    const PlainLine line = plainLineAround(engine, begin, at, end);
    if (line.start == nullptr) return;
    found = {line.start, line.textEnd(), index};
    if (index != 0) until = found.textEnd;
  }

  const ScreenEngine engine;
  const char* const begin;
  const char* const end;
  const char* until;  // the scan's end
  LineFilter::Found found;
};

}  // namespace

int MultiSearch::lowestMatch(std::string_view text) const {
  LowestText lowest{text.data() + text.size()};
  scan<false>(text.data(), text.data() + text.size(), lowest);
  return lowest.lowest >= 0 ? lowest.lowest : everyLine_;
}

// The first line is the one, whatever it holds.
LineFilter::Found MultiSearch::firstOfEveryLine(const char* begin, const char* end) const {
  if (begin == end) return {end, nullptr, -1};
  const PlainLine line = plainLineAround(engine_, begin, begin, end);
  if (line.start == nullptr) return {begin, nullptr, -1};
  const char* const textEnd = line.textEnd();
  return {begin, textEnd, lowestMatch({begin, static_cast<std::size_t>(textEnd - begin)})};
}

LineFilter::Found MultiSearch::firstLine(const char* begin, const char* end) const {
  if (everyLine_ >= 0) return firstOfEveryLine(begin, end);
  return firstLineHolding(begin, end);
}

LineFilter::Found MultiSearch::firstLineHolding(const char* begin, const char* end) const {
  FirstLine first(engine_, begin, end);
  scan<true>(begin, end, first);
  return first.found;
}
