/*
 * Keeps notification channels and pending reminders in memory and mirrors them to one JSON file.
 * Calls that use the store go through Loaded, which reads the file on first use, after Reload or
 * when its path has changed; those that change the store then rewrite the whole file through Save.
 * Encode and Decode convert between store and text, and Decode takes a document whole or not at
 * all. The state is shared without a lock, so calls must not overlap.
 */
#include "platform/device/notifications.h"

#include <time.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/base/log.h"
#include "platform/device/storage.h"

namespace pr {
namespace {

using json = nlohmann::json;
using Millis = std::chrono::milliseconds;

constexpr int kFileVersion = 1;
// Ids stay far from overflow however many reminders a file has seen.
constexpr int64_t kMaxId = int64_t{1} << 30;
// Fire times from the epoch to about the year 2200, so the clock's own type never overflows.
constexpr int64_t kMaxFireMillis = int64_t{7'000'000'000'000};

struct State {
  bool loaded = false;
  std::string path;
  ReminderStore store;
};

State& GetState() {
  static State state;
  return state;
}

int64_t ToMillis(std::chrono::system_clock::time_point t) {
  // Floor rounds towards the past on both sides of the epoch: 1.9 ms gives 1 and -0.1 ms gives -1.
  return std::chrono::floor<Millis>(t).time_since_epoch().count();
}

// Expects 0..kMaxFireMillis, which both callers ensure. With a nanosecond clock the upper end is
// 7e18 ticks, below the 64-bit limit of about 9.2e18.
std::chrono::system_clock::time_point FromMillis(int64_t ms) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(Millis(ms)));
}

// "2027-01-05T10:00:00Z", for people reading the file; the reader ignores it.
std::string UtcText(std::chrono::system_clock::time_point t) {
  const time_t secs = std::chrono::system_clock::to_time_t(t);
  tm parts{};
  char buf[32] = {};
  // The text takes 20 characters plus the terminator. If either call fails the result is empty,
  // which does no harm to a field the reader skips.
  if (!gmtime_r(&secs, &parts) || !strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &parts))
    return {};
  return buf;
}

bool GetString(const json& o, const char* key, std::string& out, std::string& error) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) {
    error = std::string("\"") + key + "\" must be a string";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// hi must not be negative, because it is cast to unsigned for the comparison below.
bool GetInt(const json& o, const char* key, int64_t lo, int64_t hi, int64_t& out,
            std::string& error) {
  auto it = o.find(key);
  // 5.0 is refused as well, since the parser stores it as a floating-point number.
  if (it == o.end() || !it->is_number_integer()) {
    error = std::string("\"") + key + "\" must be a whole number";
    return false;
  }
  // Unsigned values above the signed range are out of range, not wrapped.
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(hi)) {
    error = std::string("\"") + key + "\" is out of range";
    return false;
  }
  out = it->get<int64_t>();
  if (out < lo || out > hi) {
    error = std::string("\"") + key + "\" is out of range";
    return false;
  }
  return true;
}

bool DecodeChannel(const json& j, NotificationChannel& c, std::string& error) {
  if (!j.is_object()) {
    error = "a channel must be an object";
    return false;
  }
  int64_t importance = 0;
  // The chain stops at the first bad field, so the error names that one. c may be partly filled by
  // then, and the caller drops it.
  if (!GetString(j, "id", c.id, error) || !GetString(j, "name", c.name, error) ||
      !GetString(j, "description", c.description, error) ||
      !GetInt(j, "importance", 0, 5, importance, error))
    return false;
  if (c.id.empty()) {
    error = "a channel needs an id";
    return false;
  }
  c.importance = static_cast<int>(importance);
  return true;
}

bool DecodePending(const json& j, PendingNotification& p, std::string& error) {
  if (!j.is_object()) {
    error = "a reminder must be an object";
    return false;
  }
  int64_t id = 0, ms = 0;
  ScheduledNotification& n = p.notification;
  // Ids end at kMaxId - 1, so that Decode's p.id + 1 is at most kMaxId, still a valid nextId.
  if (!GetInt(j, "id", 1, kMaxId - 1, id, error) || !GetString(j, "title", n.title, error) ||
      !GetString(j, "text", n.text, error) || !GetString(j, "smallIcon", n.smallIcon, error) ||
      !GetString(j, "channel", n.channel, error) ||
      !GetInt(j, "fireTimeMs", 0, kMaxFireMillis, ms, error))
    return false;
  p.id = static_cast<int>(id);
  n.fireTime = FromMillis(ms);
  return true;
}

