// The reminder service and the loader's hooks: reminders set when the app loses focus,
// dropped when it is used again.
#include "app/notifications.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/language.h"
#include "app/loader.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/device/notifications.h"
#include "platform/data/resources.h"
#include "platform/data/scene_manager.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

using std::chrono::hours;
using std::chrono::system_clock;

// Runs the reminder service, the loader and the input system together without a window: a test
// flips focus through `input` and reads the result from the static NotificationService.
class NotificationsTest : public ::testing::Test {
 protected:
  NotificationsTest() {
    // Pending reminders and channels are static and would carry over from the test before. Members
    // are built before this body, so the temporary data folder is already in place.
    NotificationService::Reload();
    engine.AddSystem(&input);
    Resources::SetAssetRoot(PLAYROOM_TEST_DATA "/scenes");
    scenes = std::make_unique<SceneManager>(engine);
    scenes->SetReadOnMainThread(true);
    EXPECT_TRUE(scenes->LoadScene("splash"));
    engine.Frame(kFixedStep);
  }
  ~NotificationsTest() override {
    // Focus returns while the loader and the service still exist to hear of it; the scenes go
    // next, and the last Reload leaves nothing for the following test.
    input.SetFocus(true);
    scenes.reset();
    // `input` is declared after `engine` and so is destroyed first; without this the engine would
    // keep a pointer to a dead system.
    engine.RemoveSystem(&input);
    NotificationService::Reload();
  }

  // A service on an object that survives scene changes, set up (its first frame run).
  Notifications* MakeService(bool log = false) {
    SceneObject* o = engine.CreateObject("Services");
    engine.DontDestroyOnLoad(o);
    auto* n = o->AddComponent<Notifications>();
    // Set before the first frame, because set-up already logs the creation of the channel.
    n->log = log;
    engine.Frame(kFixedStep);
    return n;
  }
  Loader* MakeLoader() {
    SceneObject* root = engine.CreateObject("Loader");
    SceneObject* content = engine.CreateObject("Content", root);
    Engine::ConstructionScope scope(engine);
    auto* l = root->AddComponent<Loader>();
    for (int i = 0; i < 3; ++i) l->elements.emplace_back(engine.CreateObject("Shape", content));
    return l;
  }
  Language* MakeLanguage() {
    auto* l = engine.CreateObject("Language")->AddComponent<Language>();
    // The strings are put in directly, so no table file is needed; a later SetLanguage would
    // replace them.
    l->Strings = {{"n_stagnation_title", "We miss you"}, {"n_stagnation_text", "Come and play"}};
    return l;
  }

  test::TempDataDir dir;
  test::LogCapture log;
  Engine engine;
  InputSystem input;
  std::unique_ptr<SceneManager> scenes;
  FixedStepDriver run{engine};
};

TEST_F(NotificationsTest, StartingClearsOldRemindersAndMakesTheHighImportanceChannel) {
  // Placed before the service exists, so its disappearance must come from the service's own start.
  NotificationService::Schedule({"left from before", "", "", system_clock::now(), ""});
  Notifications* n = MakeService(true);
  EXPECT_TRUE(NotificationService::Pending().empty());
  ASSERT_EQ(NotificationService::Channels().size(), 1u);
  EXPECT_EQ(NotificationService::Channels()[0],
            (NotificationChannel{"channel_1", "Main Channel", "Generic notifications", 4}));
  EXPECT_TRUE(log.Contains("channel_1 created"));

  const auto t = system_clock::now() + hours(48);
  const int id = n->ScheduleNotification("Hello", "Play again", t);
  const auto pending = NotificationService::Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].id, id);
  EXPECT_EQ(pending[0].notification.smallIcon, "small_icon");
  EXPECT_EQ(pending[0].notification.channel, "channel_1");
  // The expected log text is rebuilt with the same %c format in local time, so the check holds in
  // whatever time zone the test runs.
  const time_t secs = system_clock::to_time_t(t);
  tm parts{};
  char local[128] = {};
  localtime_r(&secs, &parts);
  strftime(local, sizeof local, "%c", &parts);
  EXPECT_TRUE(log.Contains("Notification (Hello! Play again) with id: " + std::to_string(id) +
                           " will be fired at " + local));
}

