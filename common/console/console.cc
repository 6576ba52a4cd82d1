/*
 * Gathers output in one buffer and hands it on to a file or a string when the buffer is full, at a
 * flush, before an error and at destruction. Errors bypass the buffer, but what is pending goes
 * out first, so the two keep their order. Output can also be turned over to data: from then on
 * ordinary text goes where errors go, and the data takes the former output stream.
 */
#include "common/console/console.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "common/text/cp437_utf8.h"

namespace {

bool isTerminal(std::FILE* file) {
#if defined(_WIN32)
  return _isatty(_fileno(file)) != 0;
#else
  return isatty(fileno(file)) != 0;
#endif
}

}  // namespace

Console::Console(std::FILE* out, std::FILE* err)
    : out_{out, nullptr},
      err_{err, nullptr},
      capacity_(kStreamBuffer),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_)),
      watched_(isTerminal(out)),
      errWatched_(isTerminal(err)),
      terminal_(terminalOf(out)) {}

// Only the addresses of the strings are kept, and the destructor still appends to out, so both
// must outlive the Console.
Console::Console(std::string& out, std::string& err)
    : out_{nullptr, &out},
      err_{nullptr, &err},
      capacity_(kCaptureBuffer),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_)),
      watched_(false),
      errWatched_(false),
      terminal_(Terminal::none) {}

bool Console::Stream::put(std::string_view bytes) {
  if (text != nullptr) {
    text->append(bytes);
    return true;
  }
  // Flushing at each put makes a write that fails late, as on a full disk, show in this result.
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

Console::~Console() {
  flush();
  restoreConsoleCodePage();
}

// The bytes do not fit the buffer: hand them on in buffer-sized parts.
void Console::appendThrough(std::string_view bytes) {
  while (!bytes.empty()) {
    if (pending_ == capacity_) flush();
    // With a capacity of 10, 4 bytes pending and 25 to add, the parts are 6, 10 and 9; the last 9
    // stay pending.
    const std::size_t taken = std::min(bytes.size(), capacity_ - pending_);
    std::memcpy(buffer_.get() + pending_, bytes.data(), taken);
    pending_ += taken;
    bytes.remove_prefix(taken);
  }
}

void Console::writeToTerminal(TextOrigin origin, std::string_view text) {
  if (terminal_ == Terminal::none) {
    append(text);
    return;
  }
  std::string shown;
  appendForTerminal(terminal_, origin, text, shown);
  append(shown);
}

// Emptying the buffer even after a failure is what lets appendThrough end: with no room made, it
// would take 0 bytes forever.
void Console::flush() {
  if (!outFailed_ && pending_ != 0) {
    if (!out_.put(std::string_view(buffer_.get(), pending_))) outFailed_ = true;
  }
  pending_ = 0;  // once standard output has failed, what is written is dropped
}

namespace {

constexpr char kBackspace = '\b';
constexpr std::string_view kTwoBells = "\a\a";

}  // namespace

void Console::goBackOverLong(std::size_t count) {
  for (std::size_t left = count; left != 0;) {
    const std::size_t part = std::min(left, kBackspaces.size());
    write(kBackspaces.substr(0, part));
    left -= part;
  }
}

std::string Console::inPassing(std::string_view message) {
  std::string text(message);
  // One backspace a byte: "abc" is followed by three, so the next text written overwrites it.
  text.append(message.size(), kBackspace);
  return text;
}

std::string Console::alarm(std::string_view message) {
  std::string text(kTwoBells);
  text += message;
  text += kTwoBells;
  text += '\n';
  return text;
}

void Console::error(std::string_view text) {
  flush();
  err_.put(text);
}

// Pending text must leave before the streams change, or it would land among the errors. A second
// call would make the error stream the data's.
void Console::giveStandardOutputToData() {
  flush();
  data_ = out_;
  out_ = err_;
  watched_ = errWatched_;
  terminal_ = err_.file != nullptr ? terminalOf(err_.file) : Terminal::none;
}

bool Console::writeData(std::string_view bytes) {
  flush();
  return (data_.file != nullptr || data_.text != nullptr) && data_.put(bytes);
}

namespace {

// The length of the UTF-8 sequence at text[at], or 0 where none stands.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // A lead of 0xF5 or more comes out as 3 here, so the next line has to refuse it by value.
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead >= 0xF5 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::string Console::withoutControls(std::string_view line) {
  std::string shown;
  shown.reserve(line.size());
  for (std::size_t at = 0; at < line.size();) {
    const auto byte = static_cast<unsigned char>(line[at]);
    // Stepping by whole sequences keeps a continuation byte from 0x80 to 0x9F from being taken for
    // a control. C2 9B becomes one '?', a stray 9B also one, while C3 9B passes whole.
    const std::size_t length = byte >= 0x80 ? utf8Length(line, at) : 1;
    // C0 controls and DEL; C1 controls, as bytes or encoded (U+0080 to U+009F).
    const bool control = isControlByte(byte) || (byte >= 0x80 && byte <= 0x9F) ||
                         (length == 2 && byte == 0xC2 && static_cast<unsigned char>(line[at + 1]) <= 0x9F);
    if (control) {
      shown += '?';
      at += length == 0 ? 1 : length;
      continue;
    }
    shown.append(line, at, length == 0 ? 1 : length);
    at += length == 0 ? 1 : length;
  }
  return shown;
}

void Console::cannotOpen(std::string_view fileName, std::string_view purpose) {
  std::string message = "***ERROR: Cannot open ";
  message += fileName;
  message += purpose;
  error(message);
}

void Console::explain(std::string_view path, std::string_view reason, std::string_view hint) {
  std::string line(program_);
  line += ": ";
  line += path;
  line += ": ";
  line += reason;
  if (!hint.empty()) {
    line += " - ";
    line += hint;
  }
  // Only a terminal gets the altered line; a file or string keeps the path's exact bytes. The line
  // feed is added afterwards, since it would itself become '?'.
  if (errWatched_) line = withoutControls(line);
  line += '\n';
  error(line);
}
