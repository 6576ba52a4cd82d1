// Writes a realistic line log of about the size asked for to standard
// output, the same bytes for the same seed: CR LF lines of 40 to 90
// characters, about a quarter of them events the analyzer counts (with a few
// percent transfer lines and their FIN lines), worded as the sample
// installation's language file words them.
//
//   generate_log BYTES [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/sample_patterns.h"

namespace {

// Builds a synthetic log in memory and sends it to standard output in blocks. The caller repeats
// writeSomeLines until written() reaches the size it wants, then calls flush once, since no
// destructor writes out what is still buffered. Each round picks a kind of event, and line() puts
// the time stamp before the message, pads it and appends it to buffer_. All random choices draw on
// the one seeded generator and all stamps on the one running clock, so the order of calls decides
// the output.
class LogWriter {
 public:
  explicit LogWriter(std::uint32_t seed) : random_(seed) {}

  std::uint64_t written() const { return written_; }

  void writeSomeLines() {
    // The limits below are cumulative, so a kind's share is its limit less the one before:
    // connects take 830 to 899, or 70 rounds in 1000. Widening one kind narrows the next unless
    // the later limits move too.
    const int roll = pick(1000);
    if (roll < 750) return quiet();
    if (roll < 830) return line(std::string(sample::kAnsweringRing));
    if (roll < 900) return line(std::string(sample::kConnect) + " " + std::string(oneOf(kRates)));
    if (roll < 915) return line(std::string(oneOf(kSessions)) + " with 1:" + number(100, 999) + "/" + number(1, 99));
    if (roll < 925) return line(std::string(sample::kBbsSession) + " for " + std::string(oneOf(kCallers)));
    if (roll < 960) return transfer();
    if (roll < 975) return line(std::string(sample::kLostCarrier) + " after " + number(1, 59) + " minutes");
    if (roll < 982) return line(std::string(sample::kFileRequest) + " for " + std::string(oneOf(kFiles)));
    if (roll < 990) return line(std::string(sample::kCallingOut) + "1:" + number(100, 999) + "/" + number(1, 99));
    if (roll < 993) return line(std::string(sample::kWazooSession));
    if (roll < 995) return line(std::string(sample::kNewUser) + ": " + std::string(oneOf(kCallers)));
    if (roll < 997) return line(std::string(sample::kMailerExcemption) + ", code " + number(1, 99));
    if (roll < 998) return line("++++++++++++ Logged Exception In NNTP ++++++++++++");
    if (roll < 999) return line("++++++++++++ Logged Exception In NNTPPOST ++++++++++++");
    return line(std::string(pick(2) ? sample::kOnline : sample::kOffline));
  }

  void flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    buffer_.clear();
  }

 private:
  static constexpr std::string_view kRates[] = {"2400",  "9600/ARQ",         "14400/ARQ/V42BIS", "28800/ARQ",
                                                "33600", "31200/ARQ/V42BIS", "57600",            "FAX",
                                                "115200", "64000",           "1200",             "19200/REL"};
  static constexpr std::string_view kSessions[] = {sample::kPasswordSession, sample::kPublicSession,
                                                   sample::kUnlistedSession};
  static constexpr std::string_view kCallers[] = {"Joe Smith", "Ann Lee", "Sysop", "Kim Berg", "Tom Waits"};
  static constexpr std::string_view kFiles[] = {"NODELIST.Z52", "VELTO97.ZIP", "Readme.Txt", "00ff12a4.PKT",
                                                "MAILBAG.MO1",  "files.bbs",   "FIDONEWS.F12", "Doom2Wad.Zip"};
  static constexpr std::string_view kQuiet[] = {
      "Scanning message base", "Packet from 1:234/5 unpacked", "Caller hung up", "Tossing echomail",
      "Outbound queue checked", "Time left for caller", "Reading netmail area", "Session handshake",
      "Modem answer string sent", "Nodelist index updated", "Door game closed", "Menu shown to caller"};
  static constexpr std::string_view kWords[] = {"area", "node", "echo", "queue", "local", "remote", "index",
                                                "packet", "status", "done", "ok", "next", "user", "timer"};

  // Gives 0 to below - 1, so below must be at least 1. One more or one fewer call changes
  // everything drawn after it for the same seed.
  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
  // Both ends are included: number(1, 99) adds 0 to 98 to 1.
  std::string number(int low, int high) { return std::to_string(low + pick(high - low + 1)); }
  template <std::size_t N>
  std::string_view oneOf(const std::string_view (&choices)[N]) {
    return choices[pick(static_cast<int>(N))];
  }

  std::string leadIn() {
    // Steps of 0 to 39 seconds let neighbouring lines share a stamp but not run backwards, until
    // the day returns to 01 after 28 days.
    seconds_ += static_cast<std::uint32_t>(pick(40));
    char text[32];
    // With seconds_ at 90061 this gives "12/02/96 01:01:01 ", always 18 characters, the width
    // line() reckons with.
    std::snprintf(text, sizeof text, "12/%02u/96 %02u:%02u:%02u ", 1 + seconds_ / 86400 % 28, seconds_ / 3600 % 24,
                  seconds_ / 60 % 60, seconds_ % 60);
    return text;
  }

  // Pads the message with words until the line has 40 to 90 characters.
  void line(std::string message) {
    std::string text = leadIn() + message;
    const std::size_t target = 40 + static_cast<std::size_t>(pick(51));
    while (text.size() < target) text.append(" ").append(oneOf(kWords));
    // The last word may overshoot, so the line is cut to 90, but only when the stamp and message
    // fit in that by themselves. The cut thus takes padding only, and a message over 72 characters
    // stays whole.
    if (text.size() > 90 && message.size() + 18 <= 90) text.resize(90);
    buffer_ += text;
    buffer_ += "\r\n";
    // The 2 is for CR LF.
    written_ += text.size() + 2;
    if (buffer_.size() > (1u << 20)) flush();
  }

  void quiet() { line(std::string(oneOf(kQuiet))); }

  void transfer() {
    const int bytes = 200 + pick(2000000);
    // Starting from 1 keeps the division for cps below from dividing by zero. For 100000 bytes at
    // a drawn rate of 1000, seconds is 101: the first line announces 2 min, and the FIN line
    // reports 1 min 41 sec, 990 cps.
    const int seconds = 1 + bytes / (240 + pick(3000));
    line(std::string(oneOf(kFiles)) + " (" + std::to_string(bytes) + " bytes apx. " +
         std::to_string(seconds / 60 + 1) + " min)");
    line("FIN: " + std::to_string(bytes) + " bytes " + std::to_string(seconds / 60) + " min " +
         std::to_string(seconds % 60) + " sec, " + std::to_string(bytes / seconds) + " cps");
  }

  std::mt19937 random_;
  std::string buffer_;
  // Includes bytes still waiting in buffer_, so it can run ahead of what has been output.
  std::uint64_t written_ = 0;
  std::uint32_t seconds_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: generate_log BYTES [SEED]\n", stderr);
    return 2;
  }
  // Text that doesn't start with a number reads as 0, which gives an empty log. Otherwise the
  // output ends on a whole line and may exceed the size a little.
  const std::uint64_t size = std::strtoull(argv[1], nullptr, 10);
  const auto seed = static_cast<std::uint32_t>(argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 1);
  LogWriter writer(seed);
  while (writer.written() < size) writer.writeSomeLines();
  writer.flush();
  return 0;
}
