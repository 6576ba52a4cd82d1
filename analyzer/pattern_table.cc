/*
 * Fills a pattern table: fourteen slots come from the pattern file, one line each, and two are set
 * to fixed texts. The progress text goes out before the file is opened, and a failed open or read
 * is told on the console and returned as false.
 */
#include "analyzer/pattern_table.h"

#include <optional>
#include <string>

#include "common/console.h"
#include "common/cp437.h"
#include "common/env.h"
#include "common/host_path.h"
#include "common/line_reader.h"

namespace {

constexpr std::size_t kSlotBuffer = 1000;

bool failLoad(Console& console) {
  console.cannotRead(kPatternFileName);
  return false;
}

}  // namespace

bool loadPatterns(PatternTable& patterns, Console& console, Env& env) {
  console.write(cp437::kProgressMark);
  console.write(std::string("Attaching stream and opening ") + kPatternFileName + " for parse.\n");

  LineReader file(kSlotBuffer, LineReader::LongLine::fail, 64 * 1024, [&console] { console.flush(); });
  console.flush();  // before an open that may wait (a FIFO)
  const std::optional<std::string> name = hostLocalFile(env, kPatternFileName);
  if (!name || !file.open(env.openForRead(*name))) return failLoad(console);

  using enum Slot;
  // A line's place in the file alone decides its slot, so this order is the file's format:
  // swapping two names here swaps their patterns.
  constexpr Slot kFileOrder[] = {connect,       newUser,         bbsSession,  lostCarrier,   mailerExcemption,
                                 online,        offline,         passwordSession, publicSession, unlistedSession,
                                 fileRequest,   answeringRing,   wazooSession, callingOut};
  for (Slot slot : kFileOrder) patterns[slot] = file.readLine();
  // Checked once after the loop, when slots may already be overwritten, so the table is not to be
  // used after false.
  if (file.readError()) return failLoad(console);

  patterns[nntpExcemption] = "++++++++++++ Logged Exception In NNTP ++++++++++++";
  patterns[nntpPostExcemption] = "++++++++++++ Logged Exception In NNTPPOST ++++++++++++";
  return true;
}
