// The wording of the sample installation's log messages: the 14 lines of the
// pattern file that VeltoLACFG writes from its Language.Txt (the sample
// installation test checks that it writes exactly these), for the tools and
// tests that need that wording.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace sample {

inline constexpr std::string_view kConnect = "CONNECT";
inline constexpr std::string_view kNewUser = "user logging on";
inline constexpr std::string_view kBbsSession = "BBS session begins";
inline constexpr std::string_view kLostCarrier = "Carrier lost";
inline constexpr std::string_view kMailerExcemption = "!! Mailer exception logged";
inline constexpr std::string_view kOnline = "VeltoBASE going online";
inline constexpr std::string_view kOffline = "VeltoBASE going offline";
inline constexpr std::string_view kPasswordSession = "Password protected mail session";
inline constexpr std::string_view kPublicSession = "Public mail session";
inline constexpr std::string_view kUnlistedSession = "Unlisted mail session";
inline constexpr std::string_view kFileRequest = "Processing file request";
inline constexpr std::string_view kAnsweringRing = "RING";
inline constexpr std::string_view kWazooSession = "***EMSI Mailer Session";
inline constexpr std::string_view kCallingOut = "Dialing out to ";

// In the pattern file's order.
inline constexpr std::array<std::string_view, 14> kPatternLines = {
    kConnect,         kNewUser,        kBbsSession,     kLostCarrier,     kMailerExcemption,
    kOnline,          kOffline,        kPasswordSession, kPublicSession,  kUnlistedSession,
    kFileRequest,     kAnsweringRing,  kWazooSession,   kCallingOut};

// The pattern file itself, each line ended by CR LF.
inline std::string patternFile() {
  std::string file;
  for (std::string_view line : kPatternLines) file.append(line).append("\r\n");
  return file;
}

}  // namespace sample
