#include "creator/create_pattern_file.h"

#include <memory>
#include <string>
#include <string_view>

#include "common/console/command_line.h"
#include "common/console/console.h"
#include "common/console/exit_status.h"
#include "common/file/env.h"
#include "common/file/line_reader.h"
#include "common/file/rewindable.h"
#include "common/file/pattern_file.h"
#include "common/text/cp437.h"
#include "creator/entry_text.h"

namespace {

constexpr std::size_t kLineBuffer = 400;
constexpr int kSearchLimit = 4000;
constexpr std::string_view kFiller = "********************\r\n";

// The entries of pattern-file lines 2 to 11, in the order they are sought.
constexpr std::string_view kForwardTags[] = {"#100", "#239", "#243", "#706", "#714",
                                             "#715", "#757", "#758", "#759", "#781"};
constexpr std::string_view kCallingOutTag = "#704";

// The texts gathered so far for the pattern file, with CR LF line ends.
using PatternText = std::string;

// Searches up to 4000 lines, from where the last search stopped, for tag;
// writes its text, or the filler line and goes back to the file's start.
// Once the file is exhausted, the empty texts left to read hold no tag.
// Whether the tag was found.
bool searchForward(std::string_view tag, LineReader& languageFile, PatternText& patternFile) {
  bool found = false;
  for (int count = 0; !found && count < kSearchLimit && !languageFile.exhausted(); ++count)
    copyEntryText(languageFile.readLine(), tag, languageFile, patternFile, found);
  if (found) return true;
  languageFile.rewind();
  patternFile += kFiller;
  return false;
}

// The calling-out entry is cut at its first percent sign; an unfound entry
// leaves the file where it is, since nothing is sought after it.  Whether
// the entry was found.
bool searchCallingOut(LineReader& languageFile, PatternText& patternFile) {
  for (int count = 0; count < kSearchLimit && !languageFile.exhausted(); ++count) {
    if (languageFile.readLine().find(kCallingOutTag) == std::string_view::npos) continue;
    appendEntryText(languageFile, patternFile, true);
    return true;
  }
  patternFile += kFiller;
  return false;
}

int failLanguageFile(Console& console, Env& env, const char* name, std::string_view reason) {
  console.cannotRead(name);
  console.explain(env.shownPath(name), reason);
  return kExitLanguageFile;
}

// A wrong command line: the usage text, then the line saying why.
int failUsage(Console& console, std::string_view problem) {
  printCreatorUsage(console);
  console.error("VeltoLACFG: " + std::string(problem) + " - VeltoLACFG --help shows the usage\n");
  return kExitUsage;
}

int failPatternFile(Console& console, Env& env, std::string_view reason) {
  console.cannotWrite(kPatternFileName);
  console.explain(env.shownPath(kPatternFileName), reason);
  return kExitPatternFileWrite;
}

}  // namespace

int createPatternFile(int argc, const char* const argv[], Console& console, Env& env) {
  console.nameProgram("VeltoLACFG");
  if (answeredRequest(argc, argv, "VeltoLACFG", printCreatorUsage, console)) return kExitComplete;
  if (argc < 2) return failUsage(console, "no language file given");
  if (argc > 2) return failUsage(console, std::string(argv[2]) + ": one language file only");
  const char* const languageName = argv[1];
  // The language file may not be the file the run replaces: the patterns
  // would be made from the patterns.
  if (env.sameFile(languageName, kPatternFileName, true))
    return failUsage(console, std::string(languageName) + ": is the pattern file " + kPatternFileName +
                                  ", which the run replaces");
  console.write("VeltoLACFG-VeltoLA.Cfg creator. ");
  console.write("Revision B");
  console.write("\n");
  console.write(cp437::kProgressMark);
  console.write("Attaching stream and opening ");
  console.writeTyped(languageName);
  console.write(" for parse.\n");
  LineReader languageFile(kLineBuffer, LineReader::LongLine::fail, 64 * 1024, [&console] { console.flush(); });
  console.flush();  // before an open that may wait (a FIFO)
  Opened<ReadableFile> opened = env.openForRead(languageName);
  if (!opened.file) return failLanguageFile(console, env, languageName, opened.reason);
  // The file is searched from its start again and again: a pipe's bytes
  // are kept to be read again.
  if (!languageFile.open(rewindable(std::move(opened.file))))
    return failLanguageFile(console, env, languageName, kReadFailed);

  console.write(cp437::kProgressMark);
  console.write(std::string("Attaching stream and opening ") + kPatternFileName + " for write.\n");
  console.flush();
  // The old pattern file stays as it is until the new one is put in place.
  const Opened<ReplacementFile> patternFile = env.openToReplace(kPatternFileName);
  if (!patternFile.file) return failPatternFile(console, env, patternFile.reason);

  PatternText text = "CONNECT\r\n";
  bool anyFound = false;
  for (std::string_view tag : kForwardTags) anyFound |= searchForward(tag, languageFile, text);
  text += "RING\r\n";
  text += "***EMSI Mailer Session\r\n";
  languageFile.rewind();
  anyFound |= searchCallingOut(languageFile, text);

  // Nothing read can be trusted: the replacement is dropped unused.
  if (languageFile.readError()) return failLanguageFile(console, env, languageName, kReadFailed);
  if (!patternFile.file->commit(text)) return failPatternFile(console, env, patternFile.file->failure());
  // A file in which no entry stands is no language file: the pattern file
  // that it gives would find no session.
  if (!anyFound)
    console.error(std::string("***WARNING: No language entry found in ") + languageName +
                  "; VeltoLA.Cfg holds fillers only!***\n");
  return kExitComplete;
}

void printCreatorUsage(Console& console) {
  console.write("VeltoLACFG Usage is:\n");
  console.write("  VeltoLACFG.Exe Language.Text \n");
  console.write("                    ^^^^^^^^^ Should be the language file you want processed.\n");
  console.write(" REMEMBER TO RUN VeltoLACFG FROM THE SAME DIRECTORY AS YOUR LANGUAGE FILE!\n");
}
