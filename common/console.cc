#include "common/console.h"

#include <csignal>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

Console::Console(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

Console::~Console() { flush(); }

void Console::write(std::string_view text) {
  if (outFailed_) return;
  pending_.append(text);
  if (pending_.size() >= kFlushAt) flush();
}

void Console::flush() {
  if (!outFailed_ && !pending_.empty()) {
    if (std::fwrite(pending_.data(), 1, pending_.size(), out_) != pending_.size() || std::fflush(out_) != 0)
      outFailed_ = true;
  }
  pending_.clear();
}

void Console::error(std::string_view text) {
  flush();
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fflush(err_);
}

void prepareStandardStreams() {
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
  std::signal(SIGPIPE, SIG_IGN);
#endif
}
