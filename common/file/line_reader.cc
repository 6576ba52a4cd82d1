#include "common/file/line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/screen/screen.h"

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = '\x1A';

// Removes every CR from [begin, end) in place; returns the new end.
char* dropCarriageReturns(char* begin, char* end) {
  char* cr = static_cast<char*>(std::memchr(begin, kCarriageReturn, static_cast<std::size_t>(end - begin)));
  if (cr == nullptr) return end;
  return std::remove(cr, end, kCarriageReturn);
}

// The text a NUL-terminated buffer holding [begin, end) would show.
std::string_view asCText(const char* begin, std::size_t length) {
  const void* nul = std::memchr(begin, '\0', length);
  if (nul != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(nul) - begin);
  return {begin, length};
}

// The last c in [begin, end), or nullptr.
const char* lastOf(char c, const char* begin, const char* end) {
#if defined(__GLIBC__)
  return static_cast<const char*>(memrchr(begin, c, static_cast<std::size_t>(end - begin)));
#else
  while (end > begin)
    if (*--end == c) return end;
  return nullptr;
#endif
}

}  // namespace

LineReader::LineReader(std::size_t limit, LongLine rule, std::size_t bufferSize,
                       std::function<void()> beforeRead, std::size_t firstBufferSize)
    : maxLength_(limit - 1),
      rule_(rule),
      beforeRead_(std::move(beforeRead)),
      fullCapacity_(std::max(bufferSize, 2 * limit)),
      bufferCapacity_(std::min(fullCapacity_, std::max(firstBufferSize, 2 * limit))),
      storage_(bufferCapacity_),
      buffer_(storage_.startFor(0)) {}

bool LineReader::open(std::unique_ptr<ReadableFile> file) {
  file_ = std::move(file);
  bytesRead_ = fileOffset_ = 0;
  buffer_ = storage_.startFor(0);
  pos_ = visible_ = end_ = wholeEnd_ = 0;
  atEnd_ = failed_ = fileAtEnd_ = readError_ = false;
  if (file_ == nullptr) return false;
  return fill();
}

void LineReader::rewind() {
  pos_ = visible_ = end_ = wholeEnd_ = 0;
  fileOffset_ = 0;
  buffer_ = storage_.startFor(0);
  atEnd_ = failed_ = fileAtEnd_ = false;
  // A stream that cannot go back cannot give what was asked of it.
  if (file_ == nullptr || !file_->rewind()) readError_ = true;
}

std::string_view LineReader::readLine() {
  if (atEnd_ || failed_ || readError_) return {};
  for (;;) {
    char* const base = buffer_;
    char* const begin = base + pos_;
    char* const lineFeed = static_cast<char*>(std::memchr(begin, '\n', visible_ - pos_));
    if (lineFeed != nullptr) {
      pos_ = static_cast<std::size_t>(lineFeed - base) + 1;
      return finishLine(begin, lineFeed);
    }
    if (fileAtEnd_) {
      // The last line, without a line feed; nothing but CRs is no line at all.
      char* const end = dropCarriageReturns(begin, base + visible_);
      pos_ = visible_;
      if (end == begin) {
        atEnd_ = true;
        return {};
      }
      return finishLine(begin, end);
    }
    // No line feed yet: move the partial line to the front and read on.
    squeezePending();
    if (end_ == bufferCapacity_) return takeLongLine();
    if (!fill()) return {};
  }
}

LineReader::FilteredLine LineReader::readInterestingLine(LineFilter& filter) {
  while (!atEnd_ && !failed_ && !readError_) {
    char* const base = buffer_;
    const char* const begin = base + pos_;
    if (wholeEnd_ <= pos_) {
      const char* const lastLineFeed = lastOf('\n', begin, base + visible_);
      if (lastLineFeed == nullptr) break;  // no whole line held: read the next one in full
      wholeEnd_ = static_cast<std::size_t>(lastLineFeed + 1 - base);
      filter.wholeLinesHeld(begin, lastLineFeed + 1);
    }
    const char* const wholeEnd = base + wholeEnd_;
    const LineFilter::Found found = filter.firstInteresting(begin, wholeEnd);
    if (found.at != wholeEnd) {
      if (found.textEnd == nullptr) {  // a line to take apart: read it in full
        const char* const lineFeed = lastOf('\n', begin, found.at);
        pos_ = static_cast<std::size_t>((lineFeed != nullptr ? lineFeed + 1 : begin) - base);
        break;
      }
      // A line whose text the filter knows need not be taken apart again.
      const auto length = static_cast<std::size_t>(found.textEnd - found.at);
      pos_ = static_cast<std::size_t>(found.at - base);
      if (length >= maxLength_) break;
      pos_ += length + (*found.textEnd == '\n' ? 1 : 2);
      return {{found.at, length}, found.mark};
    }
    pos_ = static_cast<std::size_t>(wholeEnd - base);
    if (fileAtEnd_) break;
    squeezePending();
    if (end_ == bufferCapacity_) break;  // a line as long as the buffer: read it in full
    if (!fill()) return {};
  }
  return {readLine(), std::nullopt};
}

