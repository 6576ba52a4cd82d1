// The console of one program run: standard output, buffered, and the error
// stream; or, for tests and fuzz targets, two strings that capture them.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/console/terminal.h"

// Output is collected and handed to standard output in large writes.  The
// owner flushes it whenever the user must see what was written so far (before
// the program waits for the disk, and, on a terminal, after a message meant
// to stay visible); the error stream always flushes it first, and so does the
// destructor, so the bytes and their order are those of unbuffered output.
// A standard output that fails (a closed pipe, a full disk) is given up
// silently: the run goes on and its files are still written.
//
// Standard output is written in three kinds of text, by where they come
// from (TextOrigin): the programs' own, a file's (the reports, with the
// names they list) and the command line's.  A file or a pipe gets every
// text as its bytes; a terminal gets each as appendForTerminal makes it, so
// that it shows code page 437 in its own encoding and nothing a log holds
// can drive it.  On a Windows console the console's output code page is 437
// while the Console lives.  The error stream gets its texts as written.
class Console {
 public:
  Console(std::FILE* out, std::FILE* err);
  // Appends what would go to standard output to out, and the error stream's
  // texts to err; both must outlive the console.
  Console(std::string& out, std::string& err);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The programs' own texts.
  void write(std::string_view text) {
    if (terminal_ == Terminal::none)
      append(text);
    else
      writeToTerminal(TextOrigin::program, text);
  }
  // A text that holds what a log or a language file gave.
  void writeFileText(std::string_view text) { writeToTerminal(TextOrigin::file, text); }
  // What the operator typed on the command line.
  void writeTyped(std::string_view text) { writeToTerminal(TextOrigin::commandLine, text); }
  void flush();
  // Flushes when standard output is a terminal, where an operator watches
  // the messages as they come.  A file or pipe gets the same bytes, in the
  // same order, with the next flush: a log with many exceptions to report is
  // then written in a few large writes instead of one per message.
  void flushIfWatched() {
    if (watched_) flush();
  }

  // Moves the cursor back to where `shown` began, with one backspace for
  // each of its bytes, so that the next text overwrites it.
  void goBackOver(std::string_view shown) {
    if (shown.size() <= kBackspaces.size())
      write(kBackspaces.substr(0, shown.size()));
    else
      goBackOverLong(shown.size());
  }
  // `message` followed by what goes back over it, as one text to write.
  static std::string inPassing(std::string_view message);
  // `message` between two bells on each side, on a line of its own that
  // stays on the screen.
  static std::string alarm(std::string_view message);

  // Flushes standard output, then writes text to the error stream.
  void error(std::string_view text);

  // For a run that writes a file to standard output ("-"): from here on the
  // console's texts go to the error stream, shown as it would show them,
  // and standard output takes only the bytes of writeData().
  void giveStandardOutputToData();
  // A file's bytes, whole, to standard output once it was given to data;
  // false when the write failed.
  bool writeData(std::string_view bytes);

  // The two error messages of both programs: a file that could not be read,
  // or not be written, whatever step of it failed.
  void cannotRead(std::string_view fileName) { cannotOpen(fileName, " for read!***\n"); }
  void cannotWrite(std::string_view fileName) { cannotOpen(fileName, " for write!***\n"); }
  // The line after such a message, on the error stream: what was tried and
  // why it failed, "program: path: reason", then " - hint" where one helps,
  // the program as named by nameProgram().  On a terminal a control byte of
  // it is shown as "?": a C0 control, DEL, or a C1 control (U+0080 to
  // U+009F, encoded or as a byte alone).
  void explain(std::string_view path, std::string_view reason, std::string_view hint = {});
  void nameProgram(std::string_view program) { program_ = program; }

 private:
  // line with each control of it as "?", as explain() shows it on a terminal.
  static std::string withoutControls(std::string_view line);

  // Standard output is handed on in writes of up to 64 KiB; a captured
  // console needs no large writes, and a small buffer keeps it cheap to make.
  static constexpr std::size_t kStreamBuffer = 64 * 1024;
  static constexpr std::size_t kCaptureBuffer = 4 * 1024;

  // One of the two streams: a C stream, or else a captured text.
  struct Stream {
    std::FILE* file;
    std::string* text;
    bool put(std::string_view bytes);
  };

  // Enough backspaces for every message of the scan, in one write.
  static constexpr std::string_view kBackspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

  // Adds bytes, as they are, to what goes to standard output.
  void append(std::string_view bytes) {
    if (bytes.size() <= capacity_ - pending_) {
      std::memcpy(buffer_.get() + pending_, bytes.data(), bytes.size());
      pending_ += bytes.size();
    } else {
      appendThrough(bytes);
    }
  }
  void appendThrough(std::string_view bytes);
  void writeToTerminal(TextOrigin origin, std::string_view text);
  void goBackOverLong(std::size_t count);
  void cannotOpen(std::string_view fileName, std::string_view purpose);

  Stream out_;  // where the console's texts go
  Stream err_;
  Stream data_{nullptr, nullptr};  // standard output, once given to data
  const std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;  // pending_ bytes not yet handed on
  std::size_t pending_ = 0;
  bool outFailed_ = false;
  bool watched_;  // standard output is a terminal
  const bool errWatched_;  // the error stream is a terminal
  std::string_view program_;  // a literal, for explain()
  Terminal terminal_;  // none also for a captured console
};
