// The game run headless the way the binary runs it: scenes from the real assets, fixed
// 1/60 s frames, touches through the same input a finger produces.
#include "shell/app.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/iris.h"
#include "app/loader.h"
#include "menu/parent_controller.h"
#include "menu/ui_controller.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/physics/collider.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/pointer_events.h"
#include "platform/data/scene_manager.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class AppTest : public test::GameFixture {};

TEST_F(AppTest, SplashHandsOverToTheMenuAfterTwoSeconds) {
  ASSERT_TRUE(Start({}));  // the first scene of the build
  EXPECT_EQ(app().scenes().activeSceneName(), "splash");
  Run(1.9);
  EXPECT_EQ(app().scenes().activeSceneName(), "splash");
  Run(0.3);
  EXPECT_EQ(app().scenes().activeSceneName(), "menu");
  EXPECT_TRUE(log.Contains("Splash Finished"));
  Run(0.1);
  EXPECT_NE(Loader::Instance(), nullptr);  // the menu makes the loader
}

TEST_F(AppTest, TappingAGameButtonOpensTheGameThroughTheTransition) {
  ASSERT_TRUE(Start({.scene = "menu"}));
  Run(0.2);
  Scene* menu = app().engine().activeScene();
  ASSERT_NE(menu, nullptr);
  // A press on an interface button must not also reach a collider behind it.
  struct Probe : Component, PointerHandler {
    void OnPointerDown(const PointerEventData&) override { ++presses; }
    int presses = 0;
  };
  RectTransform* options = menu->FindDeep("OptionsButton")->GetComponent<RectTransform>();
  const Vec2 optionsAt = options->GetScreenRect().center();
  SceneObject* behind = app().engine().CreateObject("Behind");
  behind->SetPosition(Camera::Main()->ScreenToWorldPoint({optionsAt.x, optionsAt.y, 0}));
  behind->AddComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
  Probe* probe = behind->AddComponent<Probe>();
  Tap(optionsAt);
  EXPECT_EQ(probe->presses, 0);
  Run(1.5);

  // The options are behind the gate; the halves button opens its game.
  ParentController::Instance()->HideGate();
  Run(1);
  UIController::Instance()->GoToMain();
  Run(0.1);  // the buttons go back onto their slots
  Tap(ScreenOf(menu->FindDeep("Game_halves")->position()));
  Loader* loader = Loader::Instance();
  ASSERT_NE(loader, nullptr);
  EXPECT_TRUE(loader->loading);
  Run(3.5);
  EXPECT_FALSE(loader->loading);
  EXPECT_EQ(app().scenes().activeSceneName(), "halves");
  EXPECT_EQ(Loader::Instance(), loader);
}

TEST(Iris, HoledQuadCoversTheBoxMinusTheHole) {
  const auto area = [](const std::vector<Vec2>& p, const std::vector<int>& idx) {
    double a = 0;
    for (size_t i = 0; i + 2 < idx.size() + 0 && i < idx.size(); i += 3) {
      const Vec2 A = p[idx[i]], B = p[idx[i + 1]], C = p[idx[i + 2]];
      a += std::abs((B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y)) / 2;
    }
    return a;
  };
  std::vector<Vec2> pos, uv;
  std::vector<int> idx;
  const Vec2 big{-10, -10}, bigHi{10, 10};
  HoledQuad({2, 2}, big, bigHi, {0, 0}, 0.5f, pos, uv, idx);
  EXPECT_NEAR(area(pos, idx), 4 - 3.14159 * 0.25, 0.01);
  HoledQuad({2, 2}, big, bigHi, {0, 0}, 0, pos, uv, idx);
  EXPECT_NEAR(area(pos, idx), 4, 1e-3);
  HoledQuad({2, 2}, big, bigHi, {0, 0}, 2, pos, uv, idx);  // the hole covers it
  EXPECT_TRUE(idx.empty());
  HoledQuad({2, 2}, big, bigHi, {5, 0}, 1, pos, uv, idx);  // centre outside: the whole box
  EXPECT_EQ(idx.size(), 6u);
  HoledQuad({2, 2}, {0, 0}, {1, 1}, {0.5f, 0.5f}, 0.1f, pos, uv, idx);  // only the visible part
  EXPECT_NEAR(area(pos, idx), 1 - 3.14159 * 0.01, 0.01);
  for (Vec2 t : uv) {
    EXPECT_GE(t.x, 0.5f - 1e-5f);
    EXPECT_LE(t.y, 0.5f + 1e-5f);
  }
}

}  // namespace
}  // namespace pr
