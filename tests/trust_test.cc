// The trust rule over what the Env reports, case by case: no root needed.
#include <gtest/gtest.h>

#include "common/file/trust.h"

namespace {

// Three different ids, none of them 0, so a result shows which owner the rule matched; 0 is root
// in the cases below.
constexpr unsigned kUser = 1000;
constexpr unsigned kOther = 2000;
constexpr unsigned kDirectoryOwner = 3000;

EntryStatus directory(bool sticky, bool writableByOthers) {
  EntryStatus dir;
  dir.lookup = Lookup::found;
  dir.type = EntryType::directory;
  dir.owner = kDirectoryOwner;
  dir.sticky = sticky;
  dir.writableByOthers = writableByOthers;
  return dir;
}

// One link means the entry has a single name; the cases pass 2 for a file with a second hard link.
EntryStatus entry(EntryType type, unsigned owner, std::uint64_t links = 1) {
  EntryStatus e;
  e.lookup = Lookup::found;
  e.type = type;
  e.owner = owner;
  e.links = links;
  return e;
}

// What decides depends on the type. A regular file needs a link count of 1 and its owner does not
// matter; a symbolic link must belong to the user or the directory's owner, a directory to one of
// these or root, and an entry of type other to the user alone.
TEST(TrustRule, InASharedDirectoryOnlyWhatAnotherUserCannotTurnIsTrusted) {
  struct Case {
    const char* what;
    EntryStatus entry;
    bool trusted;
  };
  const Case cases[] = {
      {"the user's link", entry(EntryType::link, kUser), true},
      {"the directory owner's link", entry(EntryType::link, kDirectoryOwner), true},
      {"another user's link", entry(EntryType::link, kOther), false},
      {"root's link, root owning nothing here", entry(EntryType::link, 0), false},
      {"another user's file of one name", entry(EntryType::regular, kOther), true},
      {"the user's file of two names", entry(EntryType::regular, kUser, 2), false},
      {"root's file of two names", entry(EntryType::regular, 0, 2), false},
      {"the user's FIFO", entry(EntryType::other, kUser), true},
      {"the directory owner's FIFO", entry(EntryType::other, kDirectoryOwner), false},
      {"another user's FIFO", entry(EntryType::other, kOther), false},
      {"the user's drive", entry(EntryType::directory, kUser), true},
      {"root's drive", entry(EntryType::directory, 0), true},
      {"the directory owner's drive", entry(EntryType::directory, kDirectoryOwner), true},
      {"another user's drive", entry(EntryType::directory, kOther), false},
  };
  for (const Case& c : cases) {
    // Only this directory, sticky and writable by others, lets a case come out false: another
    // user's link gives false here, then true in both directories below.
    EXPECT_EQ(trustedEntry(directory(true, true), c.entry, kUser), c.trusted) << c.what;
    // Sticky alone, or writable by all alone, shares nothing: each entry's
    // owner could have done whatever its owner may.
    EXPECT_TRUE(trustedEntry(directory(true, false), c.entry, kUser)) << c.what << ", not writable by all";
    EXPECT_TRUE(trustedEntry(directory(false, true), c.entry, kUser)) << c.what << ", not sticky";
  }
}

}  // namespace
