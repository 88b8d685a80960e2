// Tweens kept after their end and played back, and tweens waiting paused under an id.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/timing/routine.h"
#include "platform/timing/scene_tween.h"
#include "platform/timing/tween.h"
#include "platform/timing/tween_wait.h"

namespace pr {
namespace {

// An engine and one object to tween. A step is 1/60 s, so the half-second tweens below take 30 of
// them.
class TweenKeepTest : public ::testing::Test {
 protected:
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kFixedStep);
  }
  Engine engine;
  SceneObject* obj = engine.CreateObject("obj");
};

TEST_F(TweenKeepTest, AKeptTweenPlaysBackToItsRecordedStartAndAgain) {
  obj->SetLocalPosition({1, 0, 0});
  int completions = 0;
  // SetAutoKill(false) keeps the handle usable after the end, which the runs back and forth below
  // depend on.
  const TweenRef move = Tweens::MoveLocal(obj, {3, 2, 0}, 0.5f)
                            .SetEase(Ease::Linear)
                            .SetAutoKill(false)
                            .OnComplete([&] { ++completions; });
  Step(30);
  EXPECT_EQ(obj->localPosition(), (Vec3{3, 2, 0}));
  EXPECT_TRUE(move.IsActive());
  EXPECT_TRUE(move.IsComplete());
  EXPECT_FALSE(move.IsPlaying());
  Step(10);  // stays on its end, fires nothing more
  EXPECT_EQ(obj->localPosition(), (Vec3{3, 2, 0}));
  EXPECT_EQ(completions, 1);

  obj->SetLocalPosition({9, 9, 0});  // the way back is to the start it recorded, not from here
  move.PlayBackwards();
  // Half of the way back from (3, 2) to (1, 0) is (2, 1); the (9, 9) set above has no part in it.
  Step(15);
  EXPECT_NEAR(obj->localPosition().x, 2, 1e-4);
  EXPECT_NEAR(obj->localPosition().y, 1, 1e-4);
  Step(15);
  EXPECT_EQ(obj->localPosition(), (Vec3{1, 0, 0}));
  EXPECT_FALSE(move.IsPlaying());
  // Complete means standing at the end, so a tween played back to its start no longer counts as
  // such.
  EXPECT_FALSE(move.IsComplete());
  EXPECT_EQ(completions, 1);  // callbacks belong to the forward run

  move.PlayForward();
  Step(30);
  EXPECT_EQ(obj->localPosition(), (Vec3{3, 2, 0}));
  EXPECT_EQ(completions, 2);

  // Keeping a tween does not outlast its target: with the object gone, the handle goes dead.
  engine.Destroy(obj);
  Step(2);
  EXPECT_FALSE(move.IsActive());
}

TEST_F(TweenKeepTest, ARoutineWaitingForAKeptTweenResumesAtItsEnd) {
  struct Waiter : Component {
    TweenRef tween;
    bool resumed = false;
    Routine Wait() {
      co_await WaitForTween(tween);
      resumed = true;
    }
  };
  auto* waiter = obj->AddComponent<Waiter>();
  waiter->tween = Tweens::RotateLocal(obj, 90, 0.5f).SetAutoKill(false);
  waiter->StartRoutine(waiter->Wait());
  // 20 of the 30 frames, so the waiter must still be suspended. The next 15 pass the end with a
  // few to spare.
  Step(20);
  EXPECT_FALSE(waiter->resumed);
  Step(15);
  EXPECT_TRUE(waiter->resumed);
  // The wait was released by the tween reaching its end, not by its death.
  EXPECT_TRUE(waiter->tween.IsActive());
}

TEST_F(TweenKeepTest, BackwardsBeforeTheStartAndOnDeadHandlesDoesNothing) {
  const TweenRef move = Tweens::MoveLocalX(obj, 4, 0.5f).SetDelay(1).SetAutoKill(false);
  move.PlayBackwards();  // not started: nothing recorded to go back to
  // One second of delay and half a second of movement are exactly 90 frames, so the refused call
  // changed nothing in the run.
  Step(90);
  EXPECT_NEAR(obj->localPosition().x, 4, 1e-5);
  TweenRef().PlayBackwards();
  TweenRef().PlayForward();
  EXPECT_FALSE(TweenRef().IsComplete());
}

TEST_F(TweenKeepTest, SceneTweensWaitForTheirIdAndOnlyTheirs) {
  SceneObject* drum = engine.CreateObject("drum");
  auto* spin = drum->AddComponent<SceneTween>();
  spin->id = "washer_work";
  spin->value = {-360, 0, 0};
  spin->duration = 1;
  auto* other = obj->AddComponent<SceneTween>();
  other->id = "other";
  other->kind = SceneTween::Kind::Scale;
  other->value = {2, 2, 1};
  // Half a second passes without any movement: without autoPlay a scene tween is created paused.
  Step(30);
  EXPECT_EQ(drum->localRotation(), 0);
  EXPECT_EQ(obj->localScale().x, 1);
  // Returns how many tweens it set going, so a repeated call for one already playing gives 0.
  EXPECT_EQ(Tweens::PlayById("washer_work"), 1);
  EXPECT_EQ(Tweens::PlayById("washer_work"), 0);  // already playing
  EXPECT_EQ(Tweens::PlayById(""), 0);
  // Looked at half way, because the whole turn of -360 ends facing as it began.
  Step(30);
  EXPECT_NE(drum->localRotation(), 0);
  EXPECT_EQ(obj->localScale().x, 1);
  // 61 frames since the start, one past the full second. Not being kept, the tween is dead by now.
  Step(31);
  EXPECT_FALSE(spin->tween().IsActive());

  auto* now = obj->AddComponent<SceneTween>();
  now->kind = SceneTween::Kind::MoveLocal;
  now->value = {0, 1, 0};
  now->duration = 0.5f;
  now->autoPlay = true;
  // 30 frames for the movement and two to spare for the component's own start.
  Step(32);
  EXPECT_NEAR(obj->localPosition().y, 1, 1e-5);
}

}  // namespace
}  // namespace pr
