/*
 * Passes the app's reminders to the platform's notification service and works out their calendar
 * times. Start clears pending reminders and creates the channel that ScheduleNotification later
 * names.
 */
#include "app/notifications.h"

#include <time.h>

#include "platform/base/log.h"
#include "platform/device/notifications.h"

namespace pr {
namespace {

// The time in the device's own date and time format.
std::string LocalDateTime(std::chrono::system_clock::time_point t) {
  const time_t secs = std::chrono::system_clock::to_time_t(t);
  tm parts{};
  char buf[128] = {};
  // A failed conversion, or text too long for the buffer, gives an empty string.
  if (!localtime_r(&secs, &parts) || !strftime(buf, sizeof buf, "%c", &parts)) return {};
  return buf;
}

}  // namespace

std::chrono::system_clock::time_point SameLocalTimeDaysLater(
    std::chrono::system_clock::time_point from, int days) {
  using std::chrono::system_clock;
  const time_t secs = system_clock::to_time_t(from);
  // time_t counts whole seconds here, so the remainder is kept apart and added back at the end.
  const system_clock::duration fraction = from - system_clock::from_time_t(secs);
  tm parts{};
  // Leaving on 20 January at 18:30 with 14 days gives day 34 of January, which mktime turns into 3
  // February, 18:30.
  if (localtime_r(&secs, &parts)) {
    // mktime normalises the day of the month past the month's end and, with tm_isdst at -1,
    // works out whether summer time applies on the new date.
    parts.tm_mday += days;
    parts.tm_isdst = -1;
    const time_t later = mktime(&parts);
    // mktime reports failure as -1; the fallback counts fixed 24-hour days, which may shift the
    // local hour across a summer time change.
    if (later != static_cast<time_t>(-1)) return system_clock::from_time_t(later) + fraction;
  }
  return from + std::chrono::hours(24) * days;
}

void Notifications::Start() {
  CancelNotifications();
  CreateChannel();
}

void Notifications::CancelNotifications() { NotificationService::CancelAll(log); }

void Notifications::CreateChannel() {
  // Uses the same kChannelId as ScheduleNotification; the two must stay equal for reminders to
  // reach this channel.
  NotificationService::CreateChannel(kChannelId, "Main Channel", "Generic notifications",
                                     kImportanceHigh, log);
  if (log) Log(std::string("[MyLog] Notification channel ") + kChannelId + " created");
}

int Notifications::ScheduleNotification(const std::string& title, const std::string& text,
                                        std::chrono::system_clock::time_point time) {
  const int id = NotificationService::Schedule({.title = title,
                                                .text = text,
                                                .smallIcon = kSmallIcon,
                                                .fireTime = time,
                                                .channel = kChannelId},
                                               log);
  if (log)
    Log("Notification (" + title + "! " + text + ") with id: " + std::to_string(id) +
        " will be fired at " + LocalDateTime(time));
  return id;
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(Notifications) { t.Field("log", &Notifications::log); }

}  // namespace pr
