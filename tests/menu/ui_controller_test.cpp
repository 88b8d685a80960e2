// The menu scene as the app runs it: the row laid out in the configured order, games opened
// from their buttons, the options behind the parent gate, the volume kept across restarts.
#include "menu/ui_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/data_controller.h"
#include "app/loader.h"
#include "shell/monkey.h"
#include "menu/game_menu_item.h"
#include "menu/parent_controller.h"
#include "platform/render/camera.h"
#include "platform/device/device.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/scene_manager.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class MenuTest : public test::GameFixture {
 protected:
  void TearDown() override { SetUrlOpener({}); }

  // The menu at 640 x 360 (a restart when it runs already), links caught in `opened`.
  ::testing::AssertionResult StartMenu(test::SceneStart start = {.scene = "menu", .width = 640,
                                                                 .height = 360}) {
    ::testing::AssertionResult started = Start(start);
    if (started) SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
    return started;
  }
  // A tap held three frames, then six frames for the button to react.
  void Tap(Vec2 p) {
    GameFixture::Tap(p, 3);
    Run(5 / 60.0);
  }
  void TapObject(const std::string& name) {
    SceneObject* o = Find(name);
    ASSERT_NE(o, nullptr) << name;
    Tap(ScreenOf(o));
  }
  // Taps the gate's right answer, or a wrong one.
  void Answer(bool right) {
    ParentController* gate = ParentController::Instance();
    ASSERT_NE(gate, nullptr);
    for (auto& label : gate->answers) {
      const bool isRight = label->text == std::to_string(gate->correct_solve);
      if (isRight == right) {
        Tap(ScreenOf(label->gameObject()->parent()));
        return;
      }
    }
    FAIL() << "no such answer";
  }
  bool OptionsShown() { return Shown("Options"); }

  std::vector<std::string> opened;
};

TEST_F(MenuTest, RowFollowsTheConfiguredOrderAndItsSlots) {
  ASSERT_TRUE(StartMenu());
  Run(0.5);
  UIController* ui = UIController::Instance();
  ASSERT_NE(ui, nullptr);
  SceneObject* items = ui->GameButtonsParent.get();
  ASSERT_EQ(items->childCount(), 17u);
  EXPECT_EQ(ui->GameButtons.size(), 15u);
  const std::vector<std::string> order = ui->GameOrders[ui->currentGamesOrder].order;
  float lastX = -1e9f;
  for (size_t i = 0; i < items->childCount(); ++i) {
    auto* item = items->GetChild(i)->GetComponent<GameMenuItem>();
    EXPECT_EQ(item->codeName, order[i]);
    // Each item sits on its slot, left to right.
    const Vec3 slot = InterfaceToWorld(*item->ui_item.get());
    EXPECT_NEAR(item->gameObject()->position().x, slot.x, 1e-3f);
    EXPECT_GT(item->gameObject()->position().x, lastX);
    lastX = item->gameObject()->position().x;
  }

  // Another order: its first code goes first and follows slot 0, wherever it was.
  std::vector<std::string> yachtFirst = {"yacht"};
  for (const std::string& code : order)
    if (code != "yacht") yachtFirst.push_back(code);
  ui->GameOrders.push_back({yachtFirst});
  ui->currentGamesOrder = static_cast<int>(ui->GameOrders.size()) - 1;
  ui->SetGamesOrder();
  Run(0.1);
  SceneObject* first = items->GetChild(0);
  EXPECT_EQ(first->name(), "Game_yacht");
  EXPECT_NEAR(first->position().x,
              InterfaceToWorld(*ui->GameButtonsUIParent->gameObject()->GetChild(0)).x, 1e-3f);

  // A code no item carries stops the reordering there, with one error.
  ui->GameOrders.push_back({{"halves", "nothing", "yacht"}});
  ui->currentGamesOrder = static_cast<int>(ui->GameOrders.size()) - 1;
  ui->SetGamesOrder();
  EXPECT_EQ(log.Count("GameMenuItem not found: nothing"), 1);
  EXPECT_EQ(items->GetChild(items->childCount() - 1)->name(), "Game_halves");
  EXPECT_EQ(first->GetComponent<GameMenuItem>()->ui_item.get(),
            ui->GameButtonsUIParent->gameObject()->GetChild(0));
}

