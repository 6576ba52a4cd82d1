// Everything one analyzer run counts while it scans a log.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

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


// The 20 modem rates the record counts, slowest first, by their names.
struct RateField {
  std::int64_t rate;
  const char* name;
  std::int32_t LogCounters::*count;
};
inline constexpr RateField kRateFields[] = {
    {300, "300", &LogCounters::rate300},
    {1200, "1200", &LogCounters::rate1200},
    {2400, "2400", &LogCounters::rate2400},
    {4800, "4800", &LogCounters::rate4800},
    {7200, "7200", &LogCounters::rate7200},
    {9600, "9600", &LogCounters::rate9600},
    {12000, "12000", &LogCounters::rate12000},
    {14400, "14400", &LogCounters::rate14400},
    {16800, "16800", &LogCounters::rate16800},
    {19200, "19200", &LogCounters::rate19200},
    {21600, "21600", &LogCounters::rate21600},
    {24000, "24000", &LogCounters::rate24000},
    {26400, "26400", &LogCounters::rate26400},
    {28800, "28800", &LogCounters::rate28800},
    {31200, "31200", &LogCounters::rate31200},
    {33600, "33600", &LogCounters::rate33600},
    {38400, "38400", &LogCounters::rate38400},
    {57600, "57600", &LogCounters::rate57600},
    {64000, "64000", &LogCounters::rate64000},
    {112500, "112500", &LogCounters::rate112500},
};

// The mail sessions of the three kinds, added as the Connects report adds
// them (wrapping).
inline std::int32_t mailSessions(const LogCounters& c) {
  std::int32_t sessions = c.protectedSessions;
  addWrapping(sessions, c.unlistedSessions);
  addWrapping(sessions, c.publicSessions);
  return sessions;
}

// Every connect counted: the 20 rates, FAX and other, in 64 bits.
inline std::int64_t totalConnects(const LogCounters& c) {
  std::int64_t total = std::int64_t{c.faxConnects} + c.otherConnects;
  for (const RateField& field : kRateFields) total += c.*field.count;
  return total;
}

// The 39 fields, by their names, in the record's order: a count or a byte
// total each.
struct CounterField {
  std::string_view name;
  std::int32_t LogCounters::*count;
  std::uint64_t LogCounters::*bytes;
};

inline constexpr CounterField kCounterFields[] = {
    {"rate300", &LogCounters::rate300, nullptr},
    {"rate1200", &LogCounters::rate1200, nullptr},
    {"rate2400", &LogCounters::rate2400, nullptr},
    {"rate4800", &LogCounters::rate4800, nullptr},
    {"rate7200", &LogCounters::rate7200, nullptr},
    {"rate9600", &LogCounters::rate9600, nullptr},
    {"rate12000", &LogCounters::rate12000, nullptr},
    {"rate14400", &LogCounters::rate14400, nullptr},
    {"rate16800", &LogCounters::rate16800, nullptr},
    {"rate19200", &LogCounters::rate19200, nullptr},
    {"rate21600", &LogCounters::rate21600, nullptr},
    {"rate24000", &LogCounters::rate24000, nullptr},
    {"rate26400", &LogCounters::rate26400, nullptr},
    {"rate28800", &LogCounters::rate28800, nullptr},
    {"rate31200", &LogCounters::rate31200, nullptr},
    {"rate33600", &LogCounters::rate33600, nullptr},
    {"rate38400", &LogCounters::rate38400, nullptr},
    {"rate57600", &LogCounters::rate57600, nullptr},
    {"rate64000", &LogCounters::rate64000, nullptr},
    {"rate112500", &LogCounters::rate112500, nullptr},
    {"faxConnects", &LogCounters::faxConnects, nullptr},
    {"otherConnects", &LogCounters::otherConnects, nullptr},
    {"bbsSessions", &LogCounters::bbsSessions, nullptr},
    {"fileRequests", &LogCounters::fileRequests, nullptr},
    {"unlistedSessions", &LogCounters::unlistedSessions, nullptr},
    {"publicSessions", &LogCounters::publicSessions, nullptr},
    {"protectedSessions", &LogCounters::protectedSessions, nullptr},
    {"dialOuts", &LogCounters::dialOuts, nullptr},
    {"mailBytes", nullptr, &LogCounters::mailBytes},
    {"mailMinutes", &LogCounters::mailMinutes, nullptr},
    {"mailSeconds", &LogCounters::mailSeconds, nullptr},
    {"bbsFileCount", &LogCounters::bbsFileCount, nullptr},
    {"mailFileCount", &LogCounters::mailFileCount, nullptr},
    {"bbsBytes", nullptr, &LogCounters::bbsBytes},
    {"bbsMinutes", &LogCounters::bbsMinutes, nullptr},
    {"bbsSeconds", &LogCounters::bbsSeconds, nullptr},
    {"mailerExcemptions", &LogCounters::mailerExcemptions, nullptr},
    {"nntpExcemptions", &LogCounters::nntpExcemptions, nullptr},
    {"nntpPostExcemptions", &LogCounters::nntpPostExcemptions, nullptr},
};
static_assert(std::size(kCounterFields) == 39, "every field of LogCounters");

// Adds a line's counters to the sum, each as the record adds: the counts
// wrapping, the byte totals in 64 bits.
inline void addCounters(LogCounters& sum, const LogCounters& line) {
  for (const CounterField& field : kCounterFields) {
    if (field.bytes != nullptr)
      sum.*field.bytes += line.*field.bytes;
    else
      addWrapping(sum.*field.count, line.*field.count);
  }
}
