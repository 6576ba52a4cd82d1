// Reads placed for their offsets in the file: every read the line reader
// and the period's cut make of a log lands at an address that agrees with
// the offset of its first byte, whatever the lines' lengths and blocks.
#include "common/file/read_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "analyzer/scan/period.h"
#include "common/file/line_reader.h"
#include "tests/numbered_lines.h"

namespace {

struct Placements {
  int reads = 0;
  int misplaced = 0;
};

// A file that counts the reads whose buffer is not placed for their offset.
class PlacementSpy final : public ReadableFile {
 public:
  PlacementSpy(std::string bytes, Placements& placements) : bytes_(std::move(bytes)), placements_(placements) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    ++placements_.reads;
    if (reinterpret_cast<std::uintptr_t>(buffer) % ReadBuffer::kReadAlignment != at_ % ReadBuffer::kReadAlignment)
      ++placements_.misplaced;
    const std::size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  bool rewind() override {
    at_ = 0;
    return true;
  }

 private:
  const std::string bytes_;
  std::size_t at_ = 0;
  Placements& placements_;
};

void readThrough(LineReader& reader) {
  while (!reader.exhausted()) reader.readLine();
}

TEST(ReadBuffer, StartsWhereTheFileOffsetSays) {
  const ReadBuffer buffer(100);
  for (const std::uint64_t offset : {0u, 1u, 63u, 64u, 1000001u}) {
    const char* const start = buffer.startFor(offset);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(start) % ReadBuffer::kReadAlignment,
              offset % ReadBuffer::kReadAlignment);
    EXPECT_LE(start - buffer.startFor(0), static_cast<std::ptrdiff_t>(ReadBuffer::kReadAlignment));
  }
}

TEST(ReadBuffer, TheReaderPlacesEveryReadOfALog) {
  const std::string log = numberedLines(200000);
  for (const std::size_t bufferSize : {std::size_t{2000}, std::size_t{4099}, std::size_t{65536}}) {
    Placements placements;
    LineReader reader(1000, LineReader::LongLine::skipRest, bufferSize, {}, 777);
    ASSERT_TRUE(reader.open(std::make_unique<PlacementSpy>(log, placements)));
    readThrough(reader);
    reader.rewind();  // the file's first byte again
    readThrough(reader);
    EXPECT_GT(placements.reads, 6);
    EXPECT_EQ(placements.misplaced, 0) << bufferSize;
  }
}

TEST(ReadBuffer, TheCutPlacesEveryReadOfALog) {
  const std::string log = numberedLines(20000);
  for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4093}}) {
    Placements placements;
    LineReader reader(1000, LineReader::LongLine::skipRest, 2000);
    ASSERT_TRUE(reader.open(cutToPeriod(std::make_unique<PlacementSpy>(log, placements), Period{}, block)));
    readThrough(reader);
    EXPECT_GT(placements.reads, 4);
    EXPECT_EQ(placements.misplaced, 0) << block;
  }
}

}  // namespace
