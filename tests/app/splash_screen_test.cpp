/*
 * Checks SplashScreen as frames run: letters rise, spin and fade in one after another, a hand
 * swings, and after two seconds the scene named menu becomes active. Build makes the canvas
 * objects under the names the tests look up, and adds the splash last. The two animation tests
 * drop the scene manager first, so that nothing replaces the splash while they run on past the
 * switch.
 */
#include "app/splash_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/resources.h"
#include "platform/data/scene_manager.h"
#include "platform/ui/image.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

class SplashTest : public ::testing::Test {
 protected:
  SplashTest() {
    Resources::SetAssetRoot(PLAYROOM_TEST_DATA "/scenes");
    scenes = std::make_unique<SceneManager>(engine);
    scenes->SetReadOnMainThread(true);
  }
  // The manager was given the engine, so it goes first. Resetting it again does nothing in tests
  // that have already dropped it.
  ~SplashTest() override { scenes.reset(); }

  // Letters at y = -200, except the missing ones.
  SplashScreen* Build(std::initializer_list<int> missing = {}) {
    Engine::ConstructionScope scope(engine);
    SceneObject* canvas = engine.CreateObject("Canvas");
    for (int i = 0; i < 7; ++i) {
      // A skipped letter keeps its number free: without 2 and 5, the last letter is still number 6
      // at x = 600.
      if (std::find(missing.begin(), missing.end(), i) != missing.end()) continue;
      SceneObject* l = engine.CreateObject("Pimbolo_logo_" + std::to_string(i), canvas);
      l->AddComponent<RectTransform>()->anchoredPosition = {static_cast<float>(i) * 100, -200};
      l->AddComponent<Image>();
    }
    engine.CreateObject("Hand_pivot", canvas)->AddComponent<RectTransform>();
    return engine.CreateObject("Splash")->AddComponent<SplashScreen>();
  }
  // Ask only for letters that Build made, since the lookup result is used without a check.
  RectTransform* Letter(int i) {
    return engine.activeScene()->FindDeep("Pimbolo_logo_" + std::to_string(i))->GetComponent<RectTransform>();
  }

  Engine engine;
  std::unique_ptr<SceneManager> scenes;
  FixedStepDriver run{engine};
};

TEST(SplashEase, BackOutOvershootsThenSettles) {
  EXPECT_FLOAT_EQ(SplashScreen::BackOut(0), 0);
  EXPECT_FLOAT_EQ(SplashScreen::BackOut(1), 1);
  EXPECT_GT(SplashScreen::BackOut(0.5f), 1);
}

TEST_F(SplashTest, LettersRiseSpinAndFadeInWithTheirDelays) {
  scenes.reset();  // no menu to switch to: the splash stays
  Build();
  EXPECT_FLOAT_EQ(Letter(0)->GetComponent<Image>()->GetColor().a, 0);
  // Letter 6 waits 0.6 s, and 0.7 s more is half of its 1.4 s rise, hence the alpha near 0.5. Its
  // height has already passed 150 because the easing overshoots.
  run.RunSeconds(0.6 + 0.7);  // letter 6 is halfway: above its target
  EXPECT_GT(Letter(6)->anchoredPosition.y, 150);
  EXPECT_NEAR(Letter(6)->GetComponent<Image>()->GetColor().a, 0.5f, 0.03f);
  // This brings the total to 2.05 s, just past the last letter's end at 0.6 + 1.4 = 2 s.
  run.RunSeconds(0.75);
  for (int i = 0; i < 7; ++i) {
    EXPECT_FLOAT_EQ(Letter(i)->anchoredPosition.y, 150) << i;
    EXPECT_FLOAT_EQ(Letter(i)->anchoredPosition.x, static_cast<float>(i) * 100) << i;
    EXPECT_FLOAT_EQ(Letter(i)->GetComponent<Image>()->GetColor().a, 1) << i;
    EXPECT_NEAR(WrapAngle(Letter(i)->gameObject()->localRotation()), 0, 1e-3f) << i;
  }
}

TEST_F(SplashTest, MissingLettersLeaveGapsAndTheHandWaves) {
  scenes.reset();
  Build({2, 5});
  run.RunSeconds(0.3);
  SceneObject* hand = engine.activeScene()->FindDeep("Hand_pivot");
  float lo = 0, hi = 0;
  // The swing is sampled on each frame, and the tolerance below allows for frames that fall beside
  // its peak.
  for (int i = 0; i < 30; ++i) {
    run.RunFrames(1);
    lo = std::min(lo, hand->localRotation());
    hi = std::max(hi, hand->localRotation());
  }
  EXPECT_NEAR(lo, -40, 1.5f);
  EXPECT_NEAR(hi, 40, 1.5f);
  run.RunSeconds(2);
  EXPECT_FLOAT_EQ(Letter(6)->anchoredPosition.y, 150);
}

TEST_F(SplashTest, TheMenuActivatesAfterTwoSecondsNotBefore) {
  test::LogCapture log;
  Build();
  run.RunSeconds(1.9);
  EXPECT_FALSE(log.Contains("Splash Finished"));
  EXPECT_NE(scenes->activeSceneName(), "menu");
  run.RunSeconds(0.2);
  EXPECT_EQ(log.Count("Splash Finished"), 1);
  // The log line comes before the switch, which gets two more frames to take effect.
  run.RunFrames(2);
  EXPECT_EQ(scenes->activeSceneName(), "menu");
}

}  // namespace
}  // namespace pr
