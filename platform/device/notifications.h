#pragma once
// Local reminders: notifications the device shows at a set time, even when the app is not
// running. Phones have a system service for it; the desktop and the browser have none, so
// here the channels and pending reminders live in <data folder>/reminders.json, where they
// can be read, and cancelled by deleting the file. The file is read on first use, and
// written whole (atomically) after every change.
//
//   NotificationService::CreateChannel("channel_1", "Main Channel", "Generic", 4);
//   int id = NotificationService::Schedule({.title = "Hi", .text = "Come back",
//                                           .smallIcon = "small_icon", .fireTime = t,
//                                           .channel = "channel_1"});
//   NotificationService::CancelAll();
//
// A corrupt or unwritable file is always logged (a corrupt one is treated as empty). The
// changes themselves are logged "[Notifications] ..." only when the caller passes `log`: the
// app's reminder service passes its own log switch down.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pr {

// Importance levels of a channel, as phones define them.
enum NotificationImportance : int {
  kImportanceNone = 0,
  kImportanceLow = 2,
  kImportanceDefault = 3,
  kImportanceHigh = 4,
};

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  int importance = kImportanceDefault;
  bool operator==(const NotificationChannel&) const = default;
};

struct ScheduledNotification {
  std::string title;
  std::string text;
  std::string smallIcon;
  std::chrono::system_clock::time_point fireTime;
  std::string channel;
  bool operator==(const ScheduledNotification&) const = default;
};

struct PendingNotification {
  int id = 0;
  ScheduledNotification notification;
  bool operator==(const PendingNotification&) const = default;
};

// Everything the reminders file holds.
struct ReminderStore {
  int nextId = 1;  // ids only grow, across runs too
  std::vector<NotificationChannel> channels;
  std::vector<PendingNotification> pending;
  bool operator==(const ReminderStore&) const = default;
};

class NotificationService {
 public:
  // Adds the channel, or updates the one with the same id.
  static void CreateChannel(const std::string& id, const std::string& name,
                            const std::string& description, int importance, bool log = false);
  // Schedules a reminder; returns its id (increasing, never 0).
  static int Schedule(const ScheduledNotification& notification, bool log = false);
  static void CancelAll(bool log = false);
  static std::vector<PendingNotification> Pending();
  static std::vector<NotificationChannel> Channels();

  // Drops what is held in memory; the next call reads the file again. (The file is also
  // read again when the data folder changes.)
  static void Reload();

  // <data folder>/reminders.json.
  static std::string FilePath();

  // The file's format. Fire times are kept as milliseconds since the epoch. Decode fails
  // (with *error set) on anything that is not exactly this shape; fire times are not
  // checked for being in the future.
  static std::string Encode(const ReminderStore& store);
  static bool Decode(std::string_view text, ReminderStore& out, std::string* error = nullptr);
};

}  // namespace pr
