// The yacht tracing game on its real scene, headless at 1/60 s frames: lines traced with
// pointer drags, the stroke rules of the tracer, the camera between lines and the end.
#include "games/yacht/game_yacht.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/pooler.h"
#include "framework/victory.h"
#include "games/yacht/tracer.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/timing/tween.h"
#include "platform/ui/text.h"
#include "tests/game_fixture.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

class YachtTest : public test::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Open()); }

  ::testing::AssertionResult Open() {
    ::testing::AssertionResult started = Start({.scene = "yacht", .width = 640, .height = 360});
    if (!started) return started;
    Frames(1);
    game = GameYacht::instance;
    if (!game) return ::testing::AssertionFailure() << "no yacht game in the scene";
    return ::testing::AssertionSuccess();
  }

  Tracer* Line(int i) const { return game->Lines[static_cast<size_t>(i)].get(); }
  [[nodiscard]] ::testing::AssertionResult RunUntilTraceable(int i, double seconds = 8) {
    return RunUntil([this, i] {
      return static_cast<int>(game->Lines.size()) > i && game->currentLineID == i &&
             Line(i)->_canTrace;
    },
                    "line " + std::to_string(i) + " to be ready", seconds);
  }
  Vec2 ScreenAt(Tracer* t, float fraction) const {
    const Vec2 w = t->LineToWorld().Apply(t->line()->spline().PointAt(fraction));
    return ScreenOf(Vec3{w.x, w.y, 0});
  }
  // Presses on the drawn end and moves along the path to `to`; lifts the finger unless told.
  void Trace(Tracer* t, float to, bool lift = true, int steps = 60) {
    const float from = t->line()->endFraction;
    Press(ScreenAt(t, from));
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      MoveTo(ScreenAt(t, from + (to - from) * static_cast<float>(i) / static_cast<float>(steps)));
      Frames(1);
    }
    if (lift) {
      Release(ScreenAt(t, to));
      Frames(1);
    }
  }
  int Completions() const { return PlayCount("complete_spline"); }
  float CameraSize() const { return Camera::Main()->orthographicSize; }

  GameYacht* game = nullptr;
};

TEST_F(YachtTest, ThePictureIsTracedLineByLineToTheCelebration) {
  const int n = static_cast<int>(game->Lines.size());
  ASSERT_GE(n, 6);
  ASSERT_LE(n, 10);
  for (int i = 0; i < n; ++i) EXPECT_FALSE(Line(i)->gameObject()->activeSelf()) << i;
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(RunUntilTraceable(i)) << i;
    // The camera framed the line it flew to.
    EXPECT_NEAR(CameraSize(), Line(i)->GetCamSize(), 1e-3f) << i;
    const Vec3 c = Line(i)->GetCenterPos();
    EXPECT_NEAR(Camera::Main()->gameObject()->position().x, c.x, 1e-3f) << i;
    Trace(Line(i), 1);
    EXPECT_EQ(Completions(), i + 1) << "each line completes once";
  }
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 8));
  // Seen from the overview, confetti and all.
  EXPECT_NEAR(CameraSize(), GameYacht::kOverviewSize, 1e-3f);
  // Every line drawn in full over its faint guide, which has been put away.
  for (int i = 0; i < n; ++i) {
    EXPECT_FLOAT_EQ(Line(i)->endFraction(), 1) << i;
    SceneObject* guide = Line(i)->gameObject()->parent()->Find("Guide");
    ASSERT_NE(guide, nullptr);
    EXPECT_FALSE(guide->activeSelf()) << i;
  }
  EXPECT_EQ(game->state, Game::State::Complete);
  // The notes rose in pitch from 1 toward 2 and never past it.
  int pops = 0;
  for (const VoiceStart& v : Audio::mixer().starts()) {
    if (v.clip != "pop") continue;
    ++pops;
    EXPECT_GT(v.pitch, 1.0f);
    EXPECT_LE(v.pitch, 2.0f);
  }
  EXPECT_GT(pops, n);
}

