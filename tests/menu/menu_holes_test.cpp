// The menu's decoration holes: their animals come and go by themselves, taps on them open
// nothing and change nothing, a drag that starts on them scrolls the row, and no hole stands
// in front of a game button.
#include <gtest/gtest.h>

#include <vector>

#include "app/loader.h"
#include "framework/eyes.h"
#include "games/hammer/hole.h"
#include "platform/core/engine.h"
#include "platform/input/pointer_events.h"
#include "platform/physics/collider.h"
#include "platform/render/particles.h"
#include "platform/render/camera.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class MenuHolesTest : public test::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start({.scene = "menu", .width = 640, .height = 360}));
    Frames(1);
    holes = FindAll<Hole>();
  }
  std::vector<Hole*> holes;
};

TEST_F(MenuHolesTest, AnimalsComeAndGoByThemselvesForever) {
  ASSERT_EQ(holes.size(), 4u);
  for (Hole* h : holes) {
    EXPECT_TRUE(h->menu_mode);
    EXPECT_EQ(h->gameObject()->GetComponent<Collider2D>(), nullptr);
  }
  // Two rounds each: up (rise 0.6 s, up to 1 s), down (0.6 s), a 3 s pause, up again.
  std::vector<int> rises(holes.size(), 0);
  std::vector<bool> wasUp(holes.size(), false);
  for (int frame = 0; frame < 60 * 12; ++frame) {
    for (size_t i = 0; i < holes.size(); ++i) {
      const bool up = holes[i]->Animal->localPosition().y > -0.1f;
      if (up && !wasUp[i]) ++rises[i];
      wasUp[i] = up;
      EXPECT_FALSE(holes[i]->active && holes[i]->free);
    }
    Frames(1);
  }
  for (size_t i = 0; i < holes.size(); ++i) EXPECT_GE(rises[i], 2) << i;
}

TEST_F(MenuHolesTest, TapsOnTheHolesOpenNothingAndADragFromThemScrollsTheRow) {
  Hole* h = holes[0];
  ASSERT_TRUE(RunUntil([h] { return h->Animal->localPosition().y > -0.05f; }, "an animal up", 2));
  for (Hole* each : holes) Tap(ScreenOf(each->Animal->position() + Vec3{0, 0.4f, 0}), 3);
  Run(0.3);
  EXPECT_FALSE(Loader::Instance()->loading);
  EXPECT_EQ(engine().activeScene()->name(), "menu");
  // Nobody was hit: no dizzy eyes, no stars.
  for (Hole* each : holes) {
    if (SmartEyes* eyes = each->eyes.get()) EXPECT_EQ(eyes->EyeState, EyeStates::Centered);
    EXPECT_EQ(each->ps_vertigo->particleCount(), 0);
  }

  SceneObject* first = Find("Game_halves");
  const float before = ScreenOf(first).x;
  const Vec2 from = ScreenOf(holes[2]->gameObject()->position());
  Drag(from, from - Vec2{250, 0}, 20);
  Run(1);
  EXPECT_LT(ScreenOf(first).x, before - 150);
  EXPECT_FALSE(Loader::Instance()->loading);
}

TEST_F(MenuHolesTest, NoHoleCoversAGameButton) {
  Run(2);  // animals up
  for (const auto& child : Find("GameButtons")->children()) {
    SceneObject* button = child.get();
    const Vec3 at = button->position();
    Collider2D* hit = FrontMostHit(engine(), {at.x, at.y});
    if (!hit) continue;  // scrolled off to the right
    EXPECT_EQ(hit->gameObject(), button) << button->name();
    // Its lower corners too, where the animals come nearest.
    for (float dx : {-1.3f, 1.3f}) {
      Collider2D* corner = FrontMostHit(engine(), {at.x + dx, at.y - 1.3f});
      ASSERT_NE(corner, nullptr);
      EXPECT_EQ(corner->gameObject(), button) << button->name();
    }
  }
}

}  // namespace
}  // namespace pr
