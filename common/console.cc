#include "common/console.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include "common/cp437_utf8.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#endif

namespace {

bool isTerminal(std::FILE* file) {
#if defined(_WIN32)
  return _isatty(_fileno(file)) != 0;
#else
  return isatty(fileno(file)) != 0;
#endif
}

#if defined(_WIN32)

constexpr UINT kCodePage437 = 437;

// The console's own output code page, for the handler that sets it back when
// the program is ended from the keyboard: the one state such a handler can
// reach.  0 while the code page is the console's own.
std::atomic<UINT> gConsoleCodePage{0};

BOOL WINAPI setBackCodePage(DWORD) {
  if (const UINT own = gConsoleCodePage.exchange(0); own != 0) SetConsoleOutputCP(own);
  return FALSE;  // the program ends as it would have
}

// Makes a console's output code page 437 and returns the one it had; 0 when
// the file is no console or its code page is 437 already.
unsigned useCodePage437(std::FILE* file) {
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) return 0;
  const UINT own = GetConsoleOutputCP();
  if (own == kCodePage437 || own == 0 || SetConsoleOutputCP(kCodePage437) == 0) return 0;
  gConsoleCodePage = own;
  SetConsoleCtrlHandler(setBackCodePage, TRUE);
  return own;
}

void setBack(unsigned own) {
  if (own == 0) return;
  gConsoleCodePage = 0;
  SetConsoleCtrlHandler(setBackCodePage, FALSE);
  SetConsoleOutputCP(own);
}

#else

// Whether the locale the environment names encodes characters in UTF-8.  The
// programs themselves keep the C locale.
bool localeSpeaksUtf8() {
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const std::string_view codeset = nl_langinfo(CODESET);
    utf8 = codeset == "UTF-8" || codeset == "utf8";
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

#endif

}  // namespace

Console::Console(std::FILE* out, std::FILE* err)
    : out_{out, nullptr},
      err_{err, nullptr},
      capacity_(kStreamBuffer),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_)),
      watched_(isTerminal(out)) {
#if defined(_WIN32)
  restoredCodePage_ = useCodePage437(out);
#else
  out_.utf8 = watched_ && localeSpeaksUtf8();
#endif
}

Console::Console(std::string& out, std::string& err)
    : out_{nullptr, &out},
      err_{nullptr, &err},
      capacity_(kCaptureBuffer),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_)),
      watched_(false) {}

bool Console::Stream::put(std::string_view bytes) {
  if (text != nullptr) {
    text->append(bytes);
    return true;
  }
  std::string encoded;
  if (utf8) {
    appendAsUtf8(bytes, encoded);
    bytes = encoded;
  }
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

Console::~Console() {
  flush();
#if defined(_WIN32)
  setBack(restoredCodePage_);
#endif
}

// The text does not fit the buffer: hand it on in buffer-sized parts.
void Console::writeThrough(std::string_view text) {
  while (!text.empty()) {
    if (pending_ == capacity_) flush();
    const std::size_t taken = std::min(text.size(), capacity_ - pending_);
    std::memcpy(buffer_.get() + pending_, text.data(), taken);
    pending_ += taken;
    text.remove_prefix(taken);
  }
}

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

void Console::cannotOpen(std::string_view fileName, std::string_view purpose) {
  std::string message = "***ERROR: Cannot open ";
  message += fileName;
  message += purpose;
  error(message);
}

void prepareStandardStreams() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // a Console does the buffering
#if !defined(_WIN32)
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != -1 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
  // A closed pipe and a file-size limit both make the write that meets them
  // fail, as a full disk does, instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}
