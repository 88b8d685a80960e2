// The bot plays the halves game from the menu to the celebration and back, through the same
// pointer input a finger produces.
#include <gtest/gtest.h>

#include "shell/app.h"
#include "shell/autoplay.h"
#include "menu/ui_controller.h"
#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/base/random.h"
#include "platform/data/scene_manager.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

// The bot started on the menu to play halves, on a small surface (the software renderer
// draws every frame).
Options BotFromTheMenu() {
  Options o;
  o.headless = true;
  o.width = 320;
  o.height = 180;
  o.scene = "menu";
  o.autoplay = true;
  o.autoplayGames = {"halves"};
  o.seconds = 600;  // a cap in case the bot's own limits fail
  return o;
}

// With the row in scene order the halves button lies far right, off the screen: the bot
// drags the row until the button is in view, then taps it.
TEST(HalvesAutoplay, ScrollsTheRowToTheGame) {
  test::TempDataDir dir;
  test::LogCapture log;
  Random::Seed(6);
  App app;
  ASSERT_TRUE(app.Init(BotFromTheMenu()));
  app.Frame();
  app.Frame();
  UIController* ui = UIController::Instance();
  ASSERT_NE(ui, nullptr);
  ui->currentGamesOrder = 1;  // the scene order: halves is the twelfth button
  ui->SetGamesOrder();
  app.Frame();
  const Vec3 at = Camera::Main()->WorldToScreenPoint(
      app.engine().activeScene()->FindDeep("Game_halves")->position());
  EXPECT_GT(at.x, 320);  // off the screen at first
  bool sawHalves = false;
  while (app.Frame()) sawHalves = sawHalves || app.scenes().activeSceneName() == "halves";
  EXPECT_TRUE(sawHalves);
  EXPECT_TRUE(app.autoplay()->succeeded()) << app.autoplay()->where();
}

}  // namespace
}  // namespace pr
