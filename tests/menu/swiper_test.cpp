#include "menu/swiper.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "menu/scroll_rotator.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/data/scene_data.h"
#include "platform/device/screen.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

// A swiper on a 1000x500 screen at 160 dpi, where one centimetre is 63 pixels (62.99).
class SwiperTest : public testing::Test {
 protected:
  SwiperTest() {
    Screen::SetSize(1000, 500);
    Screen::SetDpi(160);
    engine.AddSystem(&input);
    swiper = engine.CreateObject("Swiper")->AddComponent<Swiper>();
    swiper->SwipeRightActions.AddListener([this] { ++rights; });
    swiper->SwipeLeftActions.AddListener([this] { ++lefts; });
    swiper->SwipeUpActions.AddListener([this] { ++ups; });
    swiper->SwipeDownActions.AddListener([this] { ++downs; });
    run.RunFrames(1);
  }
  ~SwiperTest() override {
    engine.DestroyAllObjects();
    engine.RemoveSystem(&input);
    Screen::SetSize(1920, 1080);
    Screen::SetDpi(96);
  }

  void Down(int id, Vec2 p) {
    input.PointerDown(id, p);
    run.RunFrames(1);
  }
  void Move(int id, Vec2 p) {
    input.PointerMove(id, p);
    run.RunFrames(1);
  }
  void Up(int id, Vec2 p) {
    input.PointerUp(id, p);
    run.RunFrames(1);
  }
  // Which gestures this frame shows, as "right up tap ...".
  std::string Gestures() const {
    std::string s;
    auto add = [&s](bool on, const char* name) {
      if (on) s += s.empty() ? name : std::string(" ") + name;
    };
    add(swiper->swipeRight, "right");
    add(swiper->swipeLeft, "left");
    add(swiper->swipeUp, "up");
    add(swiper->swipeDown, "down");
    add(swiper->oneTouch, "tap");
    add(swiper->doubleTap, "doubleTap");
    add(swiper->pinchIn, "pinchIn");
    add(swiper->pinchOut, "pinchOut");
    return s;
  }

  Engine engine;
  FixedStepDriver run{engine};
  InputSystem input;
  Swiper* swiper = nullptr;
  int rights = 0, lefts = 0, ups = 0, downs = 0;
};

TEST_F(SwiperTest, SwipesNeedMoreThanACentimetre) {
  struct Case {
    Vec2 move;
    const char* gestures;
    bool swiping;
  };
  const Case cases[] = {
      {{62, 0}, "", false},     {{63, 0}, "right", true},  {{-63, 0}, "left", true},
      {{0, 63}, "up", true},    {{0, -63}, "down", true},  {{0, -62}, "", false},
      {{63, 63}, "", true},     {{-63, -63}, "", true},    {{70, 20}, "right", true},
      {{-20, -70}, "down", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.move.x) + "," + std::to_string(c.move.y));
    Down(0, {500, 250});
    Move(0, {500 + c.move.x, 250 + c.move.y});
    EXPECT_EQ(Gestures(), c.gestures);
    EXPECT_EQ(swiper->swiping, c.swiping);
    run.RunFrames(1);  // the flags last one frame
    EXPECT_EQ(Gestures(), "");
    EXPECT_FALSE(swiper->swiping);
    Up(0, {500 + c.move.x, 250 + c.move.y});
    run.RunFrames(1);
  }
  EXPECT_EQ(rights + lefts + ups + downs, 6);
  EXPECT_EQ(rights, 2);
  EXPECT_EQ(downs, 2);
}

TEST_F(SwiperTest, UpIsTowardsTheTopOfTheScreen) {
  // Real finger events: SDL's normalised y grows downward, Input's pixels grow upward.
  auto finger = [](Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = 1;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  };
  input.Feed(finger(SDL_FINGERDOWN, 0.5f, 0.8f));  // low on the screen
  run.RunFrames(1);
  input.Feed(finger(SDL_FINGERMOTION, 0.5f, 0.4f));  // towards the top
  run.RunFrames(1);
  EXPECT_EQ(Gestures(), "up");
  EXPECT_EQ(ups, 1);
}

TEST_F(SwiperTest, ALongSwipeFiresAgainAfterTheDelayAndAnotherCentimetre) {
  Down(0, {100, 250});
  Move(0, {170, 250});
  EXPECT_EQ(rights, 1);
  Move(0, {240, 250});  // another centimetre, but within the delay
  EXPECT_EQ(rights, 1);
  run.RunSeconds(0.35);  // the delay is over; the distance still counts from 170
  Move(0, {250, 250});
  EXPECT_EQ(Gestures(), "right");
  EXPECT_EQ(rights, 2);
  run.RunSeconds(0.35);
  Move(0, {290, 250});  // delay over but not a centimetre from the last firing point
  EXPECT_EQ(rights, 2);
  Move(0, {314, 250});
  EXPECT_EQ(rights, 3);
  EXPECT_EQ(lefts + ups + downs, 0);

  // A new touch starts with every direction free again.
  Up(0, {314, 250});
  Down(0, {100, 250});
  Move(0, {170, 250});
  EXPECT_EQ(rights, 4);
}

