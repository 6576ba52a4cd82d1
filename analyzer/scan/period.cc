#include "analyzer/scan/period.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kLeadIn = 17;  // "MM/DD/YY HH:MM:SS"
constexpr std::size_t kBlock = 256 * 1024;

// The number of `digits` digits at word[at], or -1.
int digitsAt(std::string_view word, std::size_t at, std::size_t digits) {
  if (word.size() < at + digits) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    if (word[i] < '0' || word[i] > '9') return -1;
    value = value * 10 + (word[i] - '0');
  }
  return value;
}

class PeriodLog : public ReadableFile {
 public:
  PeriodLog(std::unique_ptr<ReadableFile> log, const Period& period)
      : log_(std::move(log)), period_(period), block_(kBlock) {}

  // The lines handed on are copied a run of them at a time: a run of lines
  // of the block that follow one another goes in one copy.
  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    std::size_t got = 0;
    const char* run = nullptr;  // in the block
    std::size_t runLength = 0;
    const auto handOn = [&] {
      if (runLength != 0) std::memcpy(buffer + got, run, runLength);
      got += runLength;
      runLength = 0;
    };
    while (got + runLength < size) {
      if (held_ < heldEnd_) {
        handOn();
        const std::size_t n = std::min(size - got, heldEnd_ - held_);
        std::memcpy(buffer + got, lead_.data() + held_, n);
        held_ += n;
        got += n;
        continue;
      }
      if (pos_ == end_) {
        handOn();
        const std::optional<std::size_t> filled = log_->read(block_.data(), block_.size());
        if (!filled) return std::nullopt;
        pos_ = 0;
        end_ = *filled;
        // The end of the log, as it stands now: a line begun is what it is.
        if (end_ == 0) {
          if (state_ == State::lead && !lead_.empty()) decideLead();
          if (held_ < heldEnd_) continue;
          break;
        }
        continue;
      }
      if (state_ == State::lead) {
        if (!decideInPlace()) {
          handOn();
          takeLead();
        }
        continue;
      }
      const char* const from = block_.data() + pos_;
      const std::size_t room = state_ == State::pass ? size - got - runLength : end_ - pos_;
      const void* const lineFeed = std::memchr(from, '\n', std::min(room, end_ - pos_));
      const std::size_t n =
          lineFeed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from) + 1
                              : std::min(room, end_ - pos_);
      if (state_ == State::pass) {
        if (run + runLength != from) {
          handOn();
          run = from;
        }
        runLength += n;
      }
      pos_ += n;
      if (lineFeed != nullptr) state_ = State::lead;
    }
    handOn();
    return got;
  }

  bool rewind() override {
    state_ = State::lead;
    pos_ = end_ = held_ = heldEnd_ = 0;
    lead_.clear();
    leadText_.clear();
    lastDay_.reset();
    lastDate_.reset();
    return log_->rewind();
  }

 private:
  enum class State { lead, pass, skip };

  // The day of the line that starts at pos_, told from the block where its
  // whole lead-in stands there without a CR or a line feed (the common
  // case): the line is then handed on or skipped from the block itself.
  bool decideInPlace() {
    if (end_ - pos_ < kLeadIn) return false;
    const char* const lead = block_.data() + pos_;
    bool plain = true;
    for (std::size_t i = 0; i < kLeadIn; ++i) plain &= lead[i] != '\r' && lead[i] != '\n';
    if (!plain) return false;
    // A lead-in of the date of the last one read here is of that day: with
    // a real time its own, without one the nearest dated line's before it,
    // which is that one (lastDate_ is set only while it is lastDay_).
    if (lastDate_ && std::memcmp(lead, lastLead_, kDateLength) == 0) {
      state_ = lastIn_ ? State::pass : State::skip;
      return true;
    }
    if (const std::optional<Stamp> stamp = stampOf(std::string_view(lead, kLeadIn))) {
      lastDay_ = lastDate_ = stamp->date();
      lastIn_ = period_.holds(*lastDay_);
      std::memcpy(lastLead_, lead, kDateLength);
    }
    state_ = lastDay_ && period_.holds(*lastDay_) ? State::pass : State::skip;
    return true;
  }

  // Takes the bytes of a line's start until its lead-in is known, or the
  // line ends.
  void takeLead() {
    if (heldEnd_ != 0) {  // the last line's start, handed on
      lead_.clear();
      held_ = heldEnd_ = 0;
    }
    while (pos_ < end_) {
      const char c = block_[pos_++];
      lead_ += c;
      if (c == '\n') break;
      if (c != '\r') leadText_ += c;
      if (leadText_.size() == kLeadIn) break;
    }
    if (lead_.back() == '\n' || leadText_.size() == kLeadIn) decideLead();
  }

  // The line's day is known: its start is held to be handed on, or dropped.
  void decideLead() {
    if (const std::optional<Stamp> stamp = stampOf(leadText_)) lastDay_ = stamp->date();
    lastDate_.reset();
    const bool in = lastDay_ && period_.holds(*lastDay_);
    const bool ended = lead_.back() == '\n';
    held_ = 0;
    heldEnd_ = in ? lead_.size() : 0;
    if (!in) lead_.clear();
    leadText_.clear();
    state_ = ended ? State::lead : in ? State::pass : State::skip;
  }

  std::unique_ptr<ReadableFile> log_;
  const Period period_;
  std::vector<char> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  State state_ = State::lead;
  std::string lead_;      // the line's first bytes, as read
  std::string leadText_;  // the same without CRs
  std::size_t held_ = 0;  // what of lead_ is handed on, up to heldEnd_
  std::size_t heldEnd_ = 0;
  std::optional<Day> lastDay_;  // of the nearest dated line so far
  // The date part ("MM/DD/YY ") of the last dated lead-in read in place,
  // and its day, while no other dated line has come since.
  static constexpr std::size_t kDateLength = 9;
  char lastLead_[kDateLength] = {};
  std::optional<Day> lastDate_;
  bool lastIn_ = false;  // whether lastDate_ lies in the period
};

}  // namespace

std::optional<Day> dayOfWord(std::string_view word, PeriodEnd end, std::time_t now, std::string& why) {
  if (word == "today" || word == "yesterday") {
    const std::optional<LocalMoment> moment = localMoment(now);
    if (!moment) {
      why = "the clock's local day cannot be told";
      return std::nullopt;
    }
    const Day today = moment->stamp.date();
    return word == "today" ? today : today.before();
  }
  const int year = digitsAt(word, 0, 4);
  const int month = digitsAt(word, 5, 2);
  const bool monthOnly = word.size() == 7;
  const int day = monthOnly ? 1 : digitsAt(word, 8, 2);
  const bool form = (word.size() == 7 || word.size() == 10) && word[4] == '-' && (monthOnly || word[7] == '-');
  if (!form || year < 0 || month < 0 || day < 0) {
    why = "no day: YYYY-MM-DD, YYYY-MM, today or yesterday";
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) {
    why = "no such day";
    return std::nullopt;
  }
  if (monthOnly && end == PeriodEnd::until) return Day{year, month, daysIn(year, month)};
  return Day{year, month, day};
}

std::unique_ptr<ReadableFile> cutToPeriod(std::unique_ptr<ReadableFile> log, const Period& period) {
  return std::make_unique<PeriodLog>(std::move(log), period);
}
