// Feeds arbitrary bytes to the replay file reader. Every line it takes as an event must
// format and parse back to the same event, and every line it logs about the rest must stay
// one line of valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/base/log.h"
#include "platform/input/input.h"

namespace {

bool ValidUtf8WithoutBreaks(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == '\n' || b == '\r') return false;
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

bool Same(const pr::InputEvent& a, const pr::InputEvent& b) {
  return a.kind == b.kind && a.id == b.id &&
         std::memcmp(&a.position, &b.position, sizeof a.position) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    pr::SetLogQuiet(true);
    pr::SetLogSink([](pr::LogLevel, std::string_view line) {
      if (!ValidUtf8WithoutBreaks(line)) std::abort();
    });
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  std::string error;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const auto parsed = pr::InputReplayer::ParseLine(line, &error);
    if (!parsed) continue;
    const std::string again = pr::InputRecorder::FormatLine(parsed->first, parsed->second);
    const auto back = pr::InputReplayer::ParseLine(again, &error);
    if (!back || back->first != parsed->first || !Same(back->second, parsed->second)) std::abort();
  }
  pr::InputSystem input;
  std::istringstream in(text);
  pr::InputReplayer replayer(input, in, "fuzz\nname");
  if (!replayer.ok() && replayer.error().empty()) std::abort();
  return 0;
}
