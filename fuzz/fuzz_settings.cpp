// Feeds arbitrary bytes to the settings file reader. Whatever it accepts must survive a
// write and read back to the same Single values.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/settings_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pr::nrbf;
  static const std::string kClass = "DataController+DataFile";
  static const ImpliedTypes kTypes = {{"audio_volume", PrimitiveType::Single}};

  const ReadResult r = ReadClassRecord(std::span<const uint8_t>(data, size), kClass, kTypes);
  if (!r.ok) {
    if (r.error.empty()) std::abort();
    return 0;
  }
  std::vector<std::pair<std::string, float>> singles;
  for (const Member& m : r.members)
    if (m.kind == Member::Kind::Primitive && m.type == PrimitiveType::Single)
      singles.emplace_back(m.name, static_cast<float>(*m.Number()));
  const ReadResult back = ReadClassRecord(WriteClassRecord(kClass, singles), kClass);
  if (!back.ok || back.members.size() != singles.size()) std::abort();
  for (size_t i = 0; i < singles.size(); ++i) {
    const float v = static_cast<float>(*back.members[i].Number());
    // Compare bits-wise through equality, letting NaN match NaN.
    if (!(v == singles[i].second || (v != v && singles[i].second != singles[i].second))) std::abort();
  }
  return 0;
}
