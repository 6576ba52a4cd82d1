// When the console hands its bytes on: a message meant to stay visible is
// written at once to a terminal, and with the next flush anywhere else.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/console/console.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

long sizeOf(std::FILE* file) {
  std::fflush(file);
  std::fseek(file, 0, SEEK_END);
  return std::ftell(file);
}

TEST(Console, WritesToAFileWaitForAFlushButKeepTheirOrder) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  {
    Console console(out, err);
    console.write("one ");
    console.flushIfWatched();
    EXPECT_EQ(sizeOf(out), 0);
    console.flush();
    EXPECT_EQ(sizeOf(out), 4);
    console.write("two ");
    console.flushIfWatched();
    console.error("!");  // the error stream comes after what went before it
    EXPECT_EQ(sizeOf(out), 8);
    console.write("three");
  }
  EXPECT_EQ(sizeOf(out), 13);
  std::fclose(out);
  std::fclose(err);
}

#if !defined(_WIN32)
// What the terminal's other end can read at once.
std::string readable(int master) {
  std::string got;
  char buffer[256];
  pollfd ready{master, POLLIN, 0};
  for (int wait = 1000; poll(&ready, 1, wait) == 1 && (ready.revents & POLLIN) != 0; wait = 0) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(Console, AMessageMeantToStayVisibleReachesATerminalAtOnce) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::FILE* terminal = std::fopen(ptsname(master), "w");
  ASSERT_NE(terminal, nullptr);
  std::setvbuf(terminal, nullptr, _IONBF, 0);
  {
    Console console(terminal, terminal);
    console.write("alarm");
    console.flushIfWatched();
    EXPECT_EQ(readable(master), "alarm");
  }
  std::fclose(terminal);
  close(master);
}

// The line that says why a file failed is the error stream's: a control
// byte of it (a host path may hold any) reaches a terminal as "?", and a
// file as it is.
TEST(Console, TheLineSayingWhyShowsNoControlByteOnATerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  std::FILE* terminal = fdopen(slave, "w");
  ASSERT_NE(terminal, nullptr);
  std::setvbuf(terminal, nullptr, _IONBF, 0);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    Console console(file, terminal);
    console.nameProgram("VeltoLA");
    // C0, DEL, C1 as a byte alone (0x9B, a CSI) and encoded (U+0085) are
    // each one "?"; other UTF-8 stays.
    console.explain("/tmp/a\x1B[2Jb\x7F\x9B" "1m\xC2\x85\xC3\xA9\xC4\x81", "Permission denied", "a hint");
    EXPECT_EQ(readable(master), "VeltoLA: /tmp/a?[2Jb??1m?\xC3\xA9\xC4\x81: Permission denied - a hint\n");
    // The one-line message goes as written: its name as the operator typed it.
    console.cannotRead("\x85.txt");
    EXPECT_EQ(readable(master), "***ERROR: Cannot open \x85.txt for read!***\n");
  }
  std::string captured;
  std::string errors;
  {
    Console console(captured, errors);
    console.nameProgram("VeltoLACFG");
    console.explain("a\x01b", "Is a directory");
  }
  EXPECT_EQ(errors, "VeltoLACFG: a\x01b: Is a directory\n");
  std::fclose(terminal);
  std::fclose(file);
  close(master);
}
#endif

}  // namespace