std::string_view LineReader::finishLine(char* begin, char* end) {
  if (end > begin && end[-1] == kCarriageReturn) --end;
  // Most lines hold neither a CR nor a NUL: one look tells.
  const bool plain = !holdsCrOrNul(begin, end);
  if (!plain) end = dropCarriageReturns(begin, end);
  auto length = static_cast<std::size_t>(end - begin);
  if (length >= maxLength_) {
    length = maxLength_;
    if (rule_ == LongLine::fail) failed_ = true;
  }
  return plain ? std::string_view(begin, length) : asCText(begin, length);
}

// Makes room for the next read: moves the unread bytes to the front of the
// buffer, placed for their offset in the file, which grows to its full size
// the first time (the file is larger than the first read).
void LineReader::squeezePending() {
  wholeEnd_ = 0;
  const std::size_t pending = end_ - pos_;
  const std::uint64_t pendingOffset = fileOffset_ - pending;
  const char* const from = buffer_ + pos_;
  if (bufferCapacity_ < fullCapacity_) {
    ReadBuffer grown(fullCapacity_);
    buffer_ = grown.startFor(pendingOffset);
    std::memcpy(buffer_, from, pending);
    storage_ = std::move(grown);
    bufferCapacity_ = fullCapacity_;
  } else {
    buffer_ = storage_.startFor(pendingOffset);
    std::memmove(buffer_, from, pending);
  }
  visible_ -= pos_;
  end_ -= pos_;
  pos_ = 0;
}

// The pending partial line fills the whole buffer without a line feed: its
// text is taken as it comes, CRs dropped, until the line ends or reaches the
// limit, and then the rule applies.
std::string_view LineReader::takeLongLine() {
  longLine_.clear();
  for (;;) {
    char* const base = buffer_;
    const char* const begin = base + pos_;
    const auto* const lineFeed = static_cast<const char*>(std::memchr(begin, '\n', visible_ - pos_));
    const char* const partEnd = lineFeed != nullptr ? lineFeed : base + visible_;
    for (const char* c = begin; c < partEnd && longLine_.size() < maxLength_; ++c)
      if (*c != kCarriageReturn) longLine_ += *c;
    if (longLine_.size() >= maxLength_) {
      if (rule_ == LongLine::fail) {
        failed_ = true;
      } else if (lineFeed != nullptr) {
        pos_ = static_cast<std::size_t>(lineFeed - base) + 1;
      } else {
        skipThroughLineFeed();
      }
      break;
    }
    if (lineFeed != nullptr) {  // the line ended short of the limit
      pos_ = static_cast<std::size_t>(lineFeed - base) + 1;
      break;
    }
    pos_ = visible_;
    if (fileAtEnd_) {
      if (longLine_.empty()) {  // nothing but CRs is no line at all
        atEnd_ = true;
        return {};
      }
      break;
    }
    squeezePending();
    if (!fill()) return {};
  }
  return asCText(longLine_.data(), longLine_.size());
}

// Skips the rest of a line, through the line feed that ends it.
void LineReader::skipThroughLineFeed() {
  for (;;) {
    pos_ = visible_;
    if (fileAtEnd_) return;
    squeezePending();
    if (!fill()) return;
    char* const base = buffer_;
    char* const lineFeed = static_cast<char*>(std::memchr(base + pos_, '\n', visible_ - pos_));
    if (lineFeed != nullptr) {
      pos_ = static_cast<std::size_t>(lineFeed - base) + 1;
      return;
    }
  }
}

// Reads the next block behind the bytes held.  False on a read error.
bool LineReader::fill() {
  if (beforeRead_) beforeRead_();
  const std::size_t room = bufferCapacity_ - end_;
  const std::optional<std::size_t> got = file_->read(buffer_ + end_, room);
  if (!got) {
    readError_ = true;
    return false;
  }
  end_ += *got;
  bytesRead_ += *got;
  fileOffset_ += *got;
  if (*got < room) fileAtEnd_ = true;
  visible_ = end_;
  holdBackCtrlZ();
  return true;
}

// A Ctrl-Z that ends the bytes held is held back from the text until it is
// known whether the file ends with it.
void LineReader::holdBackCtrlZ() {
  if (visible_ > pos_ && buffer_[visible_ - 1] == kCtrlZ) --visible_;
}
