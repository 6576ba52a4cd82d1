#include "common/file_mapping.h"

#if defined(_WIN32)

std::unique_ptr<MappedBytes> mapWholeFile(std::FILE*) { return nullptr; }

#else

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace {

class PosixMapping;

// A bus error is the host's word that a mapped byte is gone: the file shrank
// under the mapping, or the disk could not give the byte.  Its handler can
// reach nothing but global state, so the mappings alive are listed here: the
// one piece of global state of the programs, which map one file at a time.
std::array<std::atomic<PosixMapping*>, 4> gMappings{};
std::size_t gListed = 0;  // changed only outside the handler
struct sigaction gPreviousHandler;

void onBusError(int signal, siginfo_t* info, void* context);

// A private, writable mapping of a whole file.  A byte that the host takes
// away turns the rest of the mapping into zeros, which the access that
// failed, made again, then reads.
class PosixMapping : public MappedBytes {
 public:
  explicit PosixMapping(int fd) : fd_(fd), page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {}
  ~PosixMapping() override {
    unlist();
    if (data_ != nullptr) munmap(data_, size_);
  }

  // Maps the file's first `size` bytes and lists the mapping; false when
  // either cannot be done.
  bool mapFirst(std::size_t size) { return mapWhole(size) && list(); }

  void release(std::size_t offset) override {
    // Dropped a megabyte at a time: peak memory stays small, at one call a
    // read block.
    constexpr std::size_t kStep = 1024 * 1024;
    const std::size_t upTo = offset / page_ * page_;
    if (upTo < released_) released_ = 0;  // read again from the start
    if (upTo - released_ < kStep) return;
#if defined(MADV_DONTNEED)
    madvise(data_ + released_, upTo - released_, MADV_DONTNEED);
#endif
    released_ = upTo;
  }

  bool grow() override {
    struct stat status;
    if (state() != State::whole || fstat(fd_, &status) != 0) return false;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size <= size_ || size > SIZE_MAX / 2 || !mapWhole(static_cast<std::size_t>(size))) return false;
    released_ = 0;
    return true;
  }

  // From the handler: when `at` is a byte of this mapping, maps zeros from
  // its page to the end, records why the byte is gone and returns true.  It
  // makes system calls (mmap, fstat) and lock-free atomic stores only:
  // nothing that locks or allocates.
  bool takeAway(const char* at) {
    if (data_ == nullptr || at < data_ || at >= data_ + size_) return false;
    const auto offset = static_cast<std::size_t>(at - data_) / page_ * page_;
    if (mmap(data_ + offset, size_ - offset, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS, -1,
             0) == MAP_FAILED)
      return false;
    struct stat status;
    if (fstat(fd_, &status) == 0 && static_cast<std::uint64_t>(status.st_size) <= offset) {
      shrunkTo_.store(static_cast<std::uint64_t>(status.st_size), std::memory_order_relaxed);
      if (state() == State::whole) state_.store(State::shrunk, std::memory_order_relaxed);
    } else {
      state_.store(State::readError, std::memory_order_relaxed);
    }
    return true;
  }

 private:
  // Maps the file's first `size` bytes in place of the mapping held, if any;
  // false, keeping that one, when they cannot be mapped.
  bool mapWhole(std::size_t size) {
    void* const bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_, 0);
    if (bytes == MAP_FAILED) return false;
    posix_madvise(bytes, size, POSIX_MADV_SEQUENTIAL);
    if (data_ != nullptr) munmap(data_, size_);
    data_ = static_cast<char*>(bytes);
    size_ = size;
    return true;
  }

  bool list() {
    if (gListed == 0) {
      struct sigaction action {};
      action.sa_sigaction = onBusError;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_SIGINFO;
      if (sigaction(SIGBUS, &action, &gPreviousHandler) != 0) return false;
    }
    for (std::atomic<PosixMapping*>& slot : gMappings) {
      PosixMapping* empty = nullptr;
      if (slot.compare_exchange_strong(empty, this)) {
        ++gListed;
        return true;
      }
    }
    if (gListed == 0) sigaction(SIGBUS, &gPreviousHandler, nullptr);
    return false;
  }

  void unlist() {
    for (std::atomic<PosixMapping*>& slot : gMappings) {
      PosixMapping* self = this;
      if (slot.compare_exchange_strong(self, nullptr) && --gListed == 0)
        sigaction(SIGBUS, &gPreviousHandler, nullptr);
    }
  }

  const int fd_;
  const std::size_t page_;
  std::size_t released_ = 0;  // the bytes before it have been dropped
};

void onBusError(int signal, siginfo_t* info, void*) {
  if (info->si_code > 0) {  // a fault of the program's own access
    for (std::atomic<PosixMapping*>& slot : gMappings) {
      PosixMapping* const mapping = slot.load();
      if (mapping != nullptr && mapping->takeAway(static_cast<const char*>(info->si_addr))) return;
    }
  }
  // No mapped byte gone: the error is handled as it was before the mapping.
  // Returning from a fault makes the access again; a signal sent by someone
  // is sent again.
  sigaction(SIGBUS, &gPreviousHandler, nullptr);
  if (info->si_code <= 0) raise(signal);
}

}  // namespace

std::unique_ptr<MappedBytes> mapWholeFile(std::FILE* file) {
  const int fd = fileno(file);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return nullptr;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > SIZE_MAX / 2) return nullptr;
  auto mapping = std::make_unique<PosixMapping>(fd);
  if (!mapping->mapFirst(static_cast<std::size_t>(size))) return nullptr;
  return mapping;
}

#endif
