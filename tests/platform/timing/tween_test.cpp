#include "platform/timing/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/base/random.h"
#include "platform/ui/rect_transform.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween_wait.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

struct Tinted : Component, Colored {
  Color color = Color::White();
  Color GetColor() const override { return color; }
  void SetColor(Color c) override { color = c; }
};

// One engine, one object at the origin, and a plain float to tween; Step runs whole frames
// of 1/60 s, so a 0.5 s tween takes 30 steps.
class TweenTest : public ::testing::Test {
 protected:
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kFixedStep);
  }
  TweenRef Value(float end, float duration) {
    return Tweens::To([this] { return value; }, [this](float v) { value = v; }, end, duration)
        .SetEase(Ease::Linear);
  }

  // Declared before the engine: its teardown may still reach them.
  std::vector<std::string> log;
  float value = 0;
  Engine engine;
  SceneObject* obj = engine.CreateObject("obj");
};

TEST_F(TweenTest, MoveWithDelayAndDefaultEaseEndsExactlyOnItsFrame) {
  int completions = 0;
  const TweenRef t = Tweens::Move(obj, {1, 2, 0}, 0.5f).SetDelay(0.2f).OnComplete([&] {
    ++completions;
  });
  Step(6);
  obj->SetPosition({-1, 0, 0});  // moved during the delay: the start is read when it ends
  Step(6);
  EXPECT_NEAR(obj->position().x, -1, 1e-5);
  EXPECT_NEAR(obj->position().y, 0, 1e-5);
  Step(15);  // half way, eased with the default OutQuad: 0.75 of the distance
  EXPECT_NEAR(obj->position().x, -1 + 2 * 0.75f, 1e-4);
  EXPECT_NEAR(obj->position().y, 2 * 0.75f, 1e-4);
  Step(14);
  EXPECT_NE(obj->position(), (Vec3{1, 2, 0}));
  EXPECT_TRUE(t.IsActive());
  Step();
  EXPECT_EQ(obj->position(), (Vec3{1, 2, 0}));
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(completions, 1);
  Step(3);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, RelativeFromAndBackwards) {
  obj->SetPosition({1, 5, 0});
  Tweens::MoveX(obj, 2, 0.5f).SetRelative();
  Step(30);
  EXPECT_EQ(obj->position(), (Vec3{3, 5, 0}));

  // From: starts at the given value and comes back to where it was.
  Tweens::MoveY(obj, -5, 0.5f).From().SetEase(Ease::Linear);
  Step();
  EXPECT_NEAR(obj->position().y, -5 + 10.0f / 30, 1e-4);
  Step(29);
  EXPECT_EQ(obj->position(), (Vec3{3, 5, 0}));
  Tweens::MoveX(obj, 10, 0.5f).From().SetRelative();
  Step();
  EXPECT_GT(obj->position().x, 12);
  Step(29);
  EXPECT_EQ(obj->position().x, 3);

  // Backwards: starts at the end and runs to the start.
  value = 1;
  Value(4, 0.5f).SetBackwards();
  Step();
  EXPECT_NEAR(value, 4 - 3.0f / 30, 1e-4);
  Step(29);
  EXPECT_EQ(value, 1);
}

TEST_F(TweenTest, LoopTypesAndCounts) {
  struct Case {
    LoopType type;
    int loops;
    float endValue;
  } cases[] = {{LoopType::Restart, 2, 2}, {LoopType::Yoyo, 2, 0}, {LoopType::Yoyo, 3, 2},
               {LoopType::Incremental, 3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.loops);
    value = 0;
    int steps = 0, completions = 0;
    const TweenRef t = Value(2, 0.5f).SetLoops(c.loops, c.type).OnStepComplete([&] { ++steps; })
                           .OnComplete([&] { ++completions; });
    Step(30);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(steps, 1);
    Step(15);  // half way through the second loop
    const float second = c.type == LoopType::Restart ? 1 : c.type == LoopType::Yoyo ? 1 : 3;
    EXPECT_NEAR(value, second, 1e-4);
    Step(30 * c.loops - 45);
    EXPECT_EQ(value, c.endValue);
    EXPECT_EQ(steps, c.loops);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.IsActive());
  }

  value = 0;
  const TweenRef forever = Value(1, 0.5f).SetLoops(-1, LoopType::Yoyo);
  Step(300);
  EXPECT_TRUE(forever.IsActive());
  EXPECT_EQ(forever.CompletedLoops(), 10);
  EXPECT_EQ(forever.Duration(true), std::numeric_limits<float>::infinity());
  EXPECT_NEAR(value, 0, 1e-4);
  forever.Kill();
}

