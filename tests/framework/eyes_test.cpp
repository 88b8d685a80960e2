#include "framework/eyes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"

namespace pr {
namespace {

// A character with two eyes, each with a pupil and a lid (open 0.3 above its shut place), and
// a camera 10 units high on a 1000 x 500 screen (50 pixels a unit, origin at the centre).
class EyesTest : public ::testing::Test {
 protected:
  EyesTest() {
    Screen::SetSize(1000, 500);
    engine.AddSystem(&input);
    SceneObject* camObject = engine.CreateObject("Camera");
    camObject->SetLocalPosition({0, 0, -10});
    camObject->AddComponent<Camera>();
    character = engine.CreateObject("Character");
    left = MakeEye("Left", -1);
    right = MakeEye("Right", 1);
    eyes = character->AddComponent<SmartEyes>();
    eyes->eyeRadius = 0.4f;
    run.RunFrames(1);
  }
  ~EyesTest() override {
    engine.RemoveSystem(&input);
    Screen::SetSize(1920, 1080);
  }

  Eye* MakeEye(const std::string& name, float x) {
    SceneObject* o = engine.CreateObject(name, character);
    o->SetLocalPosition({x, 0, 0});
    SceneObject* pupil = engine.CreateObject("Pupil", o);
    SceneObject* lid = engine.CreateObject("Lid", o);
    lid->SetLocalPosition({0, 0.3f, 0});
    lid->AddComponent<SpriteRenderer>();
    Eye* eye = o->AddComponent<Eye>();
    eye->colorSprite = o->AddComponent<SpriteRenderer>();
    eye->pupil = pupil;
    eye->eyelid = lid;
    eye->lidGraphic = lid;
    eye->OnEnable();  // the rest positions, as a scene records them when it builds the eye
    return eye;
  }
  static Vec3 Pupil(const Eye* e) { return e->pupil->localPosition(); }
  static float LidY(const Eye* e) { return e->eyelid->localPosition().y; }

