// The trust rule over what the Env reports, case by case: no root needed.
#include <gtest/gtest.h>

#include "common/file/trust.h"

namespace {

// Builds directory and entry statuses in memory and checks the trust rule's answer for each
// pairing, so no real files, owners or permissions are involved. The three ids are distinct and
// none is 0, so a row for root can't pass by matching the user or the directory's owner.
constexpr unsigned kUser = 1000;
constexpr unsigned kOther = 2000;
constexpr unsigned kDirectoryOwner = 3000;

// The owner is fixed, so the two flags are all that varies between the directories under test.
EntryStatus directory(bool sticky, bool writableByOthers) {
  EntryStatus dir;
  dir.lookup = Lookup::found;
  dir.type = EntryType::directory;
  dir.owner = kDirectoryOwner;
  dir.sticky = sticky;
  dir.writableByOthers = writableByOthers;
  return dir;
}

// One name is the default; the rows about two names pass 2 for links. The sticky and writable
// flags keep the defaults of EntryStatus, even for a directory entry.
EntryStatus entry(EntryType type, unsigned owner, std::uint64_t links = 1) {
  EntryStatus e;
  e.lookup = Lookup::found;
  e.type = type;
  e.owner = owner;
  e.links = links;
  return e;
}

TEST(TrustRule, InASharedDirectoryOnlyWhatAnotherUserCannotTurnIsTrusted) {
  struct Case {
    const char* what;
    EntryStatus entry;
    bool trusted;
    // Differs from trusted in two rows, the one-name regular files of another user and of root:
    // accepted by the plain call, refused for Use::write.
    bool toWrite;  // trusted as an output
  };
  // Neighbouring rows change one fact at a time: the user's file goes from true, true to false,
  // false when links goes from 1 to 2.
  const Case cases[] = {
      {"the user's link", entry(EntryType::link, kUser), true, true},
      {"the directory owner's link", entry(EntryType::link, kDirectoryOwner), true, true},
      {"another user's link", entry(EntryType::link, kOther), false, false},
      {"root's link, root owning nothing here", entry(EntryType::link, 0), false, false},
      {"another user's file of one name", entry(EntryType::regular, kOther), true, false},
      {"the user's file of one name", entry(EntryType::regular, kUser), true, true},
      {"the directory owner's file of one name", entry(EntryType::regular, kDirectoryOwner), true, true},
      {"root's file of one name, root owning nothing here", entry(EntryType::regular, 0), true, false},
      {"the user's file of two names", entry(EntryType::regular, kUser, 2), false, false},
      {"root's file of two names", entry(EntryType::regular, 0, 2), false, false},
      {"the user's FIFO", entry(EntryType::other, kUser), true, true},
      {"the user's FIFO of two names", entry(EntryType::other, kUser, 2), false, false},
      {"the directory owner's FIFO", entry(EntryType::other, kDirectoryOwner), false, false},
      {"another user's FIFO", entry(EntryType::other, kOther), false, false},
      {"the user's drive", entry(EntryType::directory, kUser), true, true},
      {"root's drive", entry(EntryType::directory, 0), true, true},
      {"the directory owner's drive", entry(EntryType::directory, kDirectoryOwner), true, true},
      {"another user's drive", entry(EntryType::directory, kOther), false, false},
  };
  // EXPECT failures don't stop the loop, so each message carries the row's text to tell which case
  // failed.
  for (const Case& c : cases) {
    EXPECT_EQ(trustedEntry(directory(true, true), c.entry, kUser), c.trusted) << c.what;
    EXPECT_EQ(trustedEntry(directory(true, true), c.entry, kUser, Use::write), c.toWrite) << c.what << ", written";
    // With both flags off, even rows expecting false, false above, such as another user's FIFO,
    // must be accepted for writing.
    EXPECT_TRUE(trustedEntry(directory(false, false), c.entry, kUser, Use::write)) << c.what << ", not shared";
    // Sticky alone, or writable by all alone, shares nothing: each entry's
    // owner could have done whatever its owner may.
    EXPECT_TRUE(trustedEntry(directory(true, false), c.entry, kUser)) << c.what << ", not writable by all";
    EXPECT_TRUE(trustedEntry(directory(false, true), c.entry, kUser)) << c.what << ", not sticky";
  }
}

}  // namespace