// A failed write is only logged. The change stays in memory, and the next Save writes the whole
// store again, including it.
void Save(const State& s) {
  std::string error;
  if (!WriteFileAtomic(s.path, NotificationService::Encode(s.store), &error))
    LogError("[Notifications] could not write " + s.path + ": " + error);
}

State& Loaded() {
  State& s = GetState();
  // Asked for on each call, so a changed data folder is noticed and its own file loaded.
  const std::string path = NotificationService::FilePath();
  if (s.loaded && s.path == path) return s;
  // Set before reading, so that an unreadable file is tried and logged once and not on every call.
  s.loaded = true;
  s.path = path;
  // Emptied before the existence check, or reminders from the previous path would carry over to
  // one that has no file yet.
  s.store = ReminderStore{};
  if (!FileExists(path)) return s;
  std::string error;
  // Far more than any number of reminders the app keeps.
  constexpr size_t kMaxFileBytes = size_t{1} << 20;
  const std::optional<std::string> text = ReadFileText(path, kMaxFileBytes, &error);
  // Either failure leaves the store empty, and the file stays as it is until the next Save
  // replaces it.
  if (!text) {
    LogError("[Notifications] could not read " + path + ": " + error + "; no reminders");
  } else if (!NotificationService::Decode(*text, s.store, &error)) {
    LogError("[Notifications] " + path + " is corrupt (" + error + "); no reminders");
    s.store = ReminderStore{};
  }
  return s;
}

}  // namespace

std::string NotificationService::FilePath() { return DataPath() + "/reminders.json"; }

// Only clears the flag; the next call that needs the store reads the file. A change whose Save
// failed is lost then.
void NotificationService::Reload() { GetState().loaded = false; }

void NotificationService::CreateChannel(const std::string& id, const std::string& name,
                                        const std::string& description, int importance,
                                        bool log) {
  State& s = Loaded();
  // Clamped to the range the decoder accepts, so 9 is kept as 5. An importance outside it would
  // make the whole file be refused on the next read.
  const NotificationChannel channel{id, name, description, std::clamp(importance, 0, 5)};
  auto it = std::find_if(s.store.channels.begin(), s.store.channels.end(),
                         [&](const NotificationChannel& c) { return c.id == id; });
  const bool isNew = it == s.store.channels.end();
  if (log)
    Log("[Notifications] channel " + id + " (" + name + ", importance " +
        std::to_string(channel.importance) + (isNew ? ") created" : ") updated"));
  // A known id is replaced in place, which keeps ids unique as Decode demands and leaves the
  // channel order alone.
  if (isNew) {
    s.store.channels.push_back(channel);
  } else if (*it == channel) {
    // Nothing changed, so the file is not rewritten when an app creates its channels again at each
    // start.
    return;
  } else {
    *it = channel;
  }
  Save(s);
}

int NotificationService::Schedule(const ScheduledNotification& notification, bool log) {
  State& s = Loaded();
  // Ids wrap only after a billion reminders, and then skip the ones still pending.
  auto taken = [&](int id) {
    for (const PendingNotification& q : s.store.pending)
      if (q.id == id) return true;
    return false;
  };
  // With #5 and #6 pending, a nextId of 5 moves on to 7. At kMaxId the search starts over from 1.
  while (s.store.nextId >= kMaxId || taken(s.store.nextId))
    s.store.nextId = s.store.nextId >= kMaxId ? 1 : s.store.nextId + 1;
  // After id kMaxId - 1 this leaves nextId at kMaxId. The file accepts that value, and the loop
  // above wraps it on the next call.
  PendingNotification p{s.store.nextId++, notification};
  // As the file keeps it: whole milliseconds, within the range the reader accepts.
  p.notification.fireTime =
      FromMillis(std::clamp<int64_t>(ToMillis(notification.fireTime), 0, kMaxFireMillis));
  s.store.pending.push_back(p);
  if (log)
    Log("[Notifications] scheduled #" + std::to_string(p.id) + " \"" + notification.title +
        "\" on " + notification.channel + " at " + UtcText(p.notification.fireTime));
  Save(s);
  return p.id;
}

