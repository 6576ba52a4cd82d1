// The search texts of the scan, loaded from the pattern file.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "common/file/pattern_file.h"

class Console;
class Env;

// The slots in scan order.  Lines 1 to 5 of the pattern file fill slots 0 to
// 4, lines 6 to 14 fill slots 7 to 15; slots 5 and 6 are fixed texts.
enum class Slot : int {
  connect,
  newUser,
  bbsSession,
  lostCarrier,
  mailerExcemption,
  nntpExcemption,
  nntpPostExcemption,
  online,
  offline,
  passwordSession,
  publicSession,
  unlistedSession,
  fileRequest,
  answeringRing,
  wazooSession,
  callingOut,
};
inline constexpr int kSlotCount = 16;

// Each slot holds at most 999 characters; filled once by loadPatterns and
// read-only afterwards.
struct PatternTable {
  std::array<std::string, kSlotCount> slots;

  std::string& operator[](Slot slot) { return slots[static_cast<std::size_t>(slot)]; }
  const std::string& operator[](Slot slot) const { return slots[static_cast<std::size_t>(slot)]; }
};

// Fills every slot from the pattern file in the current directory, and
// returns the host name it was read under; nullopt, after the error
// message, when the file cannot be opened or read.
std::optional<std::string> loadPatterns(PatternTable& patterns, Console& console, Env& env);
