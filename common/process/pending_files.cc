/*
 * Eight fixed slots hold the files to remove, so a signal handler can walk them without allocating
 * or locking. A slot is filled before its flag is raised, and the handler reads only slots whose
 * flag is up. Lowering the flag frees the slot for the next file.
 */
#include "common/process/pending_files.h"

#include <atomic>
#include <cstring>

struct PendingFile {
  std::atomic<bool> used{false};
  int directory = -1;
  std::atomic<int> file{-1};
  char name[264] = {};  // a name beside, or a whole path on Windows
};

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flag");
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the descriptor");
PendingFile gPending[8];

}  // namespace

PendingFile* markPending(int directory, std::string_view name, int file) {
  // A name of 263 characters fits with its NUL; a longer one is refused, since a cut name could
  // lead to another file.
  if (name.size() >= sizeof gPending[0].name) return nullptr;
  for (PendingFile& pending : gPending) {
    if (pending.used.load(std::memory_order_acquire)) continue;
    pending.directory = directory;
    pending.file.store(file, std::memory_order_relaxed);
    std::memcpy(pending.name, name.data(), name.size());
    pending.name[name.size()] = '\0';
    pending.used.store(true, std::memory_order_release);
    return &pending;
  }
  return nullptr;
}

// Null, from a markPending that found no slot, is accepted.
void movePending(PendingFile* pending, int file) {
  if (pending != nullptr) pending->file.store(file, std::memory_order_release);
}

void clearPending(PendingFile* pending) {
  if (pending != nullptr) pending->used.store(false, std::memory_order_release);
}

void removeEveryPending(void (*remove)(int directory, const char* name, int file)) {
  for (PendingFile& pending : gPending)
    if (pending.used.load(std::memory_order_acquire)) remove(pending.directory, pending.name, pending.file.load(std::memory_order_acquire));
}
