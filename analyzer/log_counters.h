// Everything one analyzer run counts while it scans a log.
#pragma once

#include <cstdint>

// Plain record, owned by analyzeLog for the whole run and changed in place by
// the scan; each report writer gets its own copy.  The byte totals are
// unsigned 64-bit so that they stay right past 4 GiB; every other field is a
// signed 32-bit counter whose additions wrap (see addWrapping).
struct LogCounters {
  std::int32_t rate300 = 0;
  std::int32_t rate1200 = 0;
  std::int32_t rate2400 = 0;
  std::int32_t rate4800 = 0;
  std::int32_t rate7200 = 0;
  std::int32_t rate9600 = 0;
  std::int32_t rate12000 = 0;
  std::int32_t rate14400 = 0;
  std::int32_t rate16800 = 0;
  std::int32_t rate19200 = 0;
  std::int32_t rate21600 = 0;
  std::int32_t rate24000 = 0;
  std::int32_t rate26400 = 0;
  std::int32_t rate28800 = 0;
  std::int32_t rate31200 = 0;
  std::int32_t rate33600 = 0;
  std::int32_t rate38400 = 0;
  std::int32_t rate57600 = 0;
  std::int32_t rate64000 = 0;
  std::int32_t rate112500 = 0;
  std::int32_t faxConnects = 0;
  std::int32_t otherConnects = 0;
  std::int32_t bbsSessions = 0;
  std::int32_t fileRequests = 0;
  std::int32_t unlistedSessions = 0;
  std::int32_t publicSessions = 0;
  std::int32_t protectedSessions = 0;
  std::int32_t dialOuts = 0;
  std::uint64_t mailBytes = 0;
  std::int32_t mailMinutes = 0;
  std::int32_t mailSeconds = 0;
  std::int32_t bbsFileCount = 0;   // names in the BBS name table
  std::int32_t mailFileCount = 0;  // names in the mail name table
  std::uint64_t bbsBytes = 0;
  std::int32_t bbsMinutes = 0;
  std::int32_t bbsSeconds = 0;
  std::int32_t mailerExcemptions = 0;
  std::int32_t nntpExcemptions = 0;
  std::int32_t nntpPostExcemptions = 0;

  bool operator==(const LogCounters&) const = default;
};

// Sets all 39 fields to 0.
inline void resetCounters(LogCounters& counters) { counters = LogCounters{}; }

// Wrapping 32-bit additions for the counters: the low 32 bits of the amount
// are added modulo 2 to the power 32, without undefined behaviour.
inline void addWrapping(std::int32_t& counter, std::int64_t amount) {
  counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) +
                                      static_cast<std::uint32_t>(static_cast<std::uint64_t>(amount)));
}
inline void bump(std::int32_t& counter) { addWrapping(counter, 1); }

