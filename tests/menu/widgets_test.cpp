/*
 * Drives small menu widgets one at a time, each in an engine of its own, and reads the result from
 * a label, a transform or a written file. Pointer and key events go into an input system, and the
 * widgets react when a frame runs, so every check of a reaction to them follows a frame. The
 * dragger's press and release handlers and some captures are called directly.
 */
#include "menu/widgets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/render/camera.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/ui/text.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

// 0.999 tells truncation from rounding: 99.9 becomes "99", not "100".
TEST(SliderValueIndicator, ShowsTruncatedPercent) {
  Engine engine;
  SceneObject* o = engine.CreateObject("Label");
  Text* label = o->AddComponent<Text>();
  auto* indicator = o->AddComponent<SliderValueIndicator>();
  indicator->text = label;
  struct Case { float value; const char* shown; };
  for (Case c : {Case{0.999f, "99"}, {1, "100"}, {0, "0"}, {0.5f, "50"}, {0.07f, "7"}}) {
    indicator->UpdateValue(c.value);
    EXPECT_EQ(label->text, c.shown) << c.value;
  }
}

TEST(FPSDisplay, ShowsTheMeanOfPerFrameRates) {
  Engine engine;
  SceneObject* o = engine.CreateObject("FPS");
  Text* label = o->AddComponent<Text>();
  o->AddComponent<FPSDisplay>();
  // Averaging rates gives a short frame the same weight as a long one; dividing 40 frames by their
  // 0.8 s would give 50.
  for (int i = 0; i < 40; ++i) engine.Frame(i % 2 ? 0.03f : 0.01f);
  EXPECT_EQ(label->text, "66.7 FPS");  // not 50.0: the mean of 100 and 33.3
}

TEST(CustomCursor, FollowsThePointerAndShrinksWhilePressed) {
  Engine engine;
  InputSystem input;
  engine.AddSystem(&input);
  auto* cam = engine.CreateObject("Main Camera")->AddComponent<Camera>();
  (void)cam;
  SceneObject* cursor = engine.CreateObject("Cursor");
  cursor->SetPosition({0, 0, 3});
  cursor->AddComponent<CustomCursor>();
  FixedStepDriver run(engine);
  input.PointerDown(0, {10, 20});
  run.RunFrames(1);
  EXPECT_FLOAT_EQ(cursor->position().z, 3);  // keeps its depth
  run.RunSeconds(0.3);
  EXPECT_NEAR(cursor->localScale().x, 0.8f, 1e-4f);
  input.PointerUp(0);
  run.RunFrames(2);
  // The pointer stays down from here on, yet the scale ends at 1: a press during the growth does
  // not start a new shrink.
  input.PointerDown(0, {10, 20});  // pressed again while growing back: stays where it is
  run.RunSeconds(0.3);
  EXPECT_NEAR(cursor->localScale().x, 1, 1e-4f);
  // Declared after the engine, the input system is destroyed first, so it is taken out while both
  // still exist.
  engine.RemoveSystem(&input);
}

TEST(UIElementDragger, FollowsThePointerBetweenPressAndRelease) {
  Engine engine;
  InputSystem input;
  engine.AddSystem(&input);
  SceneObject* o = engine.CreateObject("Panel");
  auto* dragger = o->AddComponent<UIElementDragger>();
  input.PointerDown(0, {100, 50});
  engine.Frame(kFixedStep);
  EXPECT_EQ(o->position(), (Vec3{0, 0, 0}));  // not pressed on it yet
  dragger->OnPointerDown({});
  input.PointerMove(0, {120, 70});
  engine.Frame(kFixedStep);
  // The panel lands on the pointer itself. Keeping the grab offset from (100, 50) would give (20,
  // 20).
  EXPECT_EQ(o->position(), (Vec3{120, 70, 0}));
  dragger->OnPointerUp({});
  input.PointerMove(0, {300, 300});
  engine.Frame(kFixedStep);
  EXPECT_EQ(o->position(), (Vec3{120, 70, 0}));
  engine.RemoveSystem(&input);
}

TEST(TakeScreenshot, NamesAndWritesTheCaptureOnKeyL) {
  test::TempDataDir dir;
  const auto cwd = std::filesystem::current_path();
  // The default folder is a relative path, so the working directory moves into the temporary one
  // until the captures are done.
  std::filesystem::current_path(dir.path);
  {
    test::LogCapture log;
    Engine engine;
    InputSystem input;
    engine.AddSystem(&input);
    RenderSystem render(engine);
    ASSERT_TRUE(render.InitHeadless(64, 36));
    Scene* menu = engine.CreateScene("menu");
    engine.ActivateScene(menu);
    auto* shot = engine.CreateObject("Shot")->AddComponent<TakeScreenshot>();
    EXPECT_TRUE(std::filesystem::is_directory("Screenshots"));
    // The name is built from folder, device and active scene; the size passed in does not show in
    // it.
    EXPECT_EQ(shot->ScreenShotName(64, 36), "Screenshots/_phone65_menu.png");
    input.KeyDown(Key::L);
    engine.Frame(kFixedStep);
    EXPECT_TRUE(log.Contains("Screenshot saved: Screenshots/_phone65_menu.png"));
    EXPECT_TRUE(std::filesystem::exists("Screenshots/_phone65_menu.png"));
    shot->scale = 2;
    shot->device = TakeScreenshot::Device::ipad;
    shot->ScreenshotCapture();
    EXPECT_TRUE(std::filesystem::exists("Screenshots/_ipad_menu.png"));
    // A capture that cannot be written whole (a full disk) is reported, at either scale.
    std::filesystem::create_directory("full");
    // On Linux every write to /dev/full fails for lack of space though opening it works. The link
    // bears the name the next captures will choose.
    std::filesystem::create_symlink("/dev/full", "full/_ipad_menu.png");
    shot->customPath = "full";
    for (int scale : {1, 2}) {
      shot->scale = scale;
      const int saved = log.Count("Screenshot saved");
      shot->ScreenshotCapture();
      EXPECT_EQ(log.Count("Screenshot saved"), saved) << "scale " << scale;
      EXPECT_TRUE(log.Contains("full/_ipad_menu.png")) << "scale " << scale;
    }
    engine.RemoveSystem(&input);
  }
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace pr