TEST_F(YachtTest, StrokesEndOnReleaseOrLeavingAndFinishAtNinetyPercent) {
  ASSERT_TRUE(RunUntilTraceable(0));
  Tracer* t = Line(0);
  // A press far from the drawn end starts nothing.
  Press(ScreenAt(t, 0.6f));
  Frames(2);
  EXPECT_FALSE(t->_traceStarted);
  MoveTo(ScreenAt(t, 0.7f));
  Frames(2);
  Release(ScreenAt(t, 0.7f));
  Frames(1);
  EXPECT_EQ(t->endFraction(), 0);
  // Lifted below 90 %: the line stays where it is and tracing resumes from there.
  Trace(t, 0.5f);
  const float half = t->endFraction();
  EXPECT_GT(half, 0.4f);
  EXPECT_LT(half, 0.6f);
  EXPECT_FALSE(t->_traceStarted);
  EXPECT_TRUE(t->_canTrace);
  Run(0.5);
  EXPECT_FLOAT_EQ(t->endFraction(), half);
  // Running off the line ends the stroke as well.
  Press(ScreenAt(t, half));
  Frames(1);
  EXPECT_TRUE(t->_traceStarted);
  MoveTo(ScreenAt(t, half) + Vec2{0, 200});
  Frames(1);
  EXPECT_FALSE(t->_traceStarted);
  Release(ScreenAt(t, half) + Vec2{0, 200});
  Frames(1);
  // Lifted at 90 % or more: completed at once, the line runs to its end by itself.
  Trace(t, 0.93f);
  EXPECT_EQ(Completions(), 1);
  EXPECT_FALSE(t->_canTrace);
  EXPECT_LT(t->endFraction(), 1);
  Run(0.3);
  EXPECT_FLOAT_EQ(t->endFraction(), 1);
  t->Complete();  // again: nothing
  EXPECT_EQ(Completions(), 1);
}

TEST_F(YachtTest, TheEndRingBreathesWhileALineIsReadyAndStopsWhenItIsDone) {
  ASSERT_TRUE(RunUntilTraceable(0));
  SceneObject* ring = Find("Edge");
  ASSERT_NE(ring, nullptr);
  Run(0.5);
  EXPECT_TRUE(Tweens::IsTweening(ring));
  EXPECT_GT(ring->localScale().x, 0.5f);
  const Vec2 edge = Line(0)->EdgePosition();
  EXPECT_NEAR(ring->position().x, edge.x, 1e-3f);
  Trace(Line(0), 1);
  Run(0.4);
  EXPECT_FALSE(Tweens::IsTweening(ring));
  EXPECT_EQ(ring->localScale().x, 0);
}

TEST_F(YachtTest, ReachingTheEndMidStrokeEndsTheStrokeAndTheTrail) {
  ASSERT_TRUE(RunUntilTraceable(0));
  Tracer* t = Line(0);
  ParticleSystem* trail = game->emitParticle.get();
  ASSERT_NE(trail, nullptr);
  Trace(t, 0.5f, false);
  EXPECT_TRUE(trail->isEmitting());
  Trace(t, 1.1f, false);  // past the end, finger still down
  EXPECT_EQ(Completions(), 1);
  EXPECT_FALSE(t->_traceStarted);
  EXPECT_FALSE(trail->isEmitting());
  Run(2);  // through the flight to the next line, finger still down
  EXPECT_FALSE(trail->isEmitting());
  Release(ScreenAt(t, 1));
  Frames(1);
  ASSERT_TRUE(RunUntilTraceable(1));
}

TEST_F(YachtTest, TheTracedFractionAndThePitchAreClamped) {
  ASSERT_TRUE(RunUntilTraceable(0));
  Tracer* t = Line(0);
  Audio::mixer().ClearStarts();
  t->UpdateRatioByDelta(t->line()->spline().Length() * 5);
  EXPECT_FLOAT_EQ(t->endFraction(), 1);
  EXPECT_EQ(Completions(), 1);
  int pops = 0;
  for (const VoiceStart& v : Audio::mixer().starts()) {
    if (v.clip != "pop") continue;
    ++pops;
    EXPECT_FLOAT_EQ(v.pitch, 2.0f);  // fraction 1: the top note, not 6
  }
  EXPECT_EQ(pops, 1);  // one note per step at most
  t->UpdateRatioByDelta(-100);
  EXPECT_FLOAT_EQ(t->endFraction(), 0);
}

