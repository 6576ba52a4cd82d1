// Line-by-line reading of the text files both programs take in.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/env.h"

// The last c in [begin, end), or nullptr.
const char* lastOf(char c, const char* begin, const char* end);

// Tells which lines of a run of raw bytes may matter to a reader's user.
class LineFilter {
 public:
  virtual ~LineFilter() = default;

  // What the filter learned of the first line that may matter.
  struct Found {
    const char* at;       // inside that line (its start, with textEnd), or end when no line may matter
    const char* textEnd;  // when set: that line's text is its bytes as they stand, from its
                          // start up to here (its line feed, or a CR just before it)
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
// The returned view points into the reader's own buffer, or into the file's
// bytes where they are read in place, and stays valid until the next call of
// readLine(), readInterestingLine() or rewind().  The reader owns the file it
// is given.
class LineReader {
 public:
  enum class LongLine { fail, skipRest };
  // How the file's bytes reach the reader: copied into its buffer by reads,
  // or in place, where the host can map the file (a regular file on a POSIX
  // host; any other is copied).  In place spares the copy of every block; a
  // file that shrinks while it is read then ends where it ends, and bytes
  // the disk cannot give are a read error, as they are when copied.
  enum class Access { copied, inPlace };

  // beforeRead, when set, is called each time the reader is about to wait for
  // the operating system.
  LineReader(std::size_t limit, LongLine rule, std::size_t bufferSize = 256 * 1024,
             std::function<void()> beforeRead = {});
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Takes the file and reads its first block.  False when there is no file
  // (it could not be opened) or that first read fails (a directory, an I/O
  // error).  A file taken earlier is closed.
  bool open(std::unique_ptr<ReadableFile> file, Access access = Access::copied);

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
  bool failed() const { return failed_; }
  bool readError() const { return readError_; }
  // Whether every further read yields an empty text, until rewind().
  bool exhausted() const { return atEnd_ || failed_ || readError_; }

 private:
  // The bytes held: the buffer, or the part of the file in view.
  char* base() const { return view_ != nullptr ? view_->data() + viewStart_ : buffer_.get(); }
  std::string_view finishLine(char* begin, char* end);
  std::string_view takeLongLine();
  void skipThroughLineFeed();
  bool fill();
  bool fillInPlace();
  bool viewIntact();
  void holdBackCtrlZ();
  void squeezePending();

  const std::size_t maxLength_;
  const LongLine rule_;
  const std::function<void()> beforeRead_;
  // The buffer starts small, so that short files cost little, and grows to
  // its full size before the second read from the file.  A file read in
  // place is seen through a window of the full size that moves along it.
  static constexpr std::size_t kFirstCapacity = 16 * 1024;
  const std::size_t fullCapacity_;
  std::size_t bufferCapacity_;
  std::unique_ptr<char[]> buffer_;  // holds no text until read into
  std::size_t capacity_;            // of the buffer, or of the window in view
  std::string longLine_;
  std::unique_ptr<ReadableFile> file_;
  std::unique_ptr<MappedBytes> view_;  // the file in view, or nullptr when copied
  std::size_t viewStart_ = 0;          // the file offset of the window's first byte
  // Offsets from the first byte held (the buffer's, or the window's):
  std::size_t pos_ = 0;      // first byte not yet taken
  std::size_t visible_ = 0;  // end of the bytes that are text for sure
  std::size_t end_ = 0;      // end of the bytes read
  std::size_t wholeEnd_ = 0; // end of the whole lines held, when known (else 0)
  bool fileAtEnd_ = false;   // the operating system reported the end
  bool atEnd_ = false;
  bool failed_ = false;
  bool readError_ = false;
};
