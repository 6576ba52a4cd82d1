#include "common/console/terminal.h"

#include <cstdlib>

#include "common/text/ascii_case.h"
#include "common/text/cp437_utf8.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>

#include <atomic>
#include <exception>
#else
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>
#endif

namespace {

constexpr char kUnknown = '?';
constexpr unsigned char kLineFeed = '\n';

#if defined(_WIN32)

constexpr UINT kCodePage437 = 437;

// The console's own output code page while the program has it at 437, else
// 0: the one state that a control handler and a terminate handler can reach.
std::atomic<UINT> gOwnCodePage{0};
std::terminate_handler gTerminate = nullptr;

void setBackCodePage() {
  if (const UINT own = gOwnCodePage.exchange(0); own != 0) SetConsoleOutputCP(own);
}

BOOL WINAPI setBackOnSignal(DWORD) {
  setBackCodePage();
  return FALSE;  // the program ends as it would have
}

[[noreturn]] void setBackOnTerminate() {
  setBackCodePage();
  if (gTerminate != nullptr) gTerminate();
  std::abort();
}

Terminal consoleOf(std::FILE* file) {
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) return Terminal::none;
  const UINT own = GetConsoleOutputCP();
  if (own != kCodePage437 && own != 0 && SetConsoleOutputCP(kCodePage437) != 0) {
    gOwnCodePage = own;
    SetConsoleCtrlHandler(setBackOnSignal, TRUE);
    gTerminate = std::set_terminate(setBackOnTerminate);
  }
  return Terminal::codePage437;
}

#else

// The encoding of the locale the environment names, asked of a locale of
// its own, so that the program's global locale stays "C".  A locale the host
// does not have is known by its name.
bool environmentSpeaksUtf8() {
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale != static_cast<locale_t>(nullptr)) {
    const std::string_view codeset = nl_langinfo_l(CODESET, locale);
    const bool utf8 = codeset == "UTF-8" || codeset == "utf8";
    freelocale(locale);
    return utf8;
  }
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') return namesUtf8Locale(name);
  }
  return false;
}

#endif

// A control byte on a terminal: its glyph in UTF-8, else "?".
void appendVisible(Terminal terminal, unsigned char byte, std::string& out) {
  if (terminal == Terminal::utf8)
    appendUtf8(glyphOfCp437(byte), out);
  else
    out += kUnknown;
}

}  // namespace

Terminal terminalOf(std::FILE* out) {
#if defined(_WIN32)
  return consoleOf(out);
#else
  if (isatty(fileno(out)) == 0) return Terminal::none;
  return environmentSpeaksUtf8() ? Terminal::utf8 : Terminal::other;
#endif
}

void restoreConsoleCodePage() {
#if defined(_WIN32)
  if (gOwnCodePage == 0) return;
  SetConsoleCtrlHandler(setBackOnSignal, FALSE);
  std::set_terminate(gTerminate);
  setBackCodePage();
#endif
}

void appendForTerminal(Terminal terminal, TextOrigin origin, std::string_view text, std::string& out) {
  if (terminal == Terminal::none) {
    out.append(text);
    return;
  }
  out.reserve(out.size() + text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool ownControl = origin == TextOrigin::program || (origin == TextOrigin::file && byte == kLineFeed);
    if (isControlByte(byte) && !ownControl) {
      appendVisible(terminal, byte, out);
    } else if (origin == TextOrigin::file && terminal == Terminal::other && byte >= 0x80 && byte <= 0x9F) {
      out += kUnknown;
    } else if (terminal == Terminal::utf8 && origin != TextOrigin::commandLine && byte >= 0x80) {
      appendUtf8(unicodeOfCp437(byte), out);
    } else {
      out += c;
    }
  }
}

bool namesUtf8Locale(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view encoding = name.substr(dot + 1);
  encoding = encoding.substr(0, encoding.find('@'));
  return sameIgnoringCase(encoding, "UTF-8") || sameIgnoringCase(encoding, "utf8");
}