// The switch covers the platform's notification layer underneath too.
TEST_F(NotificationsTest, WithoutLogNeitherItNorThePlatformLayerSaysAnything) {
  Notifications* n = MakeService(false);
  n->ScheduleNotification("Hello", "Play again", system_clock::now());
  n->CancelNotifications();
  // The message after << is evaluated only when the check fails, which is when there is a first
  // line for front() to return.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  EXPECT_TRUE(NotificationService::Pending().empty());

  n->log = true;
  n->ScheduleNotification("Hello", "Play again", system_clock::now());
  n->CancelNotifications();
  EXPECT_EQ(log.Count("Notification (Hello! Play again)"), 1);
  EXPECT_EQ(log.Count("[Notifications] scheduled"), 1);
  // The reminder from the silent half was cancelled there, so just the second one is pending here.
  EXPECT_EQ(log.Count("[Notifications] cancelled all (1 pending)"), 1);
}

// The device's time zone for one test.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // `saved_` stays empty when TZ was not set, and the destructor then unsets it instead of
    // leaving an empty value.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    // localtime_r need not look at TZ by itself, so each change of the variable is followed by
    // tzset.
    tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) setenv("TZ", saved_->c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  // A copy would restore the zone a second time, possibly in the middle of another test.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Takes a calendar year and a month from 1, where tm counts years from 1900 and months from 0:
// March 2025 becomes 125 and 2. With tm_isdst at -1, mktime itself works out whether summer time
// applies; a fixed 0 would shift summer dates by an hour.
system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute) {
  tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_isdst = -1;
  return system_clock::from_time_t(mktime(&parts));
}

tm LocalParts(system_clock::time_point t) {
  const time_t secs = system_clock::to_time_t(t);
  tm parts{};
  localtime_r(&secs, &parts);
  return parts;
}

// Reminders keep the time of day across the changes to and from summer time (Berlin: the
// last Sundays of March and October), over month and year ends too.
TEST(SameLocalTimeDaysLater, KeepsTheWallClockTimeAcrossSummerTimeChanges) {
  // Without the zone file the C library would quietly use UTC, and the rows that cross a clock
  // change would fail for no visible reason.
  ASSERT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
      << "the time zone data is missing: scripts/setup.sh installs tzdata";
  const ScopedTimeZone berlin("Europe/Berlin");
  // `hoursApart` is the real time that passes, as opposed to the days on the calendar.
  struct Case {
    int year, month, day, hour, minute, days;
    int toYear, toMonth, toDay;
    int hoursApart;
  };
  // From 10:00 on 29 March to 10:00 on the 30th only 23 hours pass, because the clock skips one at
  // night; in October the repeated hour makes it 25. Over 14 days in March that gives 14 * 24 - 1
  // = 335.
  const Case cases[] = {
      {2025, 3, 29, 10, 0, 1, 2025, 3, 30, 23},                // into summer time
      {2025, 3, 20, 18, 45, 14, 2025, 4, 3, 14 * 24 - 1},
      {2025, 10, 25, 18, 30, 1, 2025, 10, 26, 25},             // out of it
      {2025, 10, 12, 9, 15, 28, 2025, 11, 9, 28 * 24 + 1},
      {2025, 6, 1, 12, 0, 21, 2025, 6, 22, 21 * 24},           // no change
      {2025, 12, 20, 8, 0, 14, 2026, 1, 3, 14 * 24},           // into the next year
      {2026, 3, 1, 23, 59, 28, 2026, 3, 29, 28 * 24 - 1},      // 2026: the 29th
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day << " + "
                                      << c.days << " days");
    // The odd 250 ms show that fractions of a second survive: the difference checked below must be
    // a whole number of hours exactly.
    const auto from = LocalTime(c.year, c.month, c.day, c.hour, c.minute) +
                      std::chrono::milliseconds(250);
    const auto to = SameLocalTimeDaysLater(from, c.days);
    const tm parts = LocalParts(to);
    EXPECT_EQ(parts.tm_year + 1900, c.toYear);
    EXPECT_EQ(parts.tm_mon + 1, c.toMonth);
    EXPECT_EQ(parts.tm_mday, c.toDay);
    EXPECT_EQ(parts.tm_hour, c.hour);
    EXPECT_EQ(parts.tm_min, c.minute);
    EXPECT_EQ(to - from, hours(c.hoursApart));
  }
  // 02:30 does not exist on the day summer time starts: the reminder comes an hour later.
  const tm skipped = LocalParts(SameLocalTimeDaysLater(LocalTime(2025, 3, 29, 2, 30), 1));
  EXPECT_EQ(skipped.tm_mday, 30);
  EXPECT_EQ(skipped.tm_hour, 3);
  EXPECT_EQ(skipped.tm_min, 30);
}

