// Feeds arbitrary bytes to the language table reader, then runs what the app does with a
// loaded table: the distinct characters and both case mappings. A failed parse must leave
// the table empty; the mappings must give valid UTF-8 of the same number of characters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/language.h"

namespace {

// The number of code points, or -1 when `s` is no valid UTF-8.
long CountValidUtf8(const std::string& s) {
  long n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    const auto b = static_cast<uint8_t>(s[i]);
    const size_t len = b < 0x80          ? 1
                       : (b >> 5) == 6   ? 2
                       : (b >> 4) == 14  ? 3
                       : (b >> 3) == 30  ? 4
                                         : 0;
    if (len == 0 || i + len > s.size()) return -1;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return -1;
    i += len;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pr::Language;
  Language::Table table{{"stale", "entry"}};
  const bool ok =
      Language::ParseTable(std::string_view(reinterpret_cast<const char*>(data), size), table);
  if (!ok && !table.empty()) std::abort();
  const std::string chars = Language::DistinctCharacters(table);
  const long count = CountValidUtf8(chars);
  if (count < 0) std::abort();
  if (CountValidUtf8(Language::ToUpper(chars)) != count) std::abort();
  if (CountValidUtf8(Language::ToLower(chars)) != count) std::abort();
  return 0;
}
