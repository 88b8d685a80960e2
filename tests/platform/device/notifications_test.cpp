/*
 * Drives the notification service through its static calls and checks that channels and reminders
 * written to reminders.json come back unchanged. Most tests follow one path: change something,
 * call Reload to drop what is held in memory, then query, which reads the file again. The
 * service's state is shared by the whole process, so the fixture reloads it around each test and
 * gives it a temporary data folder. Captured log lines show which changes and file errors were
 * reported. The corrupt-file test also calls Encode and Decode directly on a ReminderStore.
 */
#include "platform/device/notifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/device/storage.h"
#include "tests/hostile_files.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

using std::chrono::hours;
using std::chrono::system_clock;

class NotificationServiceTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the service forgets earlier state with dir and log
  // already in place. The destructor body likewise runs before either member is destroyed.
  NotificationServiceTest() { NotificationService::Reload(); }
  ~NotificationServiceTest() override { NotificationService::Reload(); }

  // The channel is "main" even in tests that never create it; scheduling does not depend on the
  // channel existing.
  static ScheduledNotification Reminder(const std::string& title, system_clock::time_point t) {
    return {.title = title, .text = "Come back", .smallIcon = "icon", .fireTime = t,
            .channel = "main"};
  }

  test::TempDataDir dir;
  test::LogCapture log;
};

TEST_F(NotificationServiceTest, ChannelsAndRemindersSurviveAReloadAndIdsKeepGrowing) {
  // Sub-millisecond parts are dropped at once, so what is held equals what is read back.
  const auto t = system_clock::now() + hours(24) + std::chrono::microseconds(123);
  NotificationService::CreateChannel("main", "Main", "All of them", kImportanceHigh, true);
  // Non-ASCII letters, quotes and a newline in the title must come through the JSON escaping
  // unchanged.
  const int a = NotificationService::Schedule(Reminder("Ünïcode \"quoted\"\n", t), true);
  const int b = NotificationService::Schedule(Reminder("B", t + hours(1)), true);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, a);
  EXPECT_EQ(log.Count("[Notifications] scheduled"), 2);
  const auto pending = NotificationService::Pending();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].notification.fireTime,
            std::chrono::floor<std::chrono::milliseconds>(t));
  EXPECT_TRUE(FileExists(dir.File("reminders.json")));

  // After this the state can only come from the file, so equality with the earlier snapshot proves
  // that the file holds every compared field.
  NotificationService::Reload();
  EXPECT_EQ(NotificationService::Pending(), pending);
  ASSERT_EQ(NotificationService::Channels().size(), 1u);
  EXPECT_EQ(NotificationService::Channels()[0],
            (NotificationChannel{"main", "Main", "All of them", kImportanceHigh}));

  NotificationService::CancelAll(true);
  EXPECT_TRUE(log.Contains("[Notifications] cancelled all (2 pending)"));
  NotificationService::Reload();
  EXPECT_TRUE(NotificationService::Pending().empty());
  // The list is empty by now, so an id above b shows that the next id is stored on its own and not
  // derived from the pending reminders.
  EXPECT_GT(NotificationService::Schedule(Reminder("C", t)), b);  // never reused
}

// Changes are logged only when the caller asks; a broken file always is.
TEST_F(NotificationServiceTest, ChangesAreLoggedOnlyWhenAskedAndFileErrorsAlways) {
  NotificationService::CreateChannel("main", "Main", "", kImportanceHigh);
  NotificationService::Schedule(Reminder("A", system_clock::now()));
  NotificationService::CancelAll();
  // The streamed front() is evaluated only when the expectation fails, so it is not called on an
  // empty list.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  EXPECT_TRUE(NotificationService::Pending().empty());
  ASSERT_EQ(NotificationService::Channels().size(), 1u);  // the changes still happened

  // An id that already exists is an update, not a second channel. The message prints
  // kImportanceHigh as 4.
  NotificationService::CreateChannel("main", "Main", "changed", kImportanceHigh, true);
  EXPECT_EQ(log.Count("[Notifications] channel main (Main, importance 4) updated"), 1);

  ASSERT_TRUE(WriteFileAtomic(dir.File("reminders.json"), "not json"));
  NotificationService::Reload();
  // Schedule is called without asking for a log line, so the corrupt-file message is the one
  // expected and the scheduling itself stays silent.
  NotificationService::Schedule(Reminder("B", system_clock::now()));
  EXPECT_EQ(log.Count("reminders.json is corrupt"), 1);
  EXPECT_EQ(log.Count("[Notifications] scheduled"), 0);
}

TEST_F(NotificationServiceTest, AFireTimeBeyondWhatTheFileHoldsIsClampedNotLostOnReload) {
  NotificationService::Schedule(Reminder("far", system_clock::time_point::max()));
  NotificationService::Schedule(Reminder("early", system_clock::time_point::min()));
  // Taken before the reload, so it matches only if the clamp is applied when scheduling and not
  // first when the file is written.
  const auto pending = NotificationService::Pending();
  NotificationService::Reload();
  EXPECT_EQ(NotificationService::Pending(), pending);
  EXPECT_FALSE(log.Contains("corrupt"));
}

