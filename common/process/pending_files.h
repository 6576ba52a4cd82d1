// The files beside that the run is writing, kept where the handler of an
// interrupt (a signal, or on Windows a console event) can reach them, so
// that an interrupted run leaves none behind.  The slots are the process's
// own, like its signal handlers: the one state outside the objects of a run.
#pragma once

#include <string_view>

struct PendingFile;

// Marks the file `name` of `directory` (a descriptor, or -1 with name a
// whole path) pending removal; nullptr when every slot is taken or the name
// is too long, and the file is then removed as usual, only not on an
// interrupt.  `file` is the run's own descriptor of it (or -1): the handler
// removes the name only while it still leads to that file.  A slot is
// filled before it is published, with release order, so the handler never
// reads half of one.
PendingFile* markPending(int directory, std::string_view name, int file = -1);
// The run's descriptor of the pending file is now `file` (the one before
// is about to be closed).
void movePending(PendingFile* pending, int file);
// The file is pending no longer (put in place, or removed).
void clearPending(PendingFile* pending);

// While one lives, the interrupt's handler waits: a file made and then
// marked pending inside it is never left between the two.  (On Windows the
// handler runs on a thread of its own, and waits on a lock; on POSIX hosts
// the signals are blocked instead, by the Env, and this does nothing.)
class PendingMarking {
 public:
  PendingMarking();
  ~PendingMarking();
  PendingMarking(const PendingMarking&) = delete;
  PendingMarking& operator=(const PendingMarking&) = delete;
};

// Calls remove for each pending file; safe in a signal handler.
void removeEveryPending(void (*remove)(int directory, const char* name, int file));