TEST_F(NotificationsTest, LosingFocusSchedulesThreeRemindersTwoThreeAndFourWeeksAhead) {
  MakeService();
  MakeLanguage();
  MakeLoader();
  // Sets up the language and the loader made above; the loader's hook is what turns the loss of
  // focus into reminders.
  engine.Frame(kFixedStep);

  // The service reads the clock somewhere inside SetFocus, so the instants before and after it
  // bound the fire time from both sides.
  const auto before = system_clock::now();
  input.SetFocus(false);
  const auto after = system_clock::now();
  const auto pending = NotificationService::Pending();
  ASSERT_EQ(pending.size(), 3u);
  const int days[] = {14, 21, 28};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ScheduledNotification& n = pending[static_cast<size_t>(i)].notification;
    EXPECT_EQ(n.title, "We miss you");
    EXPECT_EQ(n.text, "Come and play");
    EXPECT_EQ(n.channel, "channel_1");
    const auto earliest = SameLocalTimeDaysLater(before, days[i]);
    // The lower bound is cut to whole milliseconds, so a fire time kept at that precision does not
    // fall just below it.
    EXPECT_GE(n.fireTime, std::chrono::floor<std::chrono::milliseconds>(earliest));
    EXPECT_LE(n.fireTime, SameLocalTimeDaysLater(after, days[i]));
  }

  input.SetFocus(true);
  EXPECT_TRUE(NotificationService::Pending().empty());
}

TEST_F(NotificationsTest, ASceneLoadCancelsThemOnceTheIrisOpens) {
  MakeService();
  Loader* loader = MakeLoader();
  engine.Frame(kFixedStep);
  // Focus is not given back in this test, so the later cancelling can only come from the loader.
  input.SetFocus(false);
  EXPECT_EQ(NotificationService::Pending().size(), 3u);
  // Without a language table the texts are empty, but the reminders still go out.
  EXPECT_EQ(NotificationService::Pending()[0].notification.title, "");

  loader->StartLoadScene("menu");
  ASSERT_TRUE(run.RunUntil([&] { return scenes->activeSceneName() == "menu"; }, 200));
  // The cancelling is tied to the start of opening, so one more frame is run after the new scene
  // becomes active.
  engine.Frame(kFixedStep);
  EXPECT_TRUE(loader->loading);  // opening
  EXPECT_TRUE(NotificationService::Pending().empty());
}

TEST_F(NotificationsTest, WithoutTheServiceFocusChangesDoNothing) {
  MakeLoader();
  engine.Frame(kFixedStep);
  input.SetFocus(false);
  input.SetFocus(true);
  EXPECT_TRUE(NotificationService::Pending().empty());
  // The list in memory could be empty while something was still saved; the absent file shows that
  // nothing was written either.
  EXPECT_FALSE(FileExists(dir.File("reminders.json")));
}

}  // namespace
}  // namespace pr
