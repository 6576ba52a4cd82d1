// Logs as an operator's logs may be, and worse, made from a stream of
// bytes (a fuzzer's input, or a random engine's): blank lines, lines of
// nothing but CRs, LF, CR LF and CR CR LF ends, lead-ins real, cut short,
// almost real and with a CR, a NUL or a high byte in them, dates that go
// back, lines of 0 to 1,100 bytes, sessions with transfer and FIN lines in
// the sample's wording, and bytes of any value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "tests/sample_patterns.h"

namespace hostile {

// The next byte of the stream; 0 once it is spent.
using Bytes = std::function<std::uint8_t()>;

// A lead-in of a day of December 1996 or early 1997 (a few days either side
// of Christmas), chosen by the stream: "MM/DD/YY HH:MM:SS".
inline std::string leadIn(const Bytes& next) {
  const unsigned day = 20u + next() % 16u;  // 20 to 35: the last four are January's
  const bool january = day > 31;
  const unsigned yearBefore = next() % 8 == 0 ? 1u : 0u;  // now and then the same day a year before
  char text[32];
  std::snprintf(text, sizeof text, "%02u/%02u/%02u %02u:%02u:%02u", january ? 1u : 12u, january ? day - 31 : day,
                (january ? 97u : 96u) - yearBefore, next() % 24u, next() % 60u, next() % 60u);
  return text;
}

// The lead-in spoiled in one byte, as a log may almost have it.
inline std::string almostLeadIn(const Bytes& next) {
  std::string text = leadIn(next);
  static constexpr std::string_view kSpoilers{"x/:. 9\r\n\0\x1A\xB3\xFF", 12};
  const std::size_t at = next() % text.size();
  const char spoiler = kSpoilers[next() % kSpoilers.size()];
  if (next() % 2 == 0)
    text[at] = spoiler;
  else
    text.insert(at, 1, spoiler);
  return text;
}

inline std::string message(const Bytes& next) {
  const std::string_view kMessages[] = {
      sample::kBbsSession, sample::kPublicSession, sample::kPasswordSession, sample::kUnlistedSession,
      "CONNECT 2400", "CONNECT 14400/ARQ", "CONNECT FAX", sample::kFileRequest, sample::kMailerExcemption,
      sample::kAnsweringRing, "Dialing out to 1:2/3", "report.zip (1024 bytes apx. 1 min)",
      "FIN: 5000 bytes 1 min 30 sec, 55 cps", "nothing to count"};
  return std::string(kMessages[next() % std::size(kMessages)]);
}

inline std::string lineEnd(const Bytes& next) {
  switch (next() % 4) {
    case 0: return "\n";
    case 1: return "\r\r\n";
    default: return "\r\n";
  }
}

// A log of about `lines` lines (a session's transfer takes three).
inline std::string log(const Bytes& next, std::size_t lines) {
  std::string log;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line;
    switch (next() % 14) {
      case 0: break;  // blank
      case 1: line = std::string(1u + next() % 3u, '\r'); break;
      case 2: line = leadIn(next).substr(0, next() % 17u); break;  // cut short
      case 3: line = almostLeadIn(next) + " " + message(next); break;
      case 4: line = leadIn(next) + " " + std::string(next() * 5u % 1100u, static_cast<char>('a' + next() % 26)); break;
      case 5: line = message(next); break;  // undated
      case 6:  // a session and its transfer, on one lead-in
      case 7: {
        const std::string lead = leadIn(next);
        line = lead + " " + std::string(next() % 2 ? sample::kBbsSession : sample::kPublicSession) + lineEnd(next);
        line += lead + " a" + std::to_string(next()) + ".zip (99 bytes apx. 1 min)" + lineEnd(next);
        line += (next() % 4 == 0 ? leadIn(next) : lead) + " FIN: " + std::to_string(next() * 1000u) +
                " bytes 1 min 7 sec, 9 cps";
        break;
      }
      case 8:
        for (unsigned n = next() % 40u; n > 0; --n) {
          const char c = static_cast<char>(next());
          if (c != '\n') line += c;
        }
        break;
      default: line = leadIn(next) + " " + message(next); break;
    }
    log += line;
    if (i + 1 < lines || next() % 2 == 0) log += lineEnd(next);
  }
  return log;
}

}  // namespace hostile
