/*
 * Serves reads from the bytes kept in memory first, then from the source, whose new bytes join the
 * kept ones; going back only resets a position, so the source is read once, front to back.
 */
#include "common/file/rewindable.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class KeptReads final : public ReadableFile {
 public:
  explicit KeptReads(std::unique_ptr<ReadableFile> source) : source_(std::move(source)) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    // With 10 bytes kept and at_ 8, a read of 5 copies 2 here and leaves 3 to the source.
    std::size_t got = std::min(size, kept_.size() - at_);
    std::memcpy(buffer, kept_.data() + at_, got);
    at_ += got;
    if (got < size && !sourceEnded_) {
      const std::optional<std::size_t> more = source_->read(buffer + got, size - got);
      if (!more) return std::nullopt;
      // A short read counts as the end: the source is not asked again.
      sourceEnded_ = *more < size - got;
      kept_.append(buffer + got, *more);
      at_ += *more;
      got += *more;
    }
    return got;
  }

  bool rewind() override {
    at_ = 0;
    return true;
  }
  bool canRewind() const override { return true; }

 private:
  std::unique_ptr<ReadableFile> source_;
  std::string kept_;  // every byte read from the source so far
  std::size_t at_ = 0;
  bool sourceEnded_ = false;
};

}  // namespace

std::unique_ptr<ReadableFile> rewindable(std::unique_ptr<ReadableFile> file) {
  if (file == nullptr || file->canRewind()) return file;
  return std::make_unique<KeptReads>(std::move(file));
}
