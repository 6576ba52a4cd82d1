#include "analyzer/scan/period.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/file/read_buffer.h"
#include "common/screen/screen.h"

namespace {

// A promise of the cut's contract, checked in the builds of the tests and
// the fuzz targets: broken, it ends the run at once instead of letting it
// loop or hand on what it never read.
#if defined(VELTO_CHECKS)
#define CUT_CHECK(condition)                                                   \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "period cut: check failed: %s\n", #condition);     \
      std::abort();                                                            \
    }                                                                          \
  } while (false)
#else
#define CUT_CHECK(condition) static_cast<void>(sizeof(condition))  // not evaluated
#endif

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

// The day of each line in turn, for the cut: a lead-in's own day, else the
// last dated one's.  The last dated lead-in is kept as its date's text,
// and a lead-in that begins with that text is of that day whatever its
// time reads as (its own day if it is dated, else the last one's, the same).
class LineDays {
 public:
  explicit LineDays(const Period& period) : period_(period) {}

  // Whether the line of this lead-in (at most 17 characters, without a CR
  // or a line feed) lies in the period; lead-ins are given in the log's order.
  bool holds(std::string_view leadIn) {
    if (known_ && leadIn.size() >= kLeadInDateLength &&
        std::memcmp(leadIn.data(), lastDate_, kLeadInDateLength) == 0)
      return lastIn_;
    if (const std::optional<Stamp> stamp = stampOf(leadIn)) {
      std::memcpy(lastDate_, leadIn.data(), kLeadInDateLength);
      known_ = true;
      lastIn_ = period_.holds(stamp->date());
    }
    return known_ && lastIn_;
  }
  // Back to before the first line.
  void forget() { known_ = lastIn_ = false; }

 private:
  const Period period_;
  bool known_ = false;  // a dated lead-in has come
  char lastDate_[kLeadInDateLength] = {};
  bool lastIn_ = false;  // its day lies in the period
};