TEST_F(YachtTest, DotsMarkersAndFramingFollowTheLine) {
  ASSERT_TRUE(RunUntilTraceable(0));
  Tracer* t = Line(1);
  t->gameObject()->SetActive(true);
  t->line()->points = {{0, 0}, {1000, 0}};
  t->skip_points = {};
  Camera::Main()->orthographicSize = 4;
  t->CreatePathLine();
  // trunc(1000 / (4 * 0.25)) / 25 dots, and a touch radius of 4 / 2.5.
  EXPECT_EQ(t->pathDots.size(), 40u);
  EXPECT_FLOAT_EQ(t->touchArea, 1.6f);
  EXPECT_EQ(t->pointDots.size(), 2u);
  // A wide flat line on 16:9 is framed by its width: 1600 / (16 / 9) = 900 high, plus 40 %.
  t->line()->points = {{-800, 0}, {0, 100}, {800, 0}};
  EXPECT_NEAR(t->GetCamSize(), 6.3f, 1e-3f);
  t->customCamSize = 2.5f;
  EXPECT_FLOAT_EQ(t->GetCamSize(), 2.5f);

  // The sun marks every third point only: its markers keep their point's name and count 1, 2, ...
  Tracer* sun = nullptr;
  for (const Ref<Tracer>& ref : game->Lines)
    if (ref->gameObject()->parent()->name() == "Sun") sun = ref.get();
  ASSERT_NE(sun, nullptr);
  sun->gameObject()->SetActive(true);
  sun->Activate();
  Run(1);
  ASSERT_EQ(sun->pointDots.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    SceneObject* m = sun->pointDots[k].get();
    EXPECT_EQ(m->name(), "point[" + std::to_string(3 * k) + "]");
    EXPECT_EQ(m->GetComponentInChildren<Text>(true)->text, std::to_string(k + 1));
  }
}

TEST_F(YachtTest, TheCentreFollowsTheCanvasScale) {
  Tracer* t = Line(0);
  SceneObject* picture = Find("Picture");
  ASSERT_NE(picture, nullptr);
  const Vec3 at1 = t->GetCenterPos();
  const float size1 = t->GetCamSize();
  picture->SetLocalScale({0.02f, 0.02f, 1});
  const Vec3 at2 = t->GetCenterPos();
  EXPECT_NEAR(at2.x, at1.x * 2, 1e-3f);
  EXPECT_NEAR(at2.y, at1.y * 2, 1e-3f);
  EXPECT_NEAR(t->GetCamSize(), size1 * 2, 1e-3f);
  picture->SetLocalPosition({1, -2, 0});
  const Vec3 at3 = t->GetCenterPos();
  EXPECT_NEAR(at3.x, at2.x + 1, 1e-3f);
  EXPECT_NEAR(at3.y, at2.y - 2, 1e-3f);
}

TEST_F(YachtTest, TheOverviewIsSkippedWhereBoundAndNeverAfterTheLastLine) {
  // Line 1 (the deck) is bound to go straight on: the camera never widens towards 4.
  ASSERT_TRUE(RunUntilTraceable(0));
  Trace(Line(0), 1);
  ASSERT_TRUE(RunUntilTraceable(1));
  const float framed = CameraSize();
  Trace(Line(1), 1);
  float widest = 0;
  ASSERT_TRUE(RunUntil([&] {
    widest = std::max(widest, CameraSize());
    return Line(2)->_canTrace;
  }, "the mast", 6));
  EXPECT_LE(widest, std::max(framed, Line(2)->GetCamSize()) + 1e-3f);

  // The last line, even bound to skip the overview, ends on it.
  const int last = static_cast<int>(game->Lines.size()) - 1;
  game->currentLineID = last;
  Camera::Main()->orthographicSize = 1.5f;
  game->OnSplineDrawComplete(true);
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 6));
  EXPECT_NEAR(CameraSize(), GameYacht::kOverviewSize, 1e-3f);
  EXPECT_NEAR(Camera::Main()->gameObject()->position().x, 0, 1e-3f);
  const Vec3 burst = game->emitParticle->gameObject()->localScale();
  EXPECT_NEAR(burst.x, GameYacht::kOverviewSize / 3, 1e-3f);
}

TEST_F(YachtTest, WithoutItsPoolsALineIsStillTraced) {
  test::LogCapture log;
  Pooler::Instance()->PoolObjects.clear();
  ASSERT_TRUE(RunUntilTraceable(0));
  EXPECT_TRUE(log.Contains("No pool with name dots"));
  EXPECT_TRUE(Line(0)->pathDots.empty());
  Trace(Line(0), 1);
  EXPECT_EQ(Completions(), 1);
}