TEST_F(NotificationServiceTest, DeletingTheFileCancelsAndAnotherDataFolderIsAnotherFile) {
  NotificationService::Schedule(Reminder("A", system_clock::now()));
  std::filesystem::remove(dir.File("reminders.json"));
  NotificationService::Reload();
  EXPECT_TRUE(NotificationService::Pending().empty());

  NotificationService::Schedule(Reminder("A", system_clock::now()));
  {
    test::TempDataDir other;
    // No Reload is needed here: the service notices by itself that the data folder has changed.
    EXPECT_TRUE(NotificationService::Pending().empty());
  }
  SetDataPathOverride(dir.path);
  EXPECT_EQ(NotificationService::Pending().size(), 1u);
}

TEST_F(NotificationServiceTest, ACorruptFileIsLoggedAndTreatedAsEmpty) {
  // The time point at the epoch encodes as "fireTimeMs": 0. The replacements below rely on this
  // and on the encoder's exact spacing after colons.
  const std::string good = NotificationService::Encode(
      {.nextId = 3, .channels = {{"main", "Main", "", 3}},
       .pending = {{2, Reminder("A", system_clock::time_point())}}});
  ReminderStore back;
  ASSERT_TRUE(NotificationService::Decode(good, back));
  EXPECT_EQ(back.pending.size(), 1u);

  // Edits a copy of the good text at the first match only. A pattern that is not found is
  // reported, so a change in the encoder's layout cannot turn a case into undamaged text
  // unnoticed.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  // Covers cut-off text, a wrong root, wrong types, missing fields and values out of range;
  // 18446744073709551615, for example, is 2^64 - 1 and exceeds a signed 64-bit integer. The string
  // with a leading NUL needs its explicit length of 3, or it would be built empty.
  const std::string corrupt[] = {
      "",
      "{\"version\": 1, \"nextId\": 1, \"channels\": [",
      "[]",
      std::string("\0\xff\xfe", 3),
      replace("\"version\": 1", "\"version\": 2"),
      replace("\"nextId\": 3", "\"nextId\": 0"),
      replace("\"nextId\": 3", "\"nextId\": 99999999999999999999"),
      replace("\"id\": 2", "\"id\": -2"),
      replace("\"id\": 2", "\"id\": \"2\""),
      replace("\"fireTimeMs\": 0", "\"fireTimeMs\": 1e300"),
      replace("\"fireTimeMs\": 0", "\"fireTimeMs\": 18446744073709551615"),
      replace("\"title\": \"A\"", "\"title\": null"),
      replace("\"importance\": 3", "\"importance\": 9"),
      replace("\"id\": \"main\"", "\"id\": \"\""),
      replace("\"pending\": [", "\"pending\": [{\"id\": 2}, "),
      replace("\"channels\": [", "\"channels\": {}, \"x\": ["),
  };
  for (const std::string& text : corrupt) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(NotificationService::Decode(text, back, &error));
    EXPECT_FALSE(error.empty());

    ASSERT_TRUE(WriteFileAtomic(dir.File("reminders.json"), text));
    NotificationService::Reload();
    // Cleared after Reload, so the single message counted below must come from Pending: the file
    // is read on the first query, not during Reload.
    log.lines.clear();
    EXPECT_TRUE(NotificationService::Pending().empty());
    EXPECT_EQ(log.Count("reminders.json is corrupt"), 1);
  }
  // The next change writes a good file over it.
  NotificationService::Schedule(Reminder("B", system_clock::now()));
  NotificationService::Reload();
  EXPECT_EQ(NotificationService::Pending().size(), 1u);
}

TEST_F(NotificationServiceTest, AHandEditedFileBehindItsIdsDoesNotRepeatThem) {
  ReminderStore store;
  ASSERT_TRUE(NotificationService::Decode(
      R"({"version": 1, "nextId": 1, "channels": [], "pending": [
           {"id": 7, "title": "", "text": "", "smallIcon": "", "channel": "", "fireTimeMs": 5}]})",
      store));
  // The stored nextId of 1 lies behind the pending id 7, so decoding raises it to 7 + 1 = 8.
  EXPECT_EQ(store.nextId, 8);
}

TEST_F(NotificationServiceTest, AnOversizedFileIsOneErrorAndNoReminders) {
  ASSERT_TRUE(test::MakeHostile(test::Hostile::Huge, NotificationService::FilePath()));
  NotificationService::Reload();
  EXPECT_TRUE(NotificationService::Pending().empty());
  // The size limit is reported as a failed read, and the text is not parsed.
  EXPECT_EQ(log.Count("could not read"), 1);
  EXPECT_TRUE(log.Contains("more than the 1048576 bytes"));
}

}  // namespace
}  // namespace pr
