/*
 * Checks two kinds of tappable world objects by sending pointer events to the screen's centre. One
 * fires its listeners at the press or, in button form, at a release that meets several conditions;
 * the other sets off an animator trigger and then ignores taps for a time or for good. Tests send
 * an input event, step a frame so that it is handled, and read a counter or the animator's state.
 * The animation fixture derives from the pointer one and shares its screen, camera and Tap.
 */
#include "framework/click.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/trigger_animation.h"
#include "platform/timing/animator.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/physics/collider.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"
#include "platform/device/screen.h"
#include "platform/ui/events.h"
#include "platform/ui/image.h"

namespace pr {
namespace {

// A 1000x500 screen looking at world (0, 0) at 50 pixels per unit: a unit box at the
// origin covers the screen's centre (500, 250).
class PointerTest : public ::testing::Test {
 protected:
  PointerTest() {
    Screen::SetSize(1000, 500);
    engine.AddSystem(&input);
    events = std::make_unique<EventSystem>(engine);
    engine.CreateObject("Main Camera")->AddComponent<Camera>()->orthographicSize = 5;
  }
  ~PointerTest() override {
    // The hook is static and a test installs a lambda that refers to its own local variable, so it
    // must be cleared before another test taps.
    Click::menuAllowsTaps = nullptr;
    events.reset();
    engine.RemoveSystem(&input);
    Screen::SetSize(1920, 1080);
  }
  SceneObject* Box(const char* name) {
    SceneObject* o = engine.CreateObject(name);
    o->AddComponent<BoxCollider2D>();
    return o;
  }
  Click* Button(bool asButton) {
    auto* click = Box("Button")->AddComponent<Click>();
    click->asButton = asButton;
    click->methods.AddListener([this] { ++fired; });
    return click;
  }
  void Frame() { engine.Frame(kFixedStep); }
  void Tap() {
    input.PointerDown(0, kCentre);
    Frame();
    input.PointerUp(0, kCentre);
    Frame();
  }

