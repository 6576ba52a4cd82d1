#include <windows.h>

#include "common/process/pending_files.h"
#include "common/process/process_setup.h"

namespace {

void removeBeside(int, const char* path, int) { DeleteFileA(path); }

// Held while a file is made and marked pending; the handler takes it for
// good before it removes the pending files.
SRWLOCK gMarking = SRWLOCK_INIT;

// Runs on a thread of its own while the run goes on: the files beside are
// removed, and the process then ends as Ctrl+C ends it.
BOOL WINAPI removePendingAndEnd(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      AcquireSRWLockExclusive(&gMarking);
      removeEveryPending(removeBeside);
      ExitProcess(STATUS_CONTROL_C_EXIT);
    default:
      return FALSE;
  }
}

}  // namespace

PendingMarking::PendingMarking() { AcquireSRWLockExclusive(&gMarking); }
PendingMarking::~PendingMarking() { ReleaseSRWLockExclusive(&gMarking); }

// A Windows process has no closed descriptor to fill, and no signal for a
// closed pipe or a file-size limit: a failed write is already a failure.
void prepareStandardStreams() {}

void removePendingFilesOnInterrupt() { SetConsoleCtrlHandler(removePendingAndEnd, TRUE); }
