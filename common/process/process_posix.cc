/*
 * Prepares descriptors 0 to 2 and the signal dispositions, and on an interrupt removes the pending
 * files before the signal's default action ends the process.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "common/process/pending_files.h"
#include "common/process/process_setup.h"

namespace {

// The name goes only while it leads to the run's own file (fstat, fstatat
// and unlinkat may all be called in a handler).
void removeBeside(int directory, const char* name, int file) {
  struct stat own;
  struct stat named;
  // Device and inode together identify a file; with file -1 there is nothing to compare, and the
  // name is removed unchecked.
  if (file >= 0 && (fstat(file, &own) != 0 || fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                    own.st_dev != named.st_dev || own.st_ino != named.st_ino))
    return;
  unlinkat(directory, name, 0);
}

extern "C" void removePendingAndEnd(int signal) {
  removeEveryPending(removeBeside);
  // The signal stays blocked while its handler runs, so the raised one ends the process on return,
  // and the parent sees a death by signal.
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

PendingMarking::PendingMarking() = default;
PendingMarking::~PendingMarking() = default;

void prepareStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // open returns the lowest free number, which is fd itself unless a lower one is still closed.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != fd) {
      dup2(opened, fd);
      ::close(opened);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void removePendingFilesOnInterrupt() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removePendingAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}
