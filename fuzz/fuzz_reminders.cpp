// Feeds arbitrary bytes to the reminders file reader. Whatever it accepts must write out and
// read back to the same channels and reminders.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/device/notifications.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pr::NotificationService;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pr::ReminderStore store;
  std::string error;
  if (!NotificationService::Decode(text, store, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  pr::ReminderStore back;
  if (!NotificationService::Decode(NotificationService::Encode(store), back, &error)) std::abort();
  if (!(back == store)) std::abort();
  return 0;
}
