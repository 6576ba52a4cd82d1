// The tables of the names of the files transferred.
#pragma once

#include <array>
#include <string_view>
#include <vector>

// The names of the transfers of one session kind, in log order.  Holds at
// most kCapacity names of at most kMaxName characters; a longer name keeps
// its first kMaxName characters, and names past the capacity are not kept.
class NameTable {
 public:
  static constexpr int kCapacity = 5000;
  static constexpr std::size_t kMaxName = 39;

  void add(std::string_view name);
  int count() const { return static_cast<int>(entries_.size()); }
  bool full() const { return count() == kCapacity; }
  // The name at index, 0 to count() - 1.
  std::string_view name(int index) const;
  // Lowers A to Z of every entry, in place.
  void lowerCase();

 private:
  using Entry = std::array<char, kMaxName + 1>;  // a NUL-terminated name
  std::vector<Entry> entries_;  // grows as names come, up to kCapacity
};

// The two name tables of a run, owned by analyzeLog.
struct TransferTables {
  NameTable mailFileNames;
  NameTable bbsFileNames;
};

// Lowers A to Z of every name of both tables, as the File report lists
// them: done once after the scan, before any report is written.
void lowerCaseNames(TransferTables& tables);