TEST_F(TweenTest, RotationModes) {
  struct Case {
    float from, to;
    RotateMode mode;
    float quarter, end;  // expected angles, compared modulo 360 where the way matters
  } cases[] = {
      {350, 10, RotateMode::Shortest, 355, 10},  // +20 through 0
      {10, 350, RotateMode::Shortest, 5, 350},   // -20 through 0
      {0, 720, RotateMode::Full, 180, 720},      // two whole turns
      {10, 90, RotateMode::Relative, 32.5f, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 1000 + c.to);
    obj->SetRotation(c.from);
    Tweens::Rotate(obj, c.to, 1, c.mode).SetEase(Ease::Linear);
    Step(15);
    EXPECT_NEAR(WrapAngle(obj->rotation() - c.quarter), 0, 1e-3);
    if (c.mode == RotateMode::Full) {
      EXPECT_NEAR(obj->rotation(), c.quarter, 1e-3);
    }
    Step(45);
    EXPECT_EQ(obj->rotation(), c.end);
  }
  // Local rotation under a turned parent leaves the world angle to the parent.
  SceneObject* parent = engine.CreateObject("parent");
  parent->SetRotation(30);
  obj->SetParent(parent, false);
  obj->SetLocalRotation(0);
  Tweens::RotateLocal(obj, 45, 0.5f);
  Step(30);
  EXPECT_EQ(obj->localRotation(), 45);
  EXPECT_NEAR(obj->rotation(), 75, 1e-4);
}

