// Line-by-line reading of the text files both programs take in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/file/env.h"
#include "common/file/read_buffer.h"

// Tells which lines of a run of raw bytes may matter to a reader's user.
class LineFilter {
 public:
  virtual ~LineFilter() = default;

  // What the filter learned of the first line that may matter.
  struct Found {
    const char* at;       // inside that line (its start, with textEnd), or end when no line may matter
    const char* textEnd;  // when set: that line is plain (see PlainLine, common/screen.h),
                          // and its text ends here
    int mark;             // with textEnd: what the filter found in that line, for the
                          // reader to hand back with the line
  };
  // [begin, end) is whole lines as they stand in the file, each ending with
  // its line feed, CRs still in them.  Finds the first line in which
  // something the user looks for may stand once the line is read as text;
  // the reader reads that line next.  A CR that is not followed by a line
  // feed joins what stands around it, so a line holding one must count as
  // such a line.
  virtual Found firstInteresting(const char* begin, const char* end) = 0;

  // [begin, end) is whole lines as they stand in the file, as above: the
  // ones the reader has just come to hold, before it looks at any of them.
  // Each line that the reader comes to hold whole while it reads
  // interesting lines is given once, in the file's order.  A line it
  // reads in full without holding it whole (readLine() after a read of
  // more of the file, or one longer than its buffer) is not given.  For a
  // filter that must see every line, not only those that may matter.
  virtual void wholeLinesHeld(const char* /*begin*/, const char* /*end*/) {}
};

// Reads a file the way a text-mode stream of the old system did: every CR
// (0x0D) is dropped before lines are split, and a Ctrl-Z (0x1A) that is the
// file's last byte is not part of the text.  A line ends at a line feed,
// which is consumed and not kept; a last line without one is read whole, and
// only the read after it finds the end of the file.
//
// Each line is held to `limit` - 1 characters.  What happens to a line that
// reaches that length depends on the rule:
//   - LongLine::fail: the line yields its first limit - 1 characters and the
//     stream fails; every later read yields an empty text until rewind().
//   - LongLine::skipRest: the line yields its first limit - 1 characters and
//     the rest of it, through its line feed, is skipped.
// A line is returned as the text a NUL-terminated buffer would hold, so it
// ends before its first NUL byte.  After the end of the file, a failure or a
// read error, every read yields an empty text.
//
// The returned view points into the reader's own buffer and stays valid
// until the next call of readLine(), readInterestingLine() or rewind().  The
// file is read in blocks through ReadableFile::read, each as the file stands
// then: a file that shrinks while it is read ends where it then ends, one
// that grows is read on to its new end, and a read that fails is a read
// error, never the end of the file.  The reader owns the file it is given.
class LineReader {
 public:
  enum class LongLine { fail, skipRest };
  // beforeRead, when set, is called before each read from the file.  The
  // buffer holds firstBufferSize bytes for the first read and bufferSize
  // from the second on, each at least twice the limit.
  static constexpr std::size_t kFirstBufferSize = 16 * 1024;
  LineReader(std::size_t limit, LongLine rule, std::size_t bufferSize = 256 * 1024,
             std::function<void()> beforeRead = {}, std::size_t firstBufferSize = kFirstBufferSize);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Takes the file and reads its first block.  False when there is no file
  // (it could not be opened) or that first read fails (a directory, an I/O
  // error).  A file taken earlier is closed.
  bool open(std::unique_ptr<ReadableFile> file);

  std::string_view readLine();

  // A line, and the filter's mark when the filter saw that whole line as it
  // reads (so the mark tells what the line holds).
  struct FilteredLine {
    std::string_view text;
    std::optional<int> mark;
  };
  // Like readLine(), but first reads and drops the lines in which the filter
  // finds nothing of interest, without taking them apart.
  FilteredLine readInterestingLine(LineFilter& filter);

  // Back to the first line; clears the end-of-file and failed states.  A
  // file that cannot go back counts as a read error.
  void rewind();

  bool atEnd() const { return atEnd_; }
  // The bytes read from the file since it was taken, as the reads gave them.
  std::uint64_t bytesRead() const { return bytesRead_; }
  bool failed() const { return failed_; }
  bool readError() const { return readError_; }
  // Whether every further read yields an empty text, until rewind().
  bool exhausted() const { return atEnd_ || failed_ || readError_; }

 private:
  std::string_view finishLine(char* begin, char* end);
  std::string_view takeLongLine();
  void skipThroughLineFeed();
  bool fill();
  void holdBackCtrlZ();
  void squeezePending();

  const std::size_t maxLength_;
  const LongLine rule_;
  const std::function<void()> beforeRead_;
  // The buffer starts small, so that short files cost little, and grows to
  // its full size before the second read from the file.
  const std::size_t fullCapacity_;
  std::size_t bufferCapacity_;
  ReadBuffer storage_;
  // bufferCapacity_ bytes in storage_, placed for the file's offset of its
  // first byte (storage_.startFor); holds no text until read into.
  char* buffer_;
  std::string longLine_;
  std::unique_ptr<ReadableFile> file_;
  // Offsets from the buffer's first byte:
  std::size_t pos_ = 0;      // first byte not yet taken
  std::size_t visible_ = 0;  // end of the bytes that are text for sure
  std::size_t end_ = 0;      // end of the bytes read
  std::size_t wholeEnd_ = 0; // end of the whole lines held, when known (else 0)
  std::uint64_t bytesRead_ = 0;
  std::uint64_t fileOffset_ = 0;  // of buffer_[end_]: the bytes read since the file's first byte
  bool fileAtEnd_ = false;   // the operating system reported the end
  bool atEnd_ = false;
  bool failed_ = false;
  bool readError_ = false;
};
