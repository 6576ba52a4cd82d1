/*
 * Builds the names of files beside and recovers the process number from such a name, refusing
 * other forms with -1.
 */
#include "common/file/beside_name.h"

namespace {

constexpr std::string_view kPrefix = ".velto-";
constexpr std::string_view kSuffix = ".tmp";

}  // namespace

std::string besideName(long process, int attempt) {
  return std::string(kPrefix) + std::to_string(process) + "-" + std::to_string(attempt) + std::string(kSuffix);
}

long besideProcess(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return -1;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const std::size_t dash = name.find('-');
  // ".velto-12-3.tmp" leaves "12-3", with the dash at 2, and gives 12; "-3" and "12-" lack a
  // number and are refused.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return -1;
  long process = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i == dash) continue;
    // This also refuses a second dash, as in "1-2-3".
    if (c < '0' || c > '9') return -1;
    if (i < dash) process = process * 10 + (c - '0');
    if (process > 1L << 30) return -1;
  }
  return process;
}