TEST_F(TweenTest, EveryPropertyReachesItsEnd) {
  auto* tint = obj->AddComponent<Tinted>();
  auto* camera = engine.CreateObject("camera")->AddComponent<Camera>();
  auto* rect = engine.CreateObject("rect")->AddComponent<RectTransform>();
  SceneObject* parent = engine.CreateObject("parent");
  parent->SetLocalPosition({10, 0, 0});
  SceneObject* child = engine.CreateObject("child", parent);
  Vec3 v3;
  Vec2 v2;
  Color col = Color::Black();

  Tweens::MoveX(obj, 3, 0.5f);
  Tweens::MoveY(obj, 4, 0.25f);  // axes compose
  Tweens::Move(child, {12, 1, 0}, 0.5f);
  Tweens::MoveLocalY(child, 0, 0.5f).SetDelay(0.6f);
  Tweens::Scale(obj, 2, 0.5f);
  Tweens::ScaleY(obj, 3, 0.5f).SetDelay(0.6f);
  Tweens::Tint(tint, Color{1, 0, 0, 1}, 0.5f);
  Tweens::Fade(tint, 0.25f, 0.5f).SetDelay(0.6f);
  Tweens::OrthoSize(camera, 8, 0.5f);
  Tweens::MoveAnchored(rect, {30, 40}, 0.5f);
  Tweens::MoveAnchoredX(rect, -5, 0.5f).SetDelay(0.6f);
  Tweens::To([&] { return v3; }, [&](Vec3 v) { v3 = v; }, Vec3{1, 2, 3}, 0.5f);
  Tweens::To([&] { return v2; }, [&](Vec2 v) { v2 = v; }, Vec2{-1, 1}, 0.5f);
  Tweens::To([&] { return col; }, [&](Color c) { col = c; }, Color{0, 0, 1, 0.5f}, 0.5f);
  Step(30);
  EXPECT_EQ(obj->position(), (Vec3{3, 4, 0}));
  EXPECT_NEAR(child->position().x, 12, 1e-5);
  EXPECT_NEAR(child->localPosition().y, 1, 1e-5);
  EXPECT_EQ(obj->localScale(), (Vec3{2, 2, 2}));
  EXPECT_EQ(tint->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(camera->orthographicSize, 8);
  EXPECT_EQ(rect->anchoredPosition, (Vec2{30, 40}));
  EXPECT_EQ(v3, (Vec3{1, 2, 3}));
  EXPECT_EQ(v2, (Vec2{-1, 1}));
  EXPECT_EQ(col, (Color{0, 0, 1, 0.5f}));
  tint->color = {0, 1, 0, 1};  // fade touches the alpha only
  Step(36);
  EXPECT_NEAR(child->localPosition().x, 2, 1e-5);
  EXPECT_EQ(child->localPosition().y, 0);
  EXPECT_EQ(obj->localScale(), (Vec3{2, 3, 2}));
  EXPECT_EQ(tint->color, (Color{0, 1, 0, 0.25f}));
  EXPECT_EQ(rect->anchoredPosition, (Vec2{-5, 40}));
}

TEST_F(TweenTest, EasingByNameAndByCurve) {
  test::LogCapture capture;
  Value(1, 1).SetEase("inquad");
  Step(30);
  EXPECT_NEAR(value, 0.25f, 1e-4);
  Step(30);

  value = 0;
  Value(1, 1).SetEase("Springy");  // unknown: the default
  Step(30);
  EXPECT_NEAR(value, EaseValue(kDefaultEase, 0.5f), 1e-4);
  EXPECT_EQ(capture.Count("Springy"), 1);
  Step(30);

  // A curve over normalised time: up and back down.
  value = 0;
  Value(2, 1).SetEase(AnimationCurve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}}));
  Step(30);
  EXPECT_NEAR(value, 2, 1e-3);
  Step(30);
  EXPECT_EQ(value, 0);
}

TEST_F(TweenTest, SequenceOrdersAppendJoinInsertAndCallbacks) {
  float a = 0, b = 0, c = 0, d = 0;
  auto part = [&](const char* name, float* target, float duration) {
    return Tweens::To([target] { return *target; }, [target](float v) { *target = v; }, 1.0f,
                      duration)
        .OnStart([&, name] { log.push_back(std::string(name) + "+" +
                                           std::to_string(engine.time().frameCount)); })
        .OnComplete([&, name] { log.push_back(std::string(name) + "-" +
                                              std::to_string(engine.time().frameCount)); });
  };
  auto at = [&](const char* name) {
    return [&, name] { log.push_back(name + std::to_string(engine.time().frameCount)); };
  };
  const SequenceRef s = Tweens::Sequence()
                            .Append(part("A", &a, 0.5f))
                            .Join(part("B", &b, 0.25f))
                            .AppendInterval(0.25f)
                            .AppendCallback(at("cb"))
                            .Insert(0.25f, part("C", &c, 0.25f))
                            .Append(part("D", &d, 0.25f))
                            .InsertCallback(0, at("zero"))
                            .OnComplete(at("S"));
  EXPECT_EQ(s.Duration(), 1.0f);
  Step(61);
  EXPECT_EQ(log, (std::vector<std::string>{"A+1", "B+1", "zero1", "B-15", "C+15", "A-30", "C-30",
                                           "cb45", "D+45", "D-60", "S60"}));
  EXPECT_EQ(a + b + c + d, 4);
  EXPECT_FALSE(s.IsActive());

  // Prepend runs before everything already there.
  log.clear();
  float p = 0;
  Tweens::Sequence().Append(part("X", &a, 0.5f)).Prepend(part("P", &p, 0.25f));
  Step(45);
  EXPECT_EQ(log, (std::vector<std::string>{"P+62", "P-76", "X+76", "X-106"}));
}

