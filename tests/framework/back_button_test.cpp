/*
 * Checks when a back button runs its actions: after a second tap while confirmation is on, at once
 * while it is off, and not at all while taps are disabled. Simulated pointer or key events pass
 * through the input and event systems as frames are stepped, and the tests then read the tap
 * count, the ring's alpha and scale, and a counter raised by a listener. The two switches are
 * static, so the fixture sets them before and after a test.
 */
#include "framework/back_button.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/canvas.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/device/screen.h"
#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/image.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

// A back button filling the middle of a 1000x500 screen, its ring a child image, tapped
// through the input and interface event systems.
class BackButtonTest : public ::testing::Test {
 protected:
  BackButtonTest() {
    BackButton::NeedConfirm = true;
    BackButton::Interactable = true;
    Screen::SetSize(1000, 500);
    engine.AddSystem(&input);
    events = std::make_unique<EventSystem>(engine);
    canvasObject = CreateUiObject(engine, "Canvas");
    canvasObject->AddComponent<Canvas>();
  }
  // The event system goes first, then the input system leaves the engine while both still exist.
  // The screen size is shared between tests too, so it is put back here.
  ~BackButtonTest() override {
    events.reset();
    engine.RemoveSystem(&input);
    Screen::SetSize(1920, 1080);
    BackButton::NeedConfirm = true;
    BackButton::Interactable = true;
  }

  BackButton* Make() {
    SceneObject* o = CreateUiObject(engine, "BackButton", canvasObject);
    o->GetComponent<RectTransform>()->sizeDelta = {200, 200};
    o->AddComponent<Image>();
    o->AddComponent<Button>();
    SceneObject* ringObject = CreateUiObject(engine, "Progress", o);
    ringImage = ringObject->AddComponent<Image>();
    // Keeps the ring out of hit testing, so a tap in the middle reaches the button beneath it.
    ringImage->raycastTarget = false;
    ringImage->color = {1, 1, 1, 0};
    auto* ring = ringObject->AddComponent<TweakShape>();
    auto* b = o->AddComponent<BackButton>();
    b->progressImage = ring;
    b->ClickActions.AddListener([this] { ++actions; });
    run.RunFrames(1);
    return b;
  }
  // Press and release get a frame each, so a tap also moves the clock on by two frames.
  void Tap() {
    input.PointerDown(0, {500, 250});
    run.RunFrames(1);
    input.PointerUp(0, {500, 250});
    run.RunFrames(1);
  }
  float RingScale() const { return ringImage->gameObject()->localScale().x; }

  Engine engine;
  FixedStepDriver run{engine};
  InputSystem input;
  std::unique_ptr<EventSystem> events;
  SceneObject* canvasObject = nullptr;
  Image* ringImage = nullptr;
  int actions = 0;
};

TEST_F(BackButtonTest, TwoTapsGrowTheRingThenRunTheActions) {
  BackButton* b = Make();
  EXPECT_EQ(RingScale(), 0);
  Tap();
  EXPECT_EQ(b->_currentClickCount, 1);
  EXPECT_EQ(ringImage->color.a, 1);  // shown at once
  run.RunSeconds(0.6);
  EXPECT_FLOAT_EQ(RingScale(), 0.5f);
  EXPECT_EQ(actions, 0);

  Tap();
  EXPECT_EQ(b->_currentClickCount, 2);
  Tap();  // ignored at the count of two
  EXPECT_EQ(b->_currentClickCount, 2);
  // The confirmed run is delayed: nothing has happened 0.4 s after the last tap, and a further 0.1
  // s is enough.
  run.RunSeconds(0.4);
  EXPECT_EQ(actions, 0);
  run.RunSeconds(0.1);
  EXPECT_EQ(actions, 1);
  EXPECT_FLOAT_EQ(RingScale(), 1);
  run.RunSeconds(0.35);  // faded, reset, shrinking
  EXPECT_EQ(ringImage->color.a, 0);
  EXPECT_EQ(b->_currentClickCount, 0);
  run.RunSeconds(0.6);
  EXPECT_EQ(RingScale(), 0);
  EXPECT_EQ(actions, 1);
}

TEST_F(BackButtonTest, TapsMoreThanThreeSecondsApartStartAgain) {
  BackButton* b = Make();
  Tap();
  // Just past the limit, so the count drops from 1 to 0 and the next tap counts as 1, not 2. The
  // ring then stops at half again and the actions stay unrun.
  run.RunSeconds(3.1);
  EXPECT_EQ(b->_currentClickCount, 0);
  run.RunSeconds(0.5);
  EXPECT_EQ(RingScale(), 0);
  Tap();
  EXPECT_EQ(b->_currentClickCount, 1);
  run.RunSeconds(0.6);
  EXPECT_FLOAT_EQ(RingScale(), 0.5f);
  run.RunSeconds(1);
  EXPECT_EQ(actions, 0);
}

TEST_F(BackButtonTest, WithoutConfirmationOneTapRunsAtOnceWithoutRing) {
  BackButton* b = Make();
  // The switch is read at the tap, so changing it after the button was built still counts.
  BackButton::NeedConfirm = false;
  Tap();
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(b->_currentClickCount, 0);
  EXPECT_EQ(ringImage->color.a, 0);
  run.RunSeconds(0.5);
  EXPECT_EQ(RingScale(), 0);
  Tap();
  EXPECT_EQ(actions, 2);
}

TEST_F(BackButtonTest, TapsAreIgnoredWhileNotInteractable) {
  BackButton* b = Make();
  BackButton::Interactable = false;
  Tap();
  Tap();
  run.RunSeconds(1);
  EXPECT_EQ(b->_currentClickCount, 0);
  EXPECT_EQ(actions, 0);
}

TEST_F(BackButtonTest, TheConfirmedRunWaitsRealTimeAndEscapeIsATap) {
  Make();
  input.KeyDown(Key::Escape);
  run.RunFrames(1);
  input.KeyUp(Key::Escape);
  run.RunFrames(1);
  // This second Escape is not released: the key press alone counts as the tap.
  input.KeyDown(Key::Escape);
  run.RunFrames(1);
  engine.time().timeScale = 0;  // a paused game still goes back
  run.RunSeconds(0.55);
  EXPECT_EQ(actions, 1);
}

TEST_F(BackButtonTest, WithNoActionsItAsksTheLoaderForTheMenu) {
  BackButton* b = Make();
  // Takes away the listener that Make added, leaving the list empty.
  b->ClickActions.Clear();
  BackButton::NeedConfirm = false;
  test::LogCapture log;
  Tap();
  EXPECT_TRUE(log.Contains("no loader"));
}

TEST_F(BackButtonTest, TheTemplateBuildsAWorkingButton) {
  Resources::SetAssetRoot(PLAYROOM_ASSET_DIR);
  const Template* t = Resources::LoadTemplate("BackButton");
  ASSERT_TRUE(t);
  SceneObject* o = Instantiate(*t, canvasObject);
  ASSERT_TRUE(o);
  auto* b = o->GetComponent<BackButton>();
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->progressImage);
  EXPECT_EQ(b->progressImage->gameObject()->name(), "Progress");
  run.RunFrames(1);
  EXPECT_EQ(b->progressImage->gameObject()->localScale().x, 0);
  // Presses the button without a pointer; the count rises within the call, before another frame
  // runs.
  o->GetComponent<Button>()->Press();
  EXPECT_EQ(b->_currentClickCount, 1);
  run.RunFrames(1);
  EXPECT_EQ(b->progressImage->gameObject()->GetComponent<Image>()->color.a, 1);
}

}  // namespace
}  // namespace pr