TEST_F(MenuTest, GameButtonOpensItsGameAndComesBackThroughTheLoader) {
  ASSERT_TRUE(StartMenu());
  Run(0.5);
  TapObject("Game_halves");
  ASSERT_NE(Loader::Instance(), nullptr);
  EXPECT_TRUE(Loader::Instance()->loading);
  Run(3.5);
  EXPECT_EQ(app().scenes().activeSceneName(), "halves");
  Loader::Instance()->StartLoadScene("menu");
  Run(3.5);
  EXPECT_EQ(app().scenes().activeSceneName(), "menu");
  EXPECT_NE(UIController::Instance(), nullptr);
}

TEST_F(MenuTest, AGameNotInTheBuildOpensNothing) {
  ASSERT_TRUE(StartMenu());
  Run(0.5);
  UIController::Instance()->LoadGame("no_such_game");
  UIController::Instance()->LoadGame("../splash");
  EXPECT_FALSE(Loader::Instance()->loading);
  EXPECT_EQ(log.Count("Game not in this build"), 2);
  Run(0.5);
  TapObject("Game_halves");  // the menu still works
  EXPECT_TRUE(Loader::Instance()->loading);
}

TEST_F(MenuTest, DraggingTheBackgroundScrollsTheRowAndIsNoTap) {
  ASSERT_TRUE(StartMenu());
  Run(0.5);
  SceneObject* halves = Find("Game_halves");
  SceneObject* second = Find("Game_pairs");
  const float before = ScreenOf(halves).x;
  // Over the background, below the row.
  Drag({500, 30}, {200, 30}, 20);
  Run(1.5);
  EXPECT_LT(ScreenOf(halves).x, before - 250);
  // A drag that starts on a button scrolls too, and does not open the game.
  const Vec2 at = ScreenOf(second);
  const float secondBefore = at.x;
  Drag(at, at - Vec2{150, 0}, 15);
  Run(0.2);
  EXPECT_FALSE(Loader::Instance()->loading);
  EXPECT_LT(ScreenOf(second).x, secondBefore - 100);
}

TEST_F(MenuTest, OptionsOpenOnlyThroughARightGateAnswer) {
  ASSERT_TRUE(StartMenu());
  Run(0.5);
  UIController* ui = UIController::Instance();
  TapObject("OptionsButton");
  EXPECT_FALSE(ui->canClickGame);
  Run(0.5);  // the gate pops in
  // While the gate is open the row does not open games.
  ui->canClickGame = false;
  Answer(false);
  Run(1.2);
  EXPECT_FALSE(OptionsShown());
  EXPECT_TRUE(ui->canClickGame);

  TapObject("OptionsButton");
  Run(0.5);
  Answer(true);
  Run(1.2);
  ASSERT_TRUE(OptionsShown());
  EXPECT_FALSE(ui->canClickGame);
  EXPECT_FALSE(Find("OptionsButton")->activeSelf());
  // A game under the options screen does not open.
  const Vec3 s = Camera::Main()->WorldToScreenPoint(Find("Game_halves")->position());
  Tap({s.x, s.y});
  EXPECT_FALSE(Loader::Instance()->loading);

  // Back to the main view: saved, taps allowed again.
  const int saves = log.Count("Save!!!");
  TapObject("BackButton");
  EXPECT_FALSE(OptionsShown());
  EXPECT_TRUE(ui->canClickGame);
  EXPECT_EQ(log.Count("Save!!!"), saves + 1);
}

TEST_F(MenuTest, VolumeFromTheSliderSurvivesARestart) {
  {
    ASSERT_TRUE(StartMenu());
    Run(0.5);
    UIController* ui = UIController::Instance();
    ui->GoToOptions();
    Run(0.2);
    Slider* slider = ui->AudioSlider.get();
    Vec2 corners[4];
    slider->GetComponent<RectTransform>()->GetScreenCorners(corners);
    // A tap at 80 % of the track.
    Tap({corners[0].x + 0.8f * (corners[2].x - corners[0].x), (corners[0].y + corners[2].y) / 2});
    EXPECT_NEAR(slider->value, 0.8f, 0.05f);
    EXPECT_NEAR(DataController::Instance()->audio_volume, slider->value, 1e-6f);
    TapObject("BackButton");
  }
  ASSERT_TRUE(StartMenu());  // the app shuts down and starts again on the same data folder
  Frames(30);
  EXPECT_NEAR(UIController::Instance()->AudioSlider->value, 0.8f, 0.05f);
}