TEST_F(TweenTest, SequenceChainsStartsAndRewindsItsLoops) {
  // Each move starts where the previous one ended; a Restart loop puts the object back.
  const SequenceRef s = Tweens::Sequence()
                            .Append(Tweens::MoveX(obj, 2, 0.5f).SetEase(Ease::Linear))
                            .Append(Tweens::MoveY(obj, 3, 0.5f).SetEase(Ease::Linear))
                            .Append(Tweens::Move(obj, {0, 5, 0}, 0.5f).SetRelative())
                            .SetLoops(2);
  Step(45);
  EXPECT_NEAR(obj->position().x, 2, 1e-5);
  EXPECT_NEAR(obj->position().y, 1.5f, 1e-4);
  Step(45);
  EXPECT_EQ(obj->position(), (Vec3{2, 8, 0}));
  Step(15);
  EXPECT_NEAR(obj->position().x, 1, 1e-4);
  EXPECT_EQ(obj->position().y, 0);
  Step(75);
  EXPECT_EQ(obj->position(), (Vec3{2, 8, 0}));
  EXPECT_FALSE(s.IsActive());

  // Yoyo plays back to the start; backwards starts at the end.
  obj->SetPosition({0, 0, 0});
  Tweens::Sequence().Append(Tweens::MoveX(obj, 4, 0.5f)).SetLoops(2, LoopType::Yoyo);
  Step(30);
  EXPECT_EQ(obj->position().x, 4);
  Step(30);
  EXPECT_EQ(obj->position().x, 0);
  Tweens::Sequence()
      .Append(Tweens::MoveX(obj, 1, 0.5f).SetEase(Ease::Linear))
      .Append(Tweens::MoveY(obj, 1, 0.5f).SetEase(Ease::Linear))
      .SetBackwards();
  Step(15);
  EXPECT_NEAR(obj->position().x, 1, 1e-5);
  EXPECT_NEAR(obj->position().y, 0.5f, 1e-4);
  Step(45);
  EXPECT_EQ(obj->position(), (Vec3{0, 0, 0}));
}

TEST_F(TweenTest, SequenceOwnsItsTweens) {
  test::LogCapture capture;
  bool killed = false;
  const TweenRef inner = Value(1, 0.5f).OnKill([&] { killed = true; });
  const SequenceRef s = Tweens::Sequence().AppendInterval(0.5f).Append(inner);
  inner.Pause();  // ignored: the sequence drives it
  EXPECT_TRUE(capture.Contains("inside a sequence"));
  Step(30);
  EXPECT_EQ(value, 0);  // does not run on its own
  Step(15);
  EXPECT_NEAR(value, 0.5f, 1e-4);
  s.Append(Value(2, 1));  // too late: refused, the new tween stays on its own
  EXPECT_TRUE(capture.Contains("not added"));
  s.Kill();
  EXPECT_FALSE(inner.IsActive());
  EXPECT_TRUE(killed);
  // A sequence cannot take a tween that loops forever, nor one already in a sequence.
  const TweenRef endless = Value(1, 1).SetLoops(-1);
  const SequenceRef s2 = Tweens::Sequence().Append(endless);
  EXPECT_EQ(s2.Duration(), 0.0f);
  const TweenRef once = Value(1, 1);
  Tweens::Sequence().Append(once);
  s2.Append(once);
  EXPECT_EQ(s2.Duration(), 0.0f);
  Tweens::KillAll();
}