  static constexpr Vec2 kCentre{500, 250};
  Engine engine;
  InputSystem input;
  std::unique_ptr<EventSystem> events;
  int fired = 0;
};

TEST_F(PointerTest, PressFormFiresAtThePressOnlyWhileInteractable) {
  Click* click = Button(false);
  input.PointerDown(0, kCentre);
  Frame();
  EXPECT_EQ(fired, 1);
  input.PointerUp(0, kCentre);
  Frame();
  EXPECT_EQ(fired, 1);
  click->SetInteractable(false);
  Tap();
  EXPECT_EQ(fired, 1);
}

TEST_F(PointerTest, ButtonFormFiresOnReleaseUnlessTheObjectScrolled) {
  Click* click = Button(true);
  struct Case {
    float moveX;
    int fires;
  };
  // The menu row scrolling between press and release turns a tap into a swipe.
  for (Case c : {Case{0, 1}, {0.005f, 1}, {-0.009f, 1}, {0.01f, 0}, {-0.02f, 0}, {1.5f, 0}}) {
    // Back to the start before the press, since the shift counts from press to release. A shift of
    // 0.01 is half a pixel at 50 pixels per unit: the pointer is still over the box, so the shift
    // alone cancels the tap.
    click->gameObject()->SetPosition({0, 0, 0});
    fired = 0;
    input.PointerDown(0, kCentre);
    Frame();
    EXPECT_EQ(fired, 0);
    click->gameObject()->SetPosition({c.moveX, 0, 0});
    input.PointerUp(0, kCentre);
    Frame();
    EXPECT_EQ(fired, c.fires) << "moved " << c.moveX;
  }
  // With the object back in place, only the release point can stop the tap: (900, 450) lies 8
  // units across and 4 units up or down from the centre, outside the unit box.
  click->gameObject()->SetPosition({0, 0, 0});
  input.PointerDown(0, kCentre);
  Frame();
  input.PointerUp(0, {900, 450});  // released elsewhere
  Frame();
  EXPECT_EQ(fired, 0);
  click->interactable = false;
  Tap();
  EXPECT_EQ(fired, 0);
}

TEST_F(PointerTest, ButtonFormIgnoresTapsOverTheOptionsButtonAndWhileTheMenuIsBusy) {
  Button(true);
  SceneObject* canvas = CreateUiObject(engine, "Canvas");
  canvas->AddComponent<Canvas>();
  SceneObject* options = CreateUiObject(engine, "OptionsButton", canvas);
  auto* rt = options->GetComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
  // With anchors and pivot at zero, the button spans 450 to 550 by 200 to 300, so the tap at (500,
  // 250) falls in its middle.
  rt->anchoredPosition = {450, 200};
  rt->sizeDelta = {100, 100};
  options->AddComponent<Image>();
  // Another element in front of it: every hit counts, not only the front one.
  SceneObject* label = CreateUiObject(engine, "Label", options);
  label->GetComponent<RectTransform>()->sizeDelta = {400, 400};
  label->AddComponent<Image>();

  Tap();
  EXPECT_TRUE(Click::PointerOverOptionsButton());
  EXPECT_EQ(fired, 0);

  options->SetActive(false);
  Tap();
  EXPECT_FALSE(Click::PointerOverOptionsButton());
  EXPECT_EQ(fired, 1);

  bool menuFree = false;
  Click::menuAllowsTaps = [&] { return menuFree; };
  Tap();
  EXPECT_EQ(fired, 1);
  menuFree = true;
  Tap();
  EXPECT_EQ(fired, 2);
}

class TriggerAnimationTest : public PointerTest {
 protected:
  // A controller with a "Tap" state entered by the trigger "Tap", locked for 0.5 s.
  TriggerAnimation* Deco(bool repeatable) {
    SceneObject* o = Box("Deco");
    anim = o->AddComponent<Animator>();
    // The step starts at 7, so reading 0 after the first tap proves that the tap wrote it.
    anim->parameters = {{"Tap", AnimParameterType::Trigger, 0},
                        {"step", AnimParameterType::Int, 7},
                        {"time", AnimParameterType::Float, 0.5f}};
    Animator::State idle;
    idle.name = "Idle";
    Animator::State tap;
    tap.name = "Tap";
    // Shorter than the 0.5 s lock, so the state is back at Idle while taps are still refused, and
    // a trigger that got through would show.
    tap.length = 0.1f;
    tap.next = "Idle";
    anim->states = {idle, tap};
    anim->transitions = {{"*", "Tap", "Tap", {}, -1}};
    // Added after the animator's parameters are filled in: the lock time must already read 0.5
    // when this helper returns, with no frame run.
    auto* t = o->AddComponent<TriggerAnimation>();
    t->trigger = "Tap";
    t->repeatable = repeatable;
    return t;
  }
  void Wait(double seconds) {
    for (double t = 0; t < seconds; t += kFixedStep) Frame();
  }
  Animator* anim = nullptr;
};

TEST_F(TriggerAnimationTest, RepeatableObjectIsLockedForItsTimeAndAlternatesSteps) {
  TriggerAnimation* deco = Deco(true);
  EXPECT_FLOAT_EQ(deco->_time, 0.5f);
  Tap();  // no sound service in this scene: the tap still plays out
  EXPECT_EQ(anim->currentStateName(), "Tap");
  EXPECT_EQ(anim->GetInteger("step"), 0);
  Wait(0.2);
  Tap();
  EXPECT_EQ(anim->currentStateName(), "Idle");  // locked: no second trigger
  // The first tap wrote 0 and moved _step on to 1; the refused tap left it there, so the next
  // accepted tap writes 1.
  EXPECT_EQ(deco->_step, 1);
  Wait(0.3);
  for (int expected : {1, 0, 1}) {
    Tap();
    EXPECT_EQ(anim->GetInteger("step"), expected);
    EXPECT_EQ(anim->currentStateName(), "Tap");
    Wait(0.55);
  }
}

TEST_F(TriggerAnimationTest, NonRepeatableObjectCountsOnlyTheFirstTap) {
  TriggerAnimation* deco = Deco(false);
  Tap();
  EXPECT_EQ(anim->GetInteger("step"), 0);
  // Four times the lock time, yet _animating stays true and the later tap changes nothing.
  Wait(2);
  Tap();
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_TRUE(deco->_animating);
  EXPECT_EQ(deco->_step, 1);
}

}  // namespace
}  // namespace pr
