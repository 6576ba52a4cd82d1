/*
 * Names sit in fixed 40-byte entries and are read back up to their first NUL.
 */
#include "analyzer/scan/name_table.h"

#include <algorithm>

#include "common/text/ascii_case.h"

void NameTable::add(std::string_view name) {
  if (count() == kCapacity) return;
  name = name.substr(0, kMaxName);
  Entry& added = entries_.emplace_back();
  std::copy(name.begin(), name.end(), added.begin());
  added[name.size()] = '\0';
}

// An index out of range throws std::out_of_range; a later add may move the entries and invalidate
// the view.
std::string_view NameTable::name(int index) const { return entries_.at(static_cast<std::size_t>(index)).data(); }

void NameTable::lowerCase() {
  for (Entry& entry : entries_)
    for (char* c = entry.data(); *c != '\0'; ++c) *c = lowerAscii(*c);
}

void lowerCaseNames(TransferTables& tables) {
  tables.mailFileNames.lowerCase();
  tables.bbsFileNames.lowerCase();
}