TEST_F(TweenTest, EffectsEndWhereTheyStarted) {
  Random::Seed(7);
  const Vec3 start{1, 2, 0};
  obj->SetLocalPosition(start);
  obj->SetLocalScale({1, 1, 1});
  obj->SetLocalRotation(30);
  Tweens::PunchPosition(obj, {2, 0, 0}, 1, 4, 0.5f);
  Tweens::PunchScale(obj, {0.5f, 0.5f, 0}, 1, 3, 0);
  Tweens::ShakeRotation(obj, 1, 20);
  float maxX = 0, minX = 0, minScale = 1, maxScale = 1, maxTurn = 0;
  for (int f = 0; f < 59; ++f) {
    Step();
    maxX = std::fmax(maxX, obj->localPosition().x - start.x);
    minX = std::fmin(minX, obj->localPosition().x - start.x);
    minScale = std::fmin(minScale, obj->localScale().x);
    maxScale = std::fmax(maxScale, obj->localScale().x);
    maxTurn = std::fmax(maxTurn, std::fabs(obj->localRotation() - 30));
  }
  EXPECT_GT(maxX, 1.2f);
  EXPECT_LT(minX, -0.3f);       // swings back past the start, half as far
  EXPECT_GT(minX, -0.6f * maxX);
  EXPECT_GT(maxScale, 1.3f);
  EXPECT_GE(minScale, 1.0f);    // no elasticity: never below the start
  EXPECT_GT(maxTurn, 5);
  Step();
  EXPECT_EQ(obj->localPosition(), start);
  EXPECT_EQ(obj->localScale(), (Vec3{1, 1, 1}));
  EXPECT_EQ(obj->localRotation(), 30);

  // Shake position, snapped to whole units, and scale.
  Tweens::ShakePosition(obj, 0.5f, ShakeDef{.strength = {3, 3, 0}, .snapping = true});
  Tweens::ShakeScale(obj, 0.5f, 0.5f, 8, 45, false);
  float moved = 0;
  for (int f = 0; f < 29; ++f) {
    Step();
    const Vec3 p = obj->localPosition();
    EXPECT_EQ(p.x, std::round(p.x));
    EXPECT_EQ(p.y, std::round(p.y));
    moved = std::fmax(moved, Distance(p, start));
  }
  EXPECT_GE(moved, 1);
  Step();
  EXPECT_EQ(obj->localPosition(), start);
  EXPECT_EQ(obj->localScale(), (Vec3{1, 1, 1}));
}

TEST_F(TweenTest, JumpArcsAndLands) {
  obj->SetPosition({0, 1, 0});
  Tweens::Jump(obj, {4, 1, 0}, 2, 2, 1).SetEase(Ease::Linear);
  Step(15);  // the top of the first hop
  EXPECT_NEAR(obj->position().x, 1, 1e-4);
  EXPECT_NEAR(obj->position().y, 3, 1e-3);
  Step(15);  // between the hops
  EXPECT_NEAR(obj->position().y, 1, 1e-3);
  Step(30);
  EXPECT_EQ(obj->position(), (Vec3{4, 1, 0}));
}

TEST_F(TweenTest, SpiralExpandThenContractReturns) {
  const Vec3 start{5, 5, 0};
  obj->SetLocalPosition(start);
  Tweens::Spiral(obj, 1, SpiralDef{.speed = 2, .depth = 1}).SetEase(Ease::Linear);
  Step(30);
  const Vec3 mid = obj->localPosition() - start;
  EXPECT_NEAR(std::hypot(mid.x, mid.y), 1, 1e-3);  // widest half way
  EXPECT_NEAR(mid.z, 1, 1e-3);
  Step(30);
  EXPECT_EQ(obj->localPosition(), start);

  // Expand keeps growing: it ends a full radius out (two whole turns: on the x axis).
  Tweens::Spiral(obj, 1, SpiralDef{.mode = SpiralMode::Expand, .speed = 2, .radius = 3});
  Step(60);
  EXPECT_NEAR(obj->localPosition().x, start.x + 3, 1e-3);
  EXPECT_NEAR(obj->localPosition().y, start.y, 1e-3);
}

