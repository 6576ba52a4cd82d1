// The resolver in process, on trees made in a temporary folder: the worked
// examples of its header, each checked for what reach() gives.  Another
// user's entries are made with chown, as root; those cases are skipped
// otherwise.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/file/resolver.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Builds small trees of files and links in a temporary folder, runs reach() on paths into them,
// and compares a short text of each result with the expected one. outcome() makes that text,
// cutting off the temporary root so that expectations can be written as fixed strings. The first
// test walks a table of paths; the second gives entries to another user, so it runs only as root.
constexpr unsigned kOther = 65534;  // nobody

// What reach() gave, in a few words: "found DIR/NAME", "absent DIR/NAME",
// "refused", "given", or the host's reason.
std::string outcome(const fs::path& root, const std::string& path, int flags, Use use = Use::read) {
  Failure failure;
  const std::optional<Reached> reached =
      reach(AT_FDCWD, path, flags, static_cast<unsigned>(geteuid()), failure, use);
  if (!reached) return failure.refused() ? "refused" : reasonOf(failure.error);
  if (reached->given) return "given";
  char directory[4096] = {};
  // The folder's name is read back from its open descriptor, so it shows where the walk ended, not
  // the path asked for: work/l/b.txt, through the link l, gives /srv/b.txt.
  const std::string self = "/proc/self/fd/" + std::to_string(reached->directory.fd.get());
  const ssize_t length = readlink(self.c_str(), directory, sizeof directory - 1);
  std::string where = length > 0 ? std::string(directory, static_cast<std::size_t>(length)) : "?";
  // A folder outside the root keeps its full name, as the /proc/PID/fd of the /dev/fd/987 case
  // does.
  if (where.starts_with(root.string())) where = where.substr(root.string().size());
  // ENOENT is taken before the other errors because a missing last name still has a folder and a
  // name to report.
  if (reached->openError == ENOENT) return "absent " + where + "/" + reached->name;
  if (reached->openError != 0) return reasonOf(reached->openError);
  return "found " + where + "/" + reached->name;
}

TEST(Resolver, WalksTheWorkedExamples) {
  TempDir dir;
  const fs::path root = dir.path();
  dir.write("work/a/b.txt", "b");
  dir.write("work/b.txt", "b");
  dir.write("work/f.txt", "f");
  dir.write("srv/b.txt", "b");
  fs::create_symlink(root / "srv", root / "work/l");
  // x and y name each other, so following either never ends.
  fs::create_symlink("y", root / "work/x");
  fs::create_symlink("x", root / "work/y");
  fs::create_directory(root / "shared");
  fs::permissions(root / "shared", static_cast<fs::perms>(01777));
  const std::string w = (root / "work").string() + "/";
  const struct {
    std::string path;
    int flags;
    std::string gives;
  } cases[] = {
      {w + "a/b.txt", O_RDONLY, "found /work/a/b.txt"},
      {w + "a/new.txt", O_RDONLY, "absent /work/a/new.txt"},
      {w + "a/../b.txt", O_RDONLY, "found /work/b.txt"},
      {w + "l/b.txt", O_RDONLY, "found /srv/b.txt"},
      {w + "f.txt/", O_RDONLY, "Not a directory"},
      {w + "x", O_RDONLY, "Too many levels of symbolic links"},
      {"/dev/stdin", O_RDONLY, "given"},
      {"/dev/fd/987", O_RDONLY, "absent /proc/" + std::to_string(getpid()) + "/fd/987"},  // not open
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(root, c.path, c.flags), c.gives) << c.path;
}

TEST(Resolver, JudgesAnotherUsersEntriesInASharedFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's entries are made with chown, which needs root";
  TempDir dir;
  const fs::path root = dir.path();
  const fs::path shared = root / "shared";
  fs::create_directory(shared);
  // The mode is set after creation, since the umask would trim it: 01777 is writable by everyone,
  // with the sticky bit.
  fs::permissions(shared, static_cast<fs::perms>(01777));
  dir.write("shared/p.html", "nobody's");
  ASSERT_EQ(chown((shared / "p.html").c_str(), kOther, kOther), 0);
  fs::create_symlink("/etc/passwd", shared / "l.html");
  // lchown changes the link itself; chown would follow it and give away /etc/passwd.
  ASSERT_EQ(lchown((shared / "l.html").c_str(), kOther, kOther), 0);
  ASSERT_EQ(mkfifo((shared / "f").c_str(), 0600), 0);
  // A second name raises the FIFO's link count to 2, while its owner stays the user running the
  // test.
  fs::create_hard_link(shared / "f", shared / "f2");
  const std::string s = shared.string() + "/";
  EXPECT_EQ(outcome(root, s + "l.html", O_RDONLY), "refused");
  EXPECT_EQ(outcome(root, s + "p.html", O_WRONLY, Use::write), "refused");
  EXPECT_EQ(outcome(root, s + "p.html", O_RDONLY), "found /shared/p.html");
  EXPECT_EQ(outcome(root, s + "f", O_PATH), "refused");
}

}  // namespace
