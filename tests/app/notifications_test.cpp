// The reminder service and the loader's hooks: reminders set when the app loses focus,
// dropped when it is used again.
#include "app/notifications.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>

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

class NotificationsTest : public ::testing::Test {
 protected:
  NotificationsTest() {
    NotificationService::Reload();
    engine.AddSystem(&input);
    Resources::SetAssetRoot(PLAYROOM_TEST_DATA "/scenes");
    scenes = std::make_unique<SceneManager>(engine);
    scenes->SetReadOnMainThread(true);
    EXPECT_TRUE(scenes->LoadScene("splash"));
    engine.Frame(kFixedStep);
  }
  ~NotificationsTest() override {
    input.SetFocus(true);
    scenes.reset();
    engine.RemoveSystem(&input);
    NotificationService::Reload();
  }

  // A service on an object that survives scene changes, set up (its first frame run).
  Notifications* MakeService(bool log = false) {
    SceneObject* o = engine.CreateObject("Services");
    engine.DontDestroyOnLoad(o);
    auto* n = o->AddComponent<Notifications>();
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
  const time_t secs = system_clock::to_time_t(t);
  tm parts{};
  char local[128] = {};
  localtime_r(&secs, &parts);
  strftime(local, sizeof local, "%c", &parts);
  EXPECT_TRUE(log.Contains("Notification (Hello! Play again) with id: " + std::to_string(id) +
                           " will be fired at " + local));
}

TEST_F(NotificationsTest, WithoutLogItSaysNothingOfItsOwn) {
  Notifications* n = MakeService(false);
  log.lines.clear();
  n->ScheduleNotification("Hello", "Play again", system_clock::now());
  EXPECT_FALSE(log.Contains("Notification ("));
}

TEST_F(NotificationsTest, LosingFocusSchedulesThreeRemindersTwoThreeAndFourWeeksAhead) {
  MakeService();
  MakeLanguage();
  MakeLoader();
  engine.Frame(kFixedStep);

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
    const auto ahead = hours(24 * days[i]);
    EXPECT_GE(n.fireTime, std::chrono::floor<std::chrono::milliseconds>(before) + ahead);
    EXPECT_LE(n.fireTime, after + ahead);
  }

  input.SetFocus(true);
  EXPECT_TRUE(NotificationService::Pending().empty());
}

TEST_F(NotificationsTest, ASceneLoadCancelsThemOnceTheIrisOpens) {
  MakeService();
  Loader* loader = MakeLoader();
  engine.Frame(kFixedStep);
  input.SetFocus(false);
  EXPECT_EQ(NotificationService::Pending().size(), 3u);
  // Without a language table the texts are empty, but the reminders still go out.
  EXPECT_EQ(NotificationService::Pending()[0].notification.title, "");

  loader->StartLoadScene("menu");
  ASSERT_TRUE(run.RunUntil([&] { return scenes->activeSceneName() == "menu"; }, 200));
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
  EXPECT_FALSE(FileExists(dir.File("reminders.json")));
}

}  // namespace
}  // namespace pr
