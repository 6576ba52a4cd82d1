#include "common/line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/screen.h"

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kCtrlZ = '\x1A';

// Removes every CR from [begin, end) in place; returns the new end.
char* dropCarriageReturns(char* begin, char* end) {
  char* cr = static_cast<char*>(std::memchr(begin, kCarriageReturn, static_cast<std::size_t>(end - begin)));
  if (cr == nullptr) return end;
  return std::remove(cr, end, kCarriageReturn);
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

// The text a NUL-terminated buffer holding [begin, end) would show.
std::string_view asCText(const char* begin, std::size_t length) {
  const void* nul = std::memchr(begin, '\0', length);
  if (nul != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(nul) - begin);
  return {begin, length};
}

}  // namespace

LineReader::LineReader(std::size_t limit, LongLine rule, std::size_t bufferSize,
                       std::function<void()> beforeRead)
    : maxLength_(limit - 1),
      rule_(rule),
      beforeRead_(std::move(beforeRead)),
      fullCapacity_(std::max(bufferSize, 2 * limit)),
      capacity_(std::min(fullCapacity_, std::max(kFirstCapacity, 2 * limit))),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

bool LineReader::open(std::unique_ptr<ReadableFile> file) {
  file_ = std::move(file);
  pos_ = visible_ = end_ = wholeEnd_ = 0;
  atEnd_ = failed_ = fileAtEnd_ = readError_ = false;
  if (file_ == nullptr) return false;
  return fill();
}

void LineReader::rewind() {
  pos_ = visible_ = end_ = wholeEnd_ = 0;
  atEnd_ = failed_ = fileAtEnd_ = false;
  // A stream that cannot go back cannot give what was asked of it.
  if (file_ == nullptr || !file_->rewind()) readError_ = true;
}

std::string_view LineReader::readLine() {
  if (atEnd_ || failed_ || readError_) return {};
  for (;;) {
    char* const base = buffer_.get();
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
    if (visible_ - pos_ >= maxLength_ && end_ == capacity_) return takeLongLine();
    if (!fill()) return {};
  }
}

LineReader::FilteredLine LineReader::readInterestingLine(LineFilter& filter) {
  while (!atEnd_ && !failed_ && !readError_) {
    char* const base = buffer_.get();
    const char* const begin = base + pos_;
    if (wholeEnd_ <= pos_) {
      const char* const lastLineFeed = lastOf('\n', begin, base + visible_);
      if (lastLineFeed == nullptr) break;  // no whole line held: read the next one in full
      wholeEnd_ = static_cast<std::size_t>(lastLineFeed + 1 - base);
    }
    const char* const wholeEnd = base + wholeEnd_;
    const LineFilter::Found found = filter.firstInteresting(begin, wholeEnd);
    if (found.at != wholeEnd) {
      const char* const lineFeed = lastOf('\n', begin, found.at);
      const char* const lineStart = lineFeed != nullptr ? lineFeed + 1 : begin;
      pos_ = static_cast<std::size_t>(lineStart - base);
      // A line whose text the filter knows need not be taken apart again.
      if (found.textEnd == nullptr) break;
      const auto length = static_cast<std::size_t>(found.textEnd - lineStart);
      if (length >= maxLength_) break;
      pos_ += length + (*found.textEnd == '\n' ? 1 : 2);
      return {{lineStart, length}, found.mark};
    }
    pos_ = static_cast<std::size_t>(wholeEnd - base);
    if (fileAtEnd_) break;
    squeezePending();
    if (end_ == capacity_) break;  // a line as long as the buffer: read it in full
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
// buffer, which grows to its full size the first time (the file is larger
// than the first read).  When the unread bytes fill the whole buffer, the CRs
// among them are dropped to make room: a partial line holds no line feed, so
// this changes no line's text.
void LineReader::squeezePending() {
  wholeEnd_ = 0;
  if (pos_ > 0) {
    char* const base = buffer_.get();
    std::memmove(base, base + pos_, end_ - pos_);
    visible_ -= pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  if (capacity_ < fullCapacity_) {
    auto grown = std::make_unique_for_overwrite<char[]>(fullCapacity_);
    std::memcpy(grown.get(), buffer_.get(), end_);
    buffer_ = std::move(grown);
    capacity_ = fullCapacity_;
  }
  char* const base = buffer_.get();
  if (end_ == capacity_) {
    const std::size_t held = end_ - visible_;
    char* const end = dropCarriageReturns(base, base + visible_);
    std::memmove(end, base + visible_, held);
    visible_ = static_cast<std::size_t>(end - base);
    end_ = visible_ + held;
  }
}

// The pending partial line, at the front of the buffer, has reached the
// limit without a line feed: keep its first characters and apply the rule.
std::string_view LineReader::takeLongLine() {
  longLine_.assign(buffer_.get(), maxLength_);
  if (rule_ == LongLine::fail) {
    failed_ = true;
  } else {
    // Skip through the line feed that ends this line.
    pos_ = maxLength_;
    for (;;) {
      char* const base = buffer_.get();
      char* const lineFeed = static_cast<char*>(std::memchr(base + pos_, '\n', visible_ - pos_));
      if (lineFeed != nullptr) {
        pos_ = static_cast<std::size_t>(lineFeed - base) + 1;
        break;
      }
      pos_ = visible_;
      if (fileAtEnd_) break;
      squeezePending();
      if (!fill()) break;
    }
  }
  return asCText(longLine_.data(), longLine_.size());
}

// Reads the next block behind the bytes held.  A Ctrl-Z that ends the bytes
// read is held back from the text until it is known whether the file ends
// with it.  False on a read error.
bool LineReader::fill() {
  if (beforeRead_) beforeRead_();
  const std::size_t room = capacity_ - end_;
  const std::optional<std::size_t> got = file_->read(buffer_.get() + end_, room);
  if (!got) {
    readError_ = true;
    return false;
  }
  end_ += *got;
  if (*got < room) fileAtEnd_ = true;
  visible_ = end_;
  if (visible_ > pos_ && buffer_[visible_ - 1] == kCtrlZ) --visible_;
  return true;
}