TEST_F(TweenTest, KillByTargetIdAndAll) {
  SceneObject* other = engine.CreateObject("other");
  auto* tint = obj->AddComponent<Tinted>();
  int kills = 0, completions = 0;
  auto count = [&](TweenRef t) {
    return t.OnKill([&] { ++kills; }).OnComplete([&] { ++completions; });
  };
  count(Tweens::Move(obj, {1, 0, 0}, 1));
  count(Tweens::Fade(tint, 0, 1));  // a component of obj
  const TweenRef keep = count(Tweens::Move(other, {1, 0, 0}, 1));
  count(Value(1, 1).SetTarget(obj));
  Step();
  EXPECT_TRUE(Tweens::IsTweening(obj));
  EXPECT_EQ(Tweens::Kill(obj), 3);
  EXPECT_EQ(kills, 3);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(Tweens::IsTweening(obj));
  EXPECT_TRUE(keep.IsActive());

  // Complete first: the value jumps to its end and completion fires.
  count(Tweens::Fade(tint, 0, 1));
  EXPECT_EQ(Tweens::Kill(tint, true), 1);
  EXPECT_EQ(tint->color.a, 0);
  EXPECT_EQ(completions, 1);

  count(Value(5, 1).SetId("wave"));
  count(Value(5, 1).SetId(7));
  EXPECT_EQ(Tweens::KillById("wave"), 1);
  EXPECT_EQ(Tweens::KillById(7, true), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(Tweens::KillById("nothing"), 0);

  Tweens::Sequence().Append(Value(1, 1)).Append(Tweens::Move(obj, {3, 3, 0}, 1));
  EXPECT_EQ(engine.tweens().ActiveCount(), 2);
  EXPECT_EQ(Tweens::KillAll(true), 2);
  EXPECT_EQ(other->position(), (Vec3{1, 0, 0}));
  EXPECT_EQ(obj->position(), (Vec3{3, 3, 0}));
  EXPECT_EQ(engine.tweens().ActiveCount(), 0);
  EXPECT_FALSE(keep.IsActive());
  // A dead handle ignores everything.
  keep.SetDelay(1).SetLoops(3).OnComplete([] { ADD_FAILURE(); }).Complete();
  keep.Restart();
  EXPECT_EQ(keep.Elapsed(), 0.0f);
}

TEST_F(TweenTest, DestroyedTargetStopsSilently) {
  SceneObject* other = engine.CreateObject("other");
  auto* tint = other->AddComponent<Tinted>();
  SceneObject* owner = engine.CreateObject("owner");
  bool called = false;
  auto mark = [&](TweenRef t) {
    return t.OnUpdate([&] { called = true; }).OnComplete([&] { called = true; }).OnKill([&] {
      called = true;
    });
  };
  const TweenRef a = mark(Tweens::Move(obj, {1, 1, 0}, 1));
  const TweenRef b = mark(Tweens::Tint(tint, Color::Black(), 1));
  const TweenRef c = mark(Value(1, 1).SetTarget(owner));
  float seqValue = 0;
  Tweens::Sequence()
      .Append(Tweens::MoveX(obj, 3, 0.5f))
      .Join(Tweens::To([&] { return seqValue; }, [&](float v) { seqValue = v; }, 1.0f, 0.5f));
  Step(10);
  called = false;
  engine.Destroy(obj);
  engine.Destroy(tint);
  engine.Destroy(owner);
  Step();  // the flush frees them at the end of this frame
  Step(30);
  EXPECT_FALSE(called);
  EXPECT_FALSE(a.IsActive() || b.IsActive() || c.IsActive());
  EXPECT_EQ(seqValue, 1);  // the rest of the sequence goes on
  EXPECT_EQ(engine.tweens().ActiveCount(), 0);
  // Creating on a destroyed object gives a dead handle.
  test::LogCapture capture;
  engine.Destroy(other);
  EXPECT_FALSE(Tweens::Move(other, {}, 1).IsActive());
  EXPECT_TRUE(capture.Contains("destroyed object"));
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweensDuringTheStep) {
  // Kills itself on its first update.
  TweenRef self;
  int selfUpdates = 0;
  self = Value(1, 1).OnUpdate([&] {
    ++selfUpdates;
    self.Kill();
  });
  // Kills a tween later in the list before that one steps.
  float victim = 0;
  TweenRef later;
  Value(1, 1).OnStart([&] { later.Kill(); });
  later = Tweens::To([&] { return victim; }, [&](float v) { victim = v; }, 1.0f, 1);
  // Completes by creating another: the new one starts at the next step.
  float chained = 0;
  TweenRef second;
  Tweens::MoveX(obj, 1, 0.5f).OnComplete([&] {
    second = Tweens::To([&] { return chained; }, [&](float v) { chained = v; }, 1.0f, 0.5f);
  });
  // Many tweens created in one callback grow the pool while it is being walked.
  std::vector<TweenRef> burst;
  Value(1, 0.25f).OnComplete([&] {
    for (int i = 0; i < 600; ++i) burst.push_back(Tweens::MoveY(obj, 2, 0.1f));
  });
  Step();
  EXPECT_EQ(selfUpdates, 1);
  EXPECT_FALSE(self.IsActive());
  EXPECT_EQ(victim, 0);
  EXPECT_FALSE(later.IsActive());
  Step(29);
  ASSERT_TRUE(second.IsActive());
  EXPECT_EQ(chained, 0);
  Step();
  EXPECT_GT(chained, 0);
  Step(30);
  EXPECT_EQ(chained, 1);
  EXPECT_EQ(obj->position().y, 2);
  for (const TweenRef& t : burst) EXPECT_FALSE(t.IsActive());

  // KillAll from inside a callback, and a completion that restarts its own tween.
  int restarts = 0;
  TweenRef again;
  again = Value(2, 0.25f).OnComplete([&] {
    if (++restarts < 3) again.Restart();
  });
  Step(45);
  EXPECT_EQ(restarts, 3);
  EXPECT_FALSE(again.IsActive());
  Value(1, 1).OnUpdate([] { Tweens::KillAll(); });
  const TweenRef bystander = Value(1, 1);
  Step();
  EXPECT_FALSE(bystander.IsActive());
}

TEST_F(TweenTest, ControlsAndUnscaledTime) {
  const TweenRef t = Value(1, 1);
  EXPECT_TRUE(t.IsPlaying());
  Step(15);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  Step(15);
  EXPECT_NEAR(t.Elapsed(), 0.25f, 1e-4);
  t.Play();
  Step(15);
  EXPECT_NEAR(value, 0.5f, 1e-4);
  t.Restart();
  EXPECT_EQ(value, 0);
  EXPECT_EQ(t.Elapsed(), 0);
  EXPECT_EQ(t.Duration(), 1);
  bool done = false;
  t.OnComplete([&] { done = true; }).Complete();
  EXPECT_TRUE(done);
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(t.IsActive());

  // With time stopped only the unscaled tween moves.
  engine.time().timeScale = 0;
  float real = 0;
  value = 0;
  Value(1, 0.5f);
  Tweens::To([&] { return real; }, [&](float v) { real = v; }, 1.0f, 0.5f).SetUnscaledTime();
  Step(30);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(real, 1);
}

struct Runner : Component {};

Routine AwaitTween(TweenRef tween, SceneObject* obj, std::vector<std::string>* log) {
  co_await WaitForTween(tween);
  log->push_back("resumed" + std::to_string(obj->engine().time().frameCount) + " x=" +
                 std::to_string(static_cast<int>(obj->position().x)));
}

TEST_F(TweenTest, RoutineWaitsForATween) {
  auto* runner = obj->AddComponent<Runner>();
  // Tweens step after routines: one ending in frame 30 resumes its waiter in frame 31.
  runner->StartRoutine(AwaitTween(Tweens::MoveX(obj, 3, 0.5f), obj, &log));
  Step(30);
  EXPECT_TRUE(log.empty());
  Step();
  EXPECT_EQ(log, (std::vector<std::string>{"resumed31 x=3"}));
  // A killed tween releases its waiter too; a dead one does not suspend at all.
  const SequenceRef s = Tweens::Sequence().Append(Tweens::MoveX(obj, 9, 1));
  runner->StartRoutine(AwaitTween(s, obj, &log));
  Step(5);
  s.Kill();
  Step();
  runner->StartRoutine(AwaitTween(s, obj, &log));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].substr(0, 9), "resumed37");
  EXPECT_EQ(log[2].substr(0, 9), "resumed37");
}

}  // namespace
}  // namespace pr