TEST_F(SwiperTest, LogsGesturesOnlyWhenAsked) {
  for (bool on : {false, true}) {
    swiper->log = on;
    test::LogCapture log;
    Down(0, {500, 250});
    Move(0, {530, 250});
    Move(0, {570, 250});
    Up(0, {570, 250});
    EXPECT_EQ(log.Count("Swipe distcm "), on ? 2 : 0);
    EXPECT_EQ(log.Count("swipeRight"), on ? 1 : 0);
    run.RunFrames(1);
  }
}

TEST_F(SwiperTest, TapsAreShortAndStill) {
  struct Case {
    double hold;
    Vec2 end;
    const char* gestures;
  };
  const Case cases[] = {
      {0.1, {500, 250}, "tap"},
      {0.1, {540, 250}, "tap"},  // moved, but less than a centimetre
      {0.6, {500, 250}, ""},     // held too long
      {0.1, {500, 330}, ""},     // a swipe
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hold) + " s to " + std::to_string(c.end.y));
    Down(0, {500, 250});
    run.RunSeconds(c.hold);
    input.PointerMove(0, c.end);
    input.PointerUp(0, c.end);
    run.RunFrames(1);  // moved and lifted between two frames: Ended at the new place
    EXPECT_EQ(Gestures(), c.gestures);
    EXPECT_EQ(swiper->lastTouchPos, (Vec3{c.end.x, c.end.y, 0}));
    run.RunSeconds(1);
  }
}

TEST_F(SwiperTest, ASecondTapSoonAfterIsADoubleTap) {
  auto tap = [this] {
    Down(0, {500, 250});
    Up(0, {500, 250});
    return Gestures();
  };
  EXPECT_EQ(tap(), "tap");
  EXPECT_EQ(tap(), "doubleTap");
  EXPECT_EQ(tap(), "tap");  // a double tap starts over
  run.RunSeconds(0.6);
  EXPECT_EQ(tap(), "tap");  // too late for the one before
  run.RunSeconds(0.2);
  EXPECT_EQ(tap(), "doubleTap");

  // A swipe between two taps breaks the pair.
  EXPECT_EQ(tap(), "tap");
  Down(0, {500, 250});
  Move(0, {600, 250});
  Up(0, {600, 250});
  EXPECT_EQ(tap(), "tap");
}

TEST_F(SwiperTest, LiftingOneOfTwoFingersIsNoTap) {
  for (bool firstLiftsFirst : {true, false}) {
    SCOPED_TRACE(firstLiftsFirst ? "first finger lifts first" : "second lifts first");
    Down(0, {400, 250});
    Down(1, {600, 250});
    EXPECT_TRUE(swiper->twofingersMode);
    const int first = firstLiftsFirst ? 0 : 1, second = 1 - first;
    Up(first, first == 0 ? Vec2{400, 250} : Vec2{600, 250});
    EXPECT_EQ(Gestures(), "");
    run.RunFrames(2);
    Up(second, second == 0 ? Vec2{400, 250} : Vec2{600, 250});
    EXPECT_EQ(Gestures(), "");
    run.RunFrames(1);
    EXPECT_FALSE(swiper->twofingersMode);
  }
  // Afterwards one finger taps again.
  Down(0, {500, 250});
  Up(0, {500, 250});
  EXPECT_EQ(Gestures(), "tap");
}

TEST_F(SwiperTest, TwoFingersPinch) {
  struct Case {
    float step;  // each finger moves this far towards the other
    const char* gestures;
  };
  for (Case c : {Case{3, "pinchIn"}, Case{-3, "pinchOut"}, Case{2, ""}, Case{-2, ""}}) {
    SCOPED_TRACE(c.step);
    Down(0, {400, 250});
    Down(1, {600, 250});
    input.PointerMove(0, {400 + c.step, 250});
    input.PointerMove(1, {600 - c.step, 250});
    run.RunFrames(1);
    EXPECT_EQ(Gestures(), c.gestures);
    run.RunFrames(1);
    EXPECT_EQ(Gestures(), "");  // still: no pinch
    Up(0, {400 + c.step, 250});
    Up(1, {600 - c.step, 250});
    run.RunFrames(1);
  }
  EXPECT_EQ(rights + lefts + ups + downs, 0);
}

TEST(ScrollRotator, TurnsWithScrollPositionsAndValues) {
  Engine engine;
  SceneObject* o = engine.CreateObject("Wheel");
  auto* rotator = o->AddComponent<ScrollRotator>();
  rotator->Rotate(50.0f);
  EXPECT_FLOAT_EQ(o->rotation(), 180);
  rotator->Rotate(0.5f);
  EXPECT_FLOAT_EQ(o->rotation(), 180);
  rotator->Rotate(Vec2{0.9f, 0.25f});  // only the vertical position turns it
  EXPECT_FLOAT_EQ(o->rotation(), 90);
  rotator->speed = 2;
  rotator->Rotate(0.25f);
  EXPECT_FLOAT_EQ(o->rotation(), 180);

  // Both are bindable from scene data, the value form by its own name.
  Action action;
  action.AddCall(rotator, "RotateValue", {Data(25.0)});
  action.Invoke();
  EXPECT_FLOAT_EQ(o->rotation(), 180);  // 25 hundredths of a turn, twice as fast
  action.Clear();
  rotator->speed = 1;
  test::LogCapture log;
  action.AddCall(rotator, "Rotate", {Data::Array({Data(0.0), Data(0.5)})});
  action.Invoke();
  EXPECT_FLOAT_EQ(o->rotation(), 180);
  EXPECT_EQ(log.lines.size(), 0u);
}

}  // namespace
}  // namespace pr
