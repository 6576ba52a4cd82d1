/*
 * Decides from the two statuses alone, asking the host nothing: the directory first, then a rule
 * by the entry's type.
 */
#include "common/file/trust.h"

bool sharedDirectory(const EntryStatus& directory) {
  return directory.type == EntryType::directory && directory.sticky && directory.writableByOthers;
}

bool trustedEntry(const EntryStatus& directory, const EntryStatus& entry, unsigned user, Use use) {
  if (!sharedDirectory(directory)) return true;
  const bool ownersAllowed = entry.owner == user || entry.owner == directory.owner;
  switch (entry.type) {
    case EntryType::link:
      return ownersAllowed;
    case EntryType::regular:
      // A count of 0, a file unlinked while open, passes too.
      return entry.links <= 1 && (use == Use::read || ownersAllowed);
    case EntryType::directory:
      return entry.owner == user || entry.owner == 0 || entry.owner == directory.owner;
    case EntryType::other:
      // ownersAllowed would also let in a FIFO of the directory's owner.
      return entry.owner == user && entry.links <= 1;
  }
  return false;
}