// The cut as the log is read, a block at a time.  A line whose whole
// lead-in stands in the block without a CR or a line feed (most lines) is
// decided there and handed on or dropped from the block itself; any other
// lead-in is gathered a byte at a time, across blocks, and handed on from
// a copy.
class BlockCut final : public PeriodCut {
 public:
  BlockCut(std::unique_ptr<ReadableFile> log, const Period& period, std::size_t block)
      : log_(std::move(log)),
        days_(period),
        blockSize_(std::max<std::size_t>(block, 1)),
        storage_(blockSize_),
        block_(storage_.startFor(0)) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    Output out{buffer, size};
    while (out.taken() < size) {
      const std::uint64_t before = progress(out.taken());
      if (heldFrom_ < heldEnd_) {
        out.flush();
        const std::size_t n = std::min(size - out.got, heldEnd_ - heldFrom_);
        std::memcpy(buffer + out.got, held_ + heldFrom_, n);
        heldFrom_ += n;
        out.got += n;
      } else if (pos_ < end_) {
        takeLine(out);
      } else if (ended_) {
        break;
      } else {
        out.flush();  // the block is read over
        if (!readBlock()) return std::nullopt;
      }
      CUT_CHECK(progress(out.taken()) > before);
    }
    out.flush();
    handedOn_ += out.got;
    CUT_CHECK(handedOn_ <= consumed());
    return out.got;
  }

  bool rewind() override {
    days_.forget();
    pos_ = end_ = 0;
    logBytes_ = handedOn_ = 0;
    ended_ = false;
    state_ = State::lead;
    leadLength_ = heldFrom_ = heldEnd_ = 0;
    feedCount_ = feedNext_ = 0;
    feedsLookedTo_ = nullptr;
    return log_->rewind();
  }

  std::uint64_t logBytes() const override { return logBytes_; }
  std::uint64_t bytesHandedOn() const override { return handedOn_; }

 private:
  // Where the cut stands in the line at pos_: at its start or in its
  // lead-in, or past the lead-in with the line handed on or dropped.
  enum class State { lead, pass, drop };

  // What a read hands on: bytes copied to the buffer, and after them a run
  // of the block's bytes still to be copied, which grows while the lines
  // handed on follow one another in the block (one copy for them all).
  struct Output {
    char* buffer;
    std::size_t size;
    std::size_t got = 0;
    const char* run = nullptr;
    std::size_t runLength = 0;

    std::size_t taken() const { return got + runLength; }
    void add(const char* from, std::size_t n) {
      if (run + runLength != from) {
        flush();
        run = from;
      }
      runLength += n;
    }
    void flush() {
      if (runLength != 0) std::memcpy(buffer + got, run, runLength);
      got += runLength;
      runLength = 0;
    }
  };

  std::uint64_t consumed() const { return logBytes_ - (end_ - pos_); }
  // Grows with every step a read takes.
  std::uint64_t progress(std::size_t got) const { return logBytes_ + consumed() + got + (ended_ ? 1 : 0); }

  bool readBlock() {
    block_ = storage_.startFor(logBytes_);
    const std::optional<std::size_t> filled = log_->read(block_, blockSize_);
    if (!filled) return false;
    pos_ = 0;
    end_ = *filled;
    logBytes_ += *filled;
    feedCount_ = feedNext_ = 0;
    feedsLookedTo_ = block_;
    if (end_ == 0) {
      ended_ = true;
      // A last line that ends within its lead-in is decided as it stands.
      if (state_ == State::lead && leadLength_ != 0) decideGathered(false);
    }
    return true;
  }

  // Takes the line at pos_ on by at least one byte: decides its lead-in,
  // then hands on or drops its bytes to its line feed, or the block's end.
  void takeLine(Output& out) {
    if (state_ == State::lead && !decideInPlace()) {
      gatherLeadIn();
      return;
    }
    const bool pass = state_ == State::pass;
    const char* const from = block_ + pos_;
    std::size_t n = pass ? std::min(end_ - pos_, out.size - out.taken()) : end_ - pos_;
    if (const char* const lineFeed = lineFeedFrom(from); lineFeed != nullptr && lineFeed < from + n) {
      n = static_cast<std::size_t>(lineFeed - from) + 1;
      state_ = State::lead;
    }
    if (pass) out.add(from, n);
    pos_ += n;
  }

  // The block's first line feed at or after from, or nullptr: found a batch
  // at a time by the line-feed kernel, since most lines are short.
  const char* lineFeedFrom(const char* from) {
    const char* const blockEnd = block_ + end_;
    for (;;) {
      while (feedNext_ < feedCount_ && feeds_[feedNext_] < from) ++feedNext_;
      if (feedNext_ < feedCount_) return feeds_[feedNext_];
      if (feedsLookedTo_ == blockEnd) return nullptr;
      const LineFeedBatch batch =
          lineFeedsIn(engine_, std::max(from, feedsLookedTo_), blockEnd, feeds_, std::size(feeds_));
      feedCount_ = batch.count;
      feedNext_ = 0;
      feedsLookedTo_ = batch.lookedTo;
    }
  }

  // A lead-in not begun before that stands whole at pos_ without a CR or a
  // line feed: decided there.
  bool decideInPlace() {
    if (leadLength_ != 0 || end_ - pos_ < kLeadInLength) return false;
    const char* const leadIn = block_ + pos_;
    for (std::size_t i = 0; i < kLeadInLength; ++i)
      if (leadIn[i] == '\r' || leadIn[i] == '\n') return false;
    state_ = days_.holds({leadIn, kLeadInLength}) ? State::pass : State::drop;
    return true;
  }

  // Gathers the lead-in's characters until it is whole, the line ends, or
  // the block does.
  void gatherLeadIn() {
    while (pos_ < end_) {
      const char c = block_[pos_++];
      const bool lineFeed = c == '\n';
      if (!lineFeed && c != '\r') lead_[leadLength_++] = c;
      if (lineFeed || leadLength_ == kLeadInLength) {
        decideGathered(lineFeed);
        return;
      }
    }
  }

  // The gathered lead-in decides its line: its characters (and the line
  // feed that ended the line) are held to be handed on, or dropped.
  void decideGathered(bool lineEnded) {
    const bool in = days_.holds({lead_, leadLength_});
    heldFrom_ = 0;
    heldEnd_ = 0;
    if (in) {
      std::memcpy(held_, lead_, leadLength_);
      heldEnd_ = leadLength_;
      if (lineEnded) held_[heldEnd_++] = '\n';
    }
    leadLength_ = 0;
    state_ = lineEnded ? State::lead : in ? State::pass : State::drop;
  }

  std::unique_ptr<ReadableFile> log_;
  LineDays days_;
  const std::size_t blockSize_;
  ReadBuffer storage_;
  char* block_;  // blockSize_ bytes in storage_, placed for the log's offset of the block
  std::size_t pos_ = 0;  // in block_: the first byte not yet taken
  std::size_t end_ = 0;  // in block_: the end of the bytes read
  std::uint64_t logBytes_ = 0;
  std::uint64_t handedOn_ = 0;
  bool ended_ = false;  // the log's read found its end
  State state_ = State::lead;
  char lead_[kLeadInLength] = {};  // the lead-in gathered so far
  std::size_t leadLength_ = 0;
  char held_[kLeadInLength + 1] = {};  // a gathered lead-in to hand on, from heldFrom_ to heldEnd_
  std::size_t heldFrom_ = 0;
  std::size_t heldEnd_ = 0;
  // The block's line feeds found so far: feeds_[feedNext_] on are those not
  // yet passed, and the block is looked at up to feedsLookedTo_.
  const ScreenEngine engine_ = fastestScreenEngine();
  const char* feeds_[256] = {};
  std::size_t feedCount_ = 0;
  std::size_t feedNext_ = 0;
  const char* feedsLookedTo_ = nullptr;
};

