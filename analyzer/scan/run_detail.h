// What the scan keeps for the web page and the JSON beyond the counters:
// gathered only when one of them is asked for, in memory that does not grow
// with the log (a day each, a number each of the names listed).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/scan/lead_in.h"
#include "analyzer/scan/name_table.h"
#include "common/file/line_reader.h"

// When the log's lines happened, where their lead-ins tell it.
struct Activity {
  std::array<std::int64_t, 24> connectsByHour{};
  bool hourKnown = false;  // some counted connect line gave its hour
  std::map<Day, std::int64_t> connectsByDay;
  std::optional<Stamp> first;  // the earliest and latest dated lead-in of any line
  std::optional<Stamp> last;

  // Takes a line's stamp, if its lead-in gives one, into the period.
  void seeLine(std::string_view line);
  // A connect line the scan counted.
  void seeConnect(std::string_view line);
  // Adds another log's activity: its connects, and its period's ends.
  void takeIn(const Activity& other);

 private:
  // The lead-ins that gave first and last, as they stand: a line of the
  // same day as either is placed by its time's text alone (times of one
  // day order as their texts do), without reading it whole.
  char firstText_[17] = {};
  char lastText_[17] = {};
  // The date ("MM/DD/YY ") of a day strictly within the period's ends.
  char middleDay_[9] = {};
  bool middleDayKnown_ = false;
};

// The transfers of one session kind, beyond the totals of the counters.
struct TransferDetail {
  std::int64_t count = 0;      // transfer lines taken as this kind
  std::int64_t notListed = 0;  // those that came when the name table was full
  std::uint64_t notListedBytes = 0;
  std::int64_t namesCut = 0;   // listed names longer than the table keeps
  std::vector<std::uint64_t> listedBytes;  // by the name table's entries: the bytes of each one's FIN line
};

struct RunDetail {
  Activity activity;
  TransferDetail bbs;
  TransferDetail mail;
};

// Adds the detail of the next log of a run to the run's sum: its bytes by
// name follow the earlier logs', as its names follow theirs in the tables.
void addDetail(RunDetail& sum, const RunDetail& next);

// The scan's line filter, which also takes into the period every line it
// finds nothing in (lines the scan never takes apart).
class DatingFilter final : public LineFilter {
 public:
  DatingFilter(LineFilter& filter, Activity& activity) : filter_(filter), activity_(activity) {}
  Found firstInteresting(const char* begin, const char* end) override;

 private:
  LineFilter& filter_;
  Activity& activity_;
};

// A listed name with how many times it was sent and the bytes its
// transfers' FIN lines gave.
struct FileRow {
  std::string_view name;  // into the name table
  std::int64_t count;
  std::uint64_t bytes;
};

// The listed names of one kind, one row a name (the table's names are
// lower-cased by then, so names that differed in letter case are one), most
// sent first, then most bytes, then by name.
std::vector<FileRow> fileRows(const NameTable& names, const TransferDetail& detail);