TEST_F(MenuTest, LinksOpenTheConfiguredPages) {
  ASSERT_TRUE(StartMenu());
  Run(0.5);
  UIController* ui = UIController::Instance();
  ui->GoToOptions();
  Run(0.2);
  TapObject("RateButton");
  TapObject("PrivacyButton");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[0].find("com.playroom.kids"), std::string::npos);
  EXPECT_EQ(opened[1].rfind("https://", 0), 0u);
  // A promotion opens its store page only after a right answer.
  ui->GoToMain();
  ui->ClickOnAd("colors");
  Run(0.5);
  Answer(true);
  Run(1.2);
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_NE(opened[2].find("com.playroom.colors"), std::string::npos);
  EXPECT_TRUE(ui->canClickGame);
  ui->ClickOnAd("unknown");  // no configured entry: nothing opens
  Run(1.2);
  EXPECT_EQ(opened.size(), 3u);
}

TEST_F(MenuTest, ReviewIsAskedOnlyAfterTheFirstMinute) {
  ASSERT_TRUE(StartMenu());
  Run(0.5);
  EXPECT_FALSE(log.Contains("RequestStoreReview"));
  app().engine().time().realTime = 61;
  Loader::Instance()->StartLoadScene("menu");
  Run(3.5);
  EXPECT_EQ(app().scenes().activeSceneName(), "menu");
  EXPECT_EQ(log.Count("[MyLog] RequestStoreReview"), 1);
  // The reloaded menu still holds game taps back while it is busy.
  UIController::Instance()->canClickGame = false;
  TapObject("Game_halves");
  EXPECT_FALSE(Loader::Instance()->loading);
}

// Random tapping with several fingers over the menu, with the gate opened now and then so
// that the fingers also hit its answers and, after a lucky right one, the options screen.
TEST_F(MenuTest, SurvivesRandomTappingOnTheGateAndTheOptions) {
  ASSERT_TRUE(StartMenu({.scene = "menu", .seed = 21}));
  // At least as long as 4000 events took, and on until the fingers have seen both the gate
  // and the options: how soon a lucky answer comes depends on everything else in the menu
  // that draws random numbers (the animals of its holes among them).
  Monkey monkey(16000);
  bool sawOptions = false, sawGate = false;
  for (int frame = 0; frame < 80000 && !monkey.done(); ++frame) {
    if (monkey.fired() >= 4000 && sawOptions && sawGate) break;
    UIController* ui = UIController::Instance();
    ParentController* gate = ParentController::Instance();
    const bool idle = Loader::Instance() && !Loader::Instance()->loading;
    // A game the fingers opened: back to the menu.
    if (idle && app().scenes().activeSceneName() != "menu")
      Loader::Instance()->StartLoadScene("menu");
    if (ui && gate && idle && frame % 60 == 0 && Find("OptionsButton")->activeSelf())
      ui->OptionsButtonClick();
    if (gate && gate->Gate && gate->Gate->gameObject()->activeSelf()) sawGate = true;
    if (OptionsShown()) sawOptions = true;
    monkey.Step(app().input(), 320, 180);
    app().Frame();
  }
  EXPECT_TRUE(sawGate);
  EXPECT_TRUE(sawOptions);
}

// The device's language comes from the operating system's preferred locales (the
// environment on Linux); Ukrainian shows the Russian table, an unknown one English.
TEST_F(MenuTest, TextsFollowTheSystemLocale) {
  const char* savedLang = std::getenv("LANG");
  const char* savedLanguage = std::getenv("LANGUAGE");
  const std::string lang = savedLang ? savedLang : "", language = savedLanguage ? savedLanguage : "";
  struct Case {
    const char* locale;
    const char* title;
  };
  for (const Case& c : {Case{"de_DE.UTF-8", "Einstellungen"}, Case{"uk_UA.UTF-8", "Настройки"},
                        Case{"xx_XX.UTF-8", "Settings"}}) {
    setenv("LANG", c.locale, 1);
    unsetenv("LANGUAGE");
    ASSERT_TRUE(StartMenu({.scene = "menu", .language = std::nullopt}));
    Frames(5);
    UIController::Instance()->GoToOptions();
    Frames(1);
    ASSERT_TRUE(Find("Title"));
    EXPECT_EQ(TextOf("Title"), c.title) << c.locale;
  }
  if (savedLang) setenv("LANG", lang.c_str(), 1); else unsetenv("LANG");
  if (savedLanguage) setenv("LANGUAGE", language.c_str(), 1);
}

}  // namespace
}  // namespace pr
