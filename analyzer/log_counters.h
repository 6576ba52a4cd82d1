// Everything one analyzer run counts while it scans a log.
#pragma once

#include <cstdint>

// Plain record, owned by analyzeLog for the whole run and changed in place by
// the scan; each report writer gets its own copy.  The byte totals are
// unsigned 64-bit so that they stay right past 4 GiB; every other field is a
// signed 32-bit counter whose additions wrap (see addWrapping).
struct LogCounters {
  std::int32_t rate300;
  std::int32_t rate1200;
  std::int32_t rate2400;
  std::int32_t rate4800;
  std::int32_t rate7200;
  std::int32_t rate9600;
  std::int32_t rate12000;
  std::int32_t rate14400;
  std::int32_t rate16800;
  std::int32_t rate19200;
  std::int32_t rate21600;
  std::int32_t rate24000;
  std::int32_t rate26400;
  std::int32_t rate28800;
  std::int32_t rate31200;
  std::int32_t rate33600;
  std::int32_t rate38400;
  std::int32_t rate57600;
  std::int32_t rate64000;
  std::int32_t rate112500;
  std::int32_t faxConnects;
  std::int32_t otherConnects;
  std::int32_t bbsSessions;
  std::int32_t fileRequests;
  std::int32_t unlistedSessions;
  std::int32_t publicSessions;
  std::int32_t protectedSessions;
  std::int32_t dialOuts;
  std::uint64_t mailBytes;
  std::int32_t mailMinutes;
  std::int32_t mailSeconds;
  std::int32_t bbsFileCount;   // names in the BBS name table
  std::int32_t mailFileCount;  // names in the mail name table
  std::uint64_t bbsBytes;
  std::int32_t bbsMinutes;
  std::int32_t bbsSeconds;
  std::int32_t mailerExcemptions;
  std::int32_t nntpExcemptions;
  std::int32_t nntpPostExcemptions;

  bool operator==(const LogCounters&) const = default;
};

// Sets all 39 fields to 0.
void resetCounters(LogCounters& counters);
