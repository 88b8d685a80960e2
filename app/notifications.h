#pragma once
// The reminder service of the app: one notification channel, and reminders scheduled for
// a time. The loader schedules the "come back" reminders when the app loses focus and
// cancels them when it is used again (app/loader.cpp).
#include <chrono>
#include <string>

#include "app/singleton.h"

namespace pr {

class Notifications : public Singleton<Notifications> {
 public:
  static constexpr const char* kChannelId = "channel_1";
  static constexpr const char* kSmallIcon = "small_icon";

  // Logs each channel and reminder it makes.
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
