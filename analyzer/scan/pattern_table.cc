/*
 * Fills the scan's 16 search texts, 14 from successive lines of the pattern file and two from
 * constants, while telling the console of progress. Failures before or during reading go through
 * one helper, which prints the message and yields nullopt; some slots may be filled by then, so
 * the table is complete only when a name comes back.
 */
#include "analyzer/scan/pattern_table.h"

#include <optional>
#include <string>

#include "common/console/console.h"
#include "common/file/env.h"
#include "common/file/host_path.h"
#include "common/file/line_reader.h"
#include "common/text/cp437.h"

namespace {

constexpr std::size_t kSlotBuffer = 1000;

// The hint is for a pattern file that is not there at all.
std::nullopt_t failLoad(Console& console, Env& env, const std::string& name, std::string_view reason, bool missing = false) {
  console.cannotRead(kPatternFileName);
  console.explain(env.shownPath(name), reason,
                  missing ? "run VeltoLACFG LANGUAGE-FILE in this directory first: it makes the pattern file" : "");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> loadPatterns(PatternTable& patterns, Console& console, Env& env) {
  console.write(cp437::kProgressMark);
  console.write(std::string("Attaching stream and opening ") + kPatternFileName + " for parse.\n");

  LineReader file(kSlotBuffer, LineReader::LongLine::fail, 64 * 1024, [&console] { console.flush(); });
  console.flush();  // before an open that may wait (a FIFO)
  const std::optional<std::string> name = env.hostLocalFile(kPatternFileName);
  // No host name exists yet at this point, so the message shows the plain pattern file name.
  if (!name) return failLoad(console, env, kPatternFileName, "the directory could not be searched");
  Opened<ReadableFile> opened = env.openForRead(*name);
  if (!opened.file) {
    const bool missing = env.entryStatus(*name, false).lookup == Lookup::absent;
    return failLoad(console, env, *name, opened.reason, missing);
  }
  if (!file.open(std::move(opened.file))) return failLoad(console, env, *name, kReadFailed);

  using enum Slot;
  // Position here decides which line a slot gets: the sixth line goes to online, slot 7.
  // Reordering the list silently assigns texts to the wrong slots.
  constexpr Slot kFileOrder[] = {connect,       newUser,         bbsSession,  lostCarrier,   mailerExcemption,
                                 online,        offline,         passwordSession, publicSession, unlistedSession,
                                 fileRequest,   answeringRing,   wazooSession, callingOut};
  for (Slot slot : kFileOrder) patterns[slot] = file.readLine();
  // Checked once after all 14 reads, since the loop stores each line without testing it.
  if (file.readError()) return failLoad(console, env, *name, kReadFailed);

  patterns[nntpExcemption] = "++++++++++++ Logged Exception In NNTP ++++++++++++";
  patterns[nntpPostExcemption] = "++++++++++++ Logged Exception In NNTPPOST ++++++++++++";
  return name;
}