  Engine engine;
  InputSystem input;
  FixedStepDriver run{engine};
  SceneObject* character = nullptr;
  Eye* left = nullptr;
  Eye* right = nullptr;
  SmartEyes* eyes = nullptr;
};

TEST_F(EyesTest, StartGivesEveryEyeItsIndexRadiusAndSpeed) {
  ASSERT_EQ(eyes->eyesList.size(), 2u);
  EXPECT_EQ(left->eyeId, 0);
  EXPECT_EQ(right->eyeId, 1);
  EXPECT_FLOAT_EQ(right->radius, 0.4f);
  EXPECT_FLOAT_EQ(right->speed, 5);
}

// With speed 5 at 60 frames a second the pupil covers 1/12 of the remaining way each frame.
TEST_F(EyesTest, ThePupilGlidesAFixedShareOfTheWayEachFrame) {
  left->See(EyeStates::LookRight, 1.0f / 60);
  EXPECT_NEAR(Pupil(left).x, 0.4f / 12, 1e-5f);
  left->See(EyeStates::LookRight, 1.0f / 60);
  EXPECT_NEAR(Pupil(left).x, 0.4f / 12 + (0.4f - 0.4f / 12) / 12, 1e-5f);
  // A stalled frame never overshoots the goal.
  left->See(EyeStates::LookTop, 10);
  EXPECT_NEAR(Pupil(left).x, 0, 1e-5f);
  EXPECT_NEAR(Pupil(left).y, 0.4f, 1e-5f);
}

TEST_F(EyesTest, LooksToEachSideAndBack) {
  struct Case {
    EyeStates state;
    Vec3 goal;
  };
  const Case cases[] = {{EyeStates::LookTop, {0, 0.4f, 0}},   {EyeStates::LookBottom, {0, -0.4f, 0}},
                        {EyeStates::LookRight, {0.4f, 0, 0}}, {EyeStates::LookLeft, {-0.4f, 0, 0}},
                        {EyeStates::Centered, {0, 0, 0}}};
  for (const Case& c : cases) {
    eyes->EyeState = c.state;
    run.RunSeconds(3);
    EXPECT_NEAR(Pupil(right).x, c.goal.x, 1e-3f) << static_cast<int>(c.state);
    EXPECT_NEAR(Pupil(right).y, c.goal.y, 1e-3f) << static_cast<int>(c.state);
  }
}

TEST_F(EyesTest, FollowsATargetAtMostItsRadiusAndKeepsTheGoalWithoutOne) {
  SceneObject* far = engine.CreateObject("Far");
  far->SetPosition({1, 10, 0});  // straight above the right eye
  SceneObject* near = engine.CreateObject("Near");
  near->SetPosition({1.2f, 0.1f, 0});  // within the radius
  eyes->EyeState = EyeStates::FollowTarget;
  eyes->SetTarget(far);
  run.RunSeconds(3);
  EXPECT_NEAR(Pupil(right).x, 0, 1e-3f);
  EXPECT_NEAR(Pupil(right).y, 0.4f, 1e-3f);
  eyes->SetTarget(near);
  // Within the radius the offset is not cut short; the pupil moves as it looks, so it settles
  // half way between its rest and the target.
  run.RunSeconds(3);
  EXPECT_NEAR(right->pupil->position().x, 1.1f, 1e-3f);
  EXPECT_NEAR(right->pupil->position().y, 0.05f, 1e-3f);
  const Vec3 before = Pupil(right);
  engine.Destroy(near);
  run.RunSeconds(1);
  EXPECT_NEAR(Pupil(right).x, before.x, 1e-3f);
  EXPECT_NEAR(Pupil(right).y, before.y, 1e-3f);
}

// A finger counts as the pointer where no mouse exists (phones and tablets).
TEST_F(EyesTest, FollowsAFingerWithoutAMouse) {
  ASSERT_FALSE(Input::mousePresent());
  eyes->EyeState = EyeStates::FollowTouch;
  input.PointerDown(0, {500 + 50 * -1, 250 - 50 * 5});  // straight below the left eye
  run.RunSeconds(2);
  EXPECT_NEAR(Pupil(left).x, 0, 1e-3f);
  EXPECT_NEAR(Pupil(left).y, -0.4f, 1e-3f);
  // Lifted, the eyes keep looking where the finger was.
  input.PointerUp(0);
  run.RunSeconds(1);
  EXPECT_NEAR(Pupil(left).y, -0.4f, 1e-3f);
  // A mouse moves the goal too, once it is there.
  input.SetMousePresent(true);
  input.PointerMove(-1, {1000, 250});
  run.RunSeconds(2);
  EXPECT_NEAR(Pupil(left).x, 0.4f, 1e-3f);
  EXPECT_NEAR(Pupil(left).y, 0, 1e-3f);
}

TEST_F(EyesTest, VertigoCirclesThePairInOppositeDirections) {
  eyes->EyeState = EyeStates::Vertigo;
  run.RunFrames(1);
  const float a0 = std::atan2(right->pupil_calculatedPos.y, right->pupil_calculatedPos.x);
  run.RunFrames(3);
  const Vec3 l = left->pupil_calculatedPos, r = right->pupil_calculatedPos;
  EXPECT_NEAR(l.x, -r.x, 1e-4f);
  EXPECT_NEAR(l.y, -r.y, 1e-4f);
  EXPECT_NEAR(std::hypot(r.x, r.y), 0.4f, 1e-4f);
  EXPECT_NE(std::atan2(r.y, r.x), a0);
  // 1.2 s at 300 degrees a second: a whole turn.
  const Vec3 start = right->pupil_calculatedPos;
  run.RunSeconds(1.2);
  EXPECT_NEAR(right->pupil_calculatedPos.x, start.x, 1e-2f);
  EXPECT_NEAR(right->pupil_calculatedPos.y, start.y, 1e-2f);
}

TEST_F(EyesTest, InvokeEyesKeepsOnePendingChangePerState) {
  eyes->InvokeEyes(1, EyeStates::LookRight);
  run.RunSeconds(0.5);
  eyes->InvokeEyes(1, EyeStates::LookRight);
  run.RunSeconds(0.7);
  EXPECT_EQ(eyes->EyeState, EyeStates::Centered) << "the first call was replaced";
  run.RunSeconds(0.4);
  EXPECT_EQ(eyes->EyeState, EyeStates::LookRight);
  eyes->InvokeEyes(0.5f, EyeStates::FollowTouch);
  eyes->InvokeEyes(0.5f, EyeStates::Vertigo);
  run.RunSeconds(1);
  EXPECT_EQ(eyes->EyeState, EyeStates::LookRight);
}

TEST_F(EyesTest, BlinksShutTheLidAndOpenItAgain) {
  eyes->blinking = false;  // only the blinks below
  left->Blink();
  run.RunSeconds(0.3);
  EXPECT_NEAR(LidY(left), 0, 0.02f);
  run.RunSeconds(0.35);
  EXPECT_NEAR(LidY(left), 0.3f, 1e-4f);
  // A blink over a running one starts from the open lid, never from half way.
  left->Blink();
  run.RunSeconds(0.15);
  left->Blink();
  run.RunSeconds(0.7);
  EXPECT_NEAR(LidY(left), 0.3f, 1e-4f);
  // Without a lid, or with the lid hidden, nothing happens.
  left->eyelid->SetActive(false);
  left->Blink();
  EXPECT_FALSE(left->blinkRunning());
  right->eyelid = nullptr;
  right->Blink();
  EXPECT_FALSE(right->blinkRunning());
}

// Hidden mid-blink and shown again within the blink: the lid opens fully and keeps blinking
// from there, never resting half shut.
TEST_F(EyesTest, HidingMidBlinkLeavesTheLidOpen) {
  eyes->blinking = true;
  eyes->Blink();
  run.RunSeconds(0.15);
  ASSERT_LT(LidY(left), 0.29f);
  character->SetActive(false);
  EXPECT_FALSE(left->blinkRunning());
  EXPECT_FLOAT_EQ(LidY(left), 0.3f);
  run.RunSeconds(0.1);
  character->SetActive(true);
  EXPECT_FLOAT_EQ(left->eyelid_startPos.y, 0.3f);
  // The rhythm starts afresh (its first blink 0.5 s on) and ends open.
  run.RunSeconds(1.2);
  EXPECT_NEAR(LidY(left), 0.3f, 1e-4f);
  // Disabling only the eyes' driver stops the blink too.
  eyes->Blink();
  run.RunSeconds(0.1);
  eyes->SetEnabled(false);
  EXPECT_FALSE(left->blinkRunning());
  EXPECT_FLOAT_EQ(LidY(left), 0.3f);
}

TEST_F(EyesTest, TheRhythmBlinksOnlyWhileBlinkingIsOn) {
  // The routine blinks 0.5 s after enabling, then every 2 to 3.5 s.
  run.RunSeconds(0.6);
  EXPECT_TRUE(left->blinkRunning());
  run.RunSeconds(1);
  eyes->blinking = false;
  run.RunSeconds(8);
  EXPECT_FALSE(left->blinkRunning());
  EXPECT_NEAR(LidY(left), 0.3f, 1e-4f);
}

TEST_F(EyesTest, ColoursReachEveryEyeEvenBeforeStart) {
  SceneObject* other = engine.CreateObject("Other");
  SceneObject* eyeObject = engine.CreateObject("Eye", other);
  Eye* eye = eyeObject->AddComponent<Eye>();
  auto* white = eyeObject->AddComponent<SpriteRenderer>();
  eye->colorSprite = white;
  SmartEyes* fresh = other->AddComponent<SmartEyes>();
  // Before its first frame: the eyes are collected on demand.
  fresh->SetColor({1, 0, 0, 1});
  EXPECT_FLOAT_EQ(white->color.g, 0);
  fresh->Blink();  // no lid: nothing, no failure
  run.RunFrames(1);
  EXPECT_EQ(fresh->eyesList.size(), 1u);
  eyes->SetLidColor({0, 0, 1, 1});
  EXPECT_FLOAT_EQ(left->eyelid->GetComponent<SpriteRenderer>()->color.r, 0);
}

}  // namespace
}  // namespace pr