// The plain twin: the whole log read at the first read, then cut by the rule.
class PlainCut final : public PeriodCut {
 public:
  PlainCut(std::unique_ptr<ReadableFile> log, const Period& period) : log_(std::move(log)), period_(period) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    if (!cut_) {
      std::string log;
      char block[4096];
      for (;;) {
        const std::optional<std::size_t> got = log_->read(block, sizeof block);
        if (!got) return std::nullopt;
        if (*got == 0) break;
        log.append(block, *got);
      }
      logBytes_ = log.size();
      cut_ = linesOfPeriod(log, period_);
    }
    const std::size_t n = std::min(size, cut_->size() - at_);
    std::memcpy(buffer, cut_->data() + at_, n);
    at_ += n;
    return n;
  }

  bool rewind() override {
    cut_.reset();
    at_ = 0;
    logBytes_ = 0;
    return log_->rewind();
  }

  std::uint64_t logBytes() const override { return logBytes_; }
  std::uint64_t bytesHandedOn() const override { return at_; }

 private:
  std::unique_ptr<ReadableFile> log_;
  const Period period_;
  std::optional<std::string> cut_;
  std::size_t at_ = 0;
  std::uint64_t logBytes_ = 0;
};

}  // namespace

std::string periodWords(const Period& period) {
  if (period.since && period.until)
    return *period.since == *period.until ? "on " + period.since->iso()
                                          : "from " + period.since->iso() + " to " + period.until->iso();
  return period.since ? "from " + period.since->iso() + " on" : "up to " + period.until->iso();
}

std::string linesOfPeriod(std::string_view log, const Period& period) {
  std::string lines;
  std::optional<Day> day;  // of the nearest dated line so far
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t lineFeed = log.find('\n', start);
    const std::size_t end = lineFeed == std::string_view::npos ? log.size() : lineFeed + 1;
    std::string leadIn;
    std::size_t rest = start;  // the first byte after the lead-in's
    for (; rest < end && log[rest] != '\n' && leadIn.size() < kLeadInLength; ++rest)
      if (log[rest] != '\r') leadIn += log[rest];
    if (const std::optional<Stamp> stamp = stampOf(leadIn)) day = stamp->date();
    if (day && period.holds(*day)) lines += leadIn + std::string(log.substr(rest, end - rest));
    start = end;
  }
  return lines;
}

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
    why = (word.empty() ? std::string("an empty word") : std::string(word)) +
          " is no day: give YYYY-MM-DD, YYYY-MM, today or yesterday";
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) {
    why = "no such day";
    return std::nullopt;
  }
  if (monthOnly && end == PeriodEnd::until) return Day{year, month, daysIn(year, month)};
  return Day{year, month, day};
}

std::unique_ptr<PeriodCut> cutToPeriod(std::unique_ptr<ReadableFile> log, const Period& period, std::size_t block) {
  return std::make_unique<BlockCut>(std::move(log), period, block);
}

std::unique_ptr<PeriodCut> cutToPeriodPlainly(std::unique_ptr<ReadableFile> log, const Period& period) {
  return std::make_unique<PlainCut>(std::move(log), period);
}