void NotificationService::CancelAll(bool log) {
  State& s = Loaded();
  if (log)
    Log("[Notifications] cancelled all (" + std::to_string(s.store.pending.size()) + " pending)");
  // Channels and nextId are kept, so a cancelled reminder's id is not handed out again straight
  // away.
  if (s.store.pending.empty()) return;
  s.store.pending.clear();
  Save(s);
}

// Returns a copy, so the caller can change it or keep it across later calls without touching the
// store.
std::vector<PendingNotification> NotificationService::Pending() { return Loaded().store.pending; }

std::vector<NotificationChannel> NotificationService::Channels() {
  return Loaded().store.channels;
}

std::string NotificationService::Encode(const ReminderStore& store) {
  // Begun as an explicit array so that an empty store writes []. A default json value would write
  // null, which Decode refuses.
  json channels = json::array();
  for (const NotificationChannel& c : store.channels)
    channels.push_back({{"id", c.id},
                        {"name", c.name},
                        {"description", c.description},
                        {"importance", c.importance}});
  json pending = json::array();
  for (const PendingNotification& p : store.pending) {
    const ScheduledNotification& n = p.notification;
    pending.push_back({{"id", p.id},
                       {"title", n.title},
                       {"text", n.text},
                       {"smallIcon", n.smallIcon},
                       {"channel", n.channel},
                       {"fireTimeMs", ToMillis(n.fireTime)},
                       {"fireAt", UtcText(n.fireTime)}});
  }
  const json doc = {{"version", kFileVersion},
                    {"nextId", store.nextId},
                    {"channels", std::move(channels)},
                    {"pending", std::move(pending)}};
  // Invalid UTF-8 in a title is replaced rather than thrown on.
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool NotificationService::Decode(std::string_view text, ReminderStore& out, std::string* error) {
  std::string why;
  // Returns false, so a check can report and leave in one statement; error may be null when the
  // caller does not want the reason.
  auto fail = [&](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  // The last argument turns exceptions off, so bad text comes back as a discarded value.
  const json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) return fail("not JSON");
  if (!doc.is_object()) return fail("the top level must be an object");
  int64_t version = 0, nextId = 0;
  // Both bounds are kFileVersion, so a file of another version is refused as out of range.
  if (!GetInt(doc, "version", kFileVersion, kFileVersion, version, why) ||
      !GetInt(doc, "nextId", 1, kMaxId, nextId, why))
    return fail(why);
  auto channels = doc.find("channels");
  auto pending = doc.find("pending");
  if (channels == doc.end() || !channels->is_array()) return fail("\"channels\" must be a list");
  if (pending == doc.end() || !pending->is_array()) return fail("\"pending\" must be a list");

  // Filled on the side and moved to out only at the end, so a fault in the last reminder still
  // leaves out untouched.
  ReminderStore store;
  store.nextId = static_cast<int>(nextId);
  std::set<std::string> channelIds;
  for (const json& j : *channels) {
    NotificationChannel c;
    if (!DecodeChannel(j, c, why)) return fail(why);
    if (!channelIds.insert(c.id).second) return fail("channel \"" + c.id + "\" is listed twice");
    store.channels.push_back(std::move(c));
  }
  std::set<int> ids;
  for (const json& j : *pending) {
    PendingNotification p;
    if (!DecodePending(j, p, why)) return fail(why);
    if (!ids.insert(p.id).second)
      return fail("reminder #" + std::to_string(p.id) + " is listed twice");
    // A file edited by hand may lag behind its ids; new ids must not repeat old ones.
    store.nextId = std::max(store.nextId, p.id + 1);
    store.pending.push_back(std::move(p));
  }
  out = std::move(store);
  return true;
}

}  // namespace pr