TEST_F(YachtTest, ALineFramedAtTheOverviewSizeWaitsHalfASecondAndInactiveLinesDoNotCount) {
  ASSERT_TRUE(RunUntilTraceable(0));
  Tweens::Kill(Camera::Main()->gameObject());
  Camera::Main()->orthographicSize = GameYacht::kOverviewSize;
  const double t0 = Now();
  game->OnSplineDrawComplete(false);
  ASSERT_TRUE(RunUntil([&] { return game->currentLineID == 1; }, "the next line", 2));
  EXPECT_NEAR(Now() - t0, 0.5, 0.05);

  // As at the start (every line object on), a tracer switched off is left out.
  const size_t n = game->Lines.size();
  for (const Ref<Tracer>& ref : game->Lines) ref->gameObject()->SetActive(true);
  Tracer* off = Line(3);
  off->SetEnabled(false);
  game->CollectLines();
  EXPECT_EQ(game->Lines.size(), n - 1);
  for (const Ref<Tracer>& ref : game->Lines) EXPECT_NE(ref.get(), off);
}

TEST_F(YachtTest, PooledPiecesAreReusedFromLineToLine) {
  ASSERT_TRUE(RunUntilTraceable(0));
  Trace(Line(0), 1);
  ASSERT_TRUE(RunUntilTraceable(1));
  Trace(Line(1), 1);
  ASSERT_TRUE(RunUntilTraceable(2));
  Pooler* pools = Pooler::Instance();
  size_t members = 0;
  for (const Pooler::PoolObject& p : pools->PoolObjects) members += p.pool.size();
  size_t used = 0;
  for (int i = 0; i <= 2; ++i) used += Line(i)->pathDots.size() + Line(i)->pointDots.size();
  EXPECT_LT(members, used);  // later lines took the members the earlier ones gave back
}

TEST_F(YachtTest, ChildishInputNeverSticksALine) {
  ASSERT_TRUE(RunUntilTraceable(0));
  Tracer* t = Line(0);
  // Two fingers: the second finger does not drive the line.
  Press(ScreenAt(t, 0));
  Frames(1);
  Press(ScreenAt(t, 0.8f), 1);
  MoveTo(ScreenAt(t, 0.9f), 1);
  Frames(3);
  Release(ScreenAt(t, 0.9f), 1);
  Release(ScreenAt(t, 0));
  Frames(1);
  EXPECT_LT(t->endFraction(), 0.2f);
  // From the wrong end and in reverse.
  Press(ScreenAt(t, 1));
  for (int i = 0; i < 20; ++i) {
    MoveTo(ScreenAt(t, 1 - 0.05f * static_cast<float>(i)));
    Frames(1);
  }
  Release(ScreenAt(t, 0));
  Frames(1);
  EXPECT_FALSE(t->_traceStarted);
  // Lifting and starting again, many times: it always carries on.
  for (int i = 0; i < 12 && t->_canTrace; ++i) Trace(t, std::min(1.0f, t->endFraction() + 0.1f), true, 8);
  ASSERT_TRUE(RunUntilTraceable(1));
  // Back and restart during the flight.
  Trace(Line(1), 1);
  Frames(10);
  game->RestartGame();
  ASSERT_TRUE(RunUntil([&] { return GameYacht::instance && GameYacht::instance != game; },
                       "the restarted game", 6));
  game = GameYacht::instance;
  ASSERT_TRUE(RunUntilTraceable(0));
  EXPECT_EQ(Line(0)->endFraction(), 0);
}

TEST_F(YachtTest, BackDuringAFlightAndRestartDuringTheCelebrationAreClean) {
  ASSERT_TRUE(RunUntilTraceable(0));
  Trace(Line(0), 1);
  Frames(20);  // the camera is on its way to the overview
  game->BackButtonClick();
  ASSERT_TRUE(RunUntil([&] {
    Scene* s = engine().activeScene();
    return s && s->name() == "menu";
  }, "the menu", 8));
  Run(1.5);  // nothing of the game fires into the menu

  ASSERT_TRUE(Open());
  const int n = static_cast<int>(game->Lines.size() ? game->Lines.size() : 8);
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(RunUntilTraceable(i)) << i;
    Trace(Line(i), 1);
  }
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 8));
  Run(0.5);
  game->RestartGame();
  ASSERT_TRUE(RunUntil([&] { return GameYacht::instance && GameYacht::instance != game; },
                       "the restarted game", 6));
  game = GameYacht::instance;
  ASSERT_TRUE(RunUntilTraceable(0));
  EXPECT_FALSE(Celebrating());
  EXPECT_EQ(Line(0)->endFraction(), 0);
}

}  // namespace
}  // namespace pr
