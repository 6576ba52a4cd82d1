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
#include "common/screen/screen.h"

// How an Activity takes its lines: by the fast paths below (a line of a day
// already placed told by its first bytes, a connect of the day of the last
// one counted without looking its day up), or plainly, every line's stamp
// read whole: the twin the fast paths must agree with.
enum class Dating { fast, plain };

// When the log's lines happened, where their lead-ins tell it.
class Activity {
 public:
  explicit Activity(Dating dating = Dating::fast) : dating_(dating) {}

  std::array<std::int64_t, 24> connectsByHour{};
  bool hourKnown = false;  // some counted connect line gave its hour
  std::map<Day, std::int64_t> connectsByDay;

  // The earliest and latest dated lead-in of any line seen.
  std::optional<Stamp> first() const;
  std::optional<Stamp> last() const;

  // Takes a line's stamp, if its text's lead-in gives one, into the period.
  void seeLine(std::string_view line);
  // The same for a line as it stands in the file, from line to its line
  // feed, CRs and NULs still in it.
  void seeStored(const char* line, const char* lineFeed);
  // A connect line the scan counted.
  void seeConnect(std::string_view line);
  // Adds another log's activity: its connects, and its period's ends.
  void takeIn(const Activity& other);

 private:
  // Decides a line whose first length bytes, at leadIn, begin with the
  // date of a day within the period's ends, or are a lead-in of the day of
  // either end, by its time's text alone (times of one day order as their
  // texts do); false, deciding nothing, for any other.
  bool seenOnAKnownDay(const char* leadIn, std::size_t length);
  // Any other line's text.
  void seeStamped(std::string_view line);
  // A connect line of the day of the last one counted with a stamp, by its
  // first bytes; false, counting nothing, for any other.
  bool seenOnTheLastConnectsDay(std::string_view line);

  // The day of the last connect counted with a stamp: its date's text
  // ("MM/DD/YY ") and its count in connectsByDay, whose entries stay where
  // they are.  A copy starts without one, since the count it would point
  // to is the original's.
  struct LastConnectDay {
    char date[kLeadInDateLength] = {};
    std::int64_t* count = nullptr;
    LastConnectDay() = default;
    LastConnectDay(const LastConnectDay&) {}
    LastConnectDay& operator=(const LastConnectDay&) {
      count = nullptr;
      return *this;
    }
  };

  Dating dating_;
  LastConnectDay lastConnectDay_;

  // The lead-ins of the ends as they stand, when dated_: the period is
  // these texts, which are kept instead of their stamps because most lines
  // are placed by comparing texts.
  bool dated_ = false;
  char firstText_[kLeadInLength] = {};
  char lastText_[kLeadInLength] = {};
  // The date ("MM/DD/YY ") of a day strictly within the period's ends.
  char middleDay_[kLeadInDateLength] = {};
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

// The scan's line filter, which also takes every line the reader holds
// whole into the period, so that the lines the scan skips are dated too.
class DatingFilter final : public LineFilter {
 public:
  DatingFilter(LineFilter& filter, Activity& activity, ScreenEngine engine = fastestScreenEngine())
      : filter_(filter), activity_(activity), engine_(engine) {}
  Found firstInteresting(const char* begin, const char* end) override { return filter_.firstInteresting(begin, end); }
  void wholeLinesHeld(const char* begin, const char* end) override;

 private:
  LineFilter& filter_;
  Activity& activity_;
  const ScreenEngine engine_;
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
