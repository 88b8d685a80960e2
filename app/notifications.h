#pragma once
// The reminder service of the app: one notification channel, and reminders scheduled for
// a time. The loader schedules the "come back" reminders when the app loses focus and
// cancels them when it is used again or a scene loads (app/loader.cpp).
#include <chrono>
#include <string>

#include "app/singleton.h"

namespace pr {

// The same wall-clock time `days` calendar days after `from`, in the device's time zone: across
// a change to or from summer time the gap is an hour shorter or longer than days x 24 h. A
// time that the change skips moves on by the skipped hour.
std::chrono::system_clock::time_point SameLocalTimeDaysLater(
    std::chrono::system_clock::time_point from, int days);

class Notifications : public Singleton<Notifications> {
 public:
  static constexpr const char* kChannelId = "channel_1";
  static constexpr const char* kSmallIcon = "small_icon";

  // Logs each channel and reminder it makes and each cancel, here and in the platform's
  // notification layer underneath.
  bool log = false;

  // Clears what an earlier run left, then makes sure the channel exists.
  void Start() override;

  void CancelNotifications();
  void CreateChannel();
  // Returns the reminder's id.
  int ScheduleNotification(const std::string& title, const std::string& text,
                           std::chrono::system_clock::time_point time);
};

}  // namespace pr
