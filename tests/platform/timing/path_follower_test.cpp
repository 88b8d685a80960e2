/*
 * Rides followers along short paths at a fixed frame step and checks where their objects stand,
 * which way they face and when the end fires. Straight builds a follower that is not yet running;
 * a test then calls Restart, or scene data starts the run through playOnStart. Followers made by
 * Straight add to one shared count of ends, so a test with several of them checks the running
 * total.
 */
#include "platform/timing/path_follower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

namespace pr {
namespace {

class PathFollowerTest : public ::testing::Test {
 protected:
  // A follower on a straight run from (0, 0) to (6, 0) at 3 units a second: two seconds.
  PathFollower* Straight(SceneObject* parent = nullptr) {
    SceneObject* o = engine.CreateObject("Runner");
    if (parent) o->SetParent(parent, false);
    auto* f = o->AddComponent<PathFollower>();
    f->SetPoints({{0, 0}, {3, 0}, {6, 0}});
    f->speed = 3;
    f->onEnd.AddListener([this] { ++ends; });
    return f;
  }

  // Must stay above the driver, which is built from it: members are initialised in the order they
  // are declared.
  Engine engine;
  FixedStepDriver run{engine};
  int ends = 0;
};

TEST_F(PathFollowerTest, RunsAtItsSpeedFacingAlongAndEndsOnce) {
  PathFollower* f = Straight();
  f->Restart();
  EXPECT_NEAR(f->Duration(), 2, 1e-3f);
  run.RunFrames(60);
  EXPECT_NEAR(f->gameObject()->localPosition().x, 3, 0.05f);
  EXPECT_NEAR(f->gameObject()->localRotation(), 0, 0.5f);
  EXPECT_EQ(ends, 0);
  // The 6 units take 120 frames. The 61 here reach frame 121, one to spare in case the summed
  // steps fall just short of two seconds.
  run.RunFrames(61);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(f->running());
  EXPECT_NEAR(f->gameObject()->localPosition().x, 6, 1e-3f);
  run.RunFrames(60);
  EXPECT_EQ(ends, 1);  // a finished run stays at its end, quietly
  EXPECT_NEAR(f->gameObject()->localPosition().x, 6, 1e-3f);
}

TEST_F(PathFollowerTest, PauseHoldsResumeGoesOnAndRestartUnpauses) {
  PathFollower* f = Straight();
  f->Restart();
  run.RunFrames(30);
  f->Pause();
  // About 1.5 after 30 frames. Later checks measure from this value, so small errors before the
  // pause don't matter.
  const float held = f->gameObject()->localPosition().x;
  run.RunFrames(120);
  EXPECT_FLOAT_EQ(f->gameObject()->localPosition().x, held);
  EXPECT_EQ(ends, 0);
  f->Resume();
  run.RunFrames(30);
  EXPECT_NEAR(f->gameObject()->localPosition().x, held + 1.5f, 0.05f);

  // A paused follower used again starts over and moves: the next rider must not stand still.
  f->Pause();
  f->Restart();
  EXPECT_TRUE(f->moving());
  // Checked before another frame runs: Restart itself puts the object back on the first point.
  EXPECT_NEAR(f->gameObject()->localPosition().x, 0, 1e-3f);
  run.RunFrames(30);
  EXPECT_NEAR(f->gameObject()->localPosition().x, 1.5f, 0.05f);
  // Together with the 30 frames above this is 2.5 s since Restart, enough for one end. The run
  // that was cut short adds none.
  run.RunSeconds(2);
  EXPECT_EQ(ends, 1);
}

TEST_F(PathFollowerTest, AnEndThatRestartsTheSameFollowerRunsAgain) {
  PathFollower* f = Straight();
  // Added after the counting listener, and it restarts the follower while its end is still being
  // reported.
  f->onEnd.AddListener([f] { f->Restart(); });
  f->Restart();
  // The first run ends at 2 s, which leaves about 0.1 s of the second: x is near 0.3, well below
  // 1.
  run.RunSeconds(2.1);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(f->moving());
  EXPECT_LT(f->gameObject()->localPosition().x, 1);
  run.RunSeconds(2);
  EXPECT_EQ(ends, 2);
}

TEST_F(PathFollowerTest, TheWorldPointAheadIsWhereTheNextFrameTakesIt) {
  SceneObject* parent = engine.CreateObject("Paths");
  // Offset, turn and scale make local and world points differ: local (1, 0) becomes (2, 0) scaled,
  // (0, 2) turned and (2, 1) in the world. A prediction left in local space would fail.
  parent->SetLocalPosition({2, -1, 0});
  parent->SetLocalRotation(90);
  parent->SetLocalScale({2, 2, 1});
  PathFollower* f = Straight(parent);
  f->SetPoints({{0, 0}, {2, 1}, {4, -1}, {6, 0}});
  f->Restart();
  run.RunFrames(20);
  // Asked before the frame runs, then compared with where that frame really puts the object.
  const Vec3 ahead = f->WorldPointAhead(kFixedStep);
  run.RunFrames(1);
  const Vec3 now = f->gameObject()->position();
  EXPECT_NEAR(ahead.x, now.x, 1e-3f);
  EXPECT_NEAR(ahead.y, now.y, 1e-3f);
  f->Pause();
  const Vec3 still = f->WorldPointAhead(1);
  EXPECT_NEAR(still.x, now.x, 1e-4f);  // a paused rider is where it stands
}

TEST_F(PathFollowerTest, FacingTurnsInItsStepsAlongABend) {
  PathFollower* f = Straight();
  f->SetPoints({{0, 0}, {3, 0}, {3, 3}});
  f->angleStep = 5;
  f->Restart();
  std::vector<float> angles;
  // 100 frames at 3 units a second cover about 5 units: past the corner at 3, but short of the
  // end.
  for (int i = 0; i < 100; ++i) {
    run.RunFrames(1);
    const float a = f->gameObject()->localRotation();
    // The facing must be a whole multiple of the step: 35 / 5 = 7 passes, 37.5 / 5 = 7.5 does not.
    EXPECT_NEAR(a / 5, std::round(a / 5), 1e-4f) << a;
    // Keeps an angle only when it changes, so the size of the list counts turns and not frames.
    if (angles.empty() || angles.back() != a) angles.push_back(a);
  }
  EXPECT_GE(angles.size(), 10u);  // turned through the bend, step by step
  EXPECT_NEAR(angles.front(), 0, 1e-4f);
  EXPECT_GT(angles.back(), 60);  // heading up the second leg
}

TEST_F(PathFollowerTest, PathsWithoutLengthOrSpeedDoNotFail) {
  PathFollower* empty = Straight();
  empty->SetPoints({});
  empty->Restart();
  run.RunFrames(1);
  EXPECT_EQ(ends, 1);  // nothing to ride: the run is over at once

  PathFollower* stuck = Straight();
  // Without speed the run can't reach its end: it counts as moving, stays at the first point and
  // leaves the count at 1.
  stuck->speed = 0;
  stuck->Restart();
  run.RunSeconds(3);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(stuck->moving());
  EXPECT_NEAR(stuck->gameObject()->localPosition().x, 0, 1e-4f);

  PathFollower* idle = Straight();
  run.RunSeconds(3);  // never started
  EXPECT_FALSE(idle->running());
  EXPECT_EQ(ends, 1);
}

// Scene data: points named by marks, keyed curves, the end bound to an operation.
TEST_F(PathFollowerTest, SceneDataNamesMarksCurvesAndTheEnd) {
  // The marks lie under a parent at (1, 1), so the path runs in the world from (1, 1) to (5, 1).
  // The curveX keys rise from 0 to 4 in two seconds with slope 2 at both ends, which is a steady 2
  // units a second.
  const char* json = R"({"objects": [
    {"name": "Marks", "position": [1, 1], "children": [
      {"name": "A", "position": [0, 0]}, {"name": "B", "position": [2, 0]},
      {"name": "C", "position": [4, 0]}]},
    {"name": "Flag"},
    {"name": "Marked", "components": [{"type": "PathFollower", "fields": {
      "pointsParent": "Marks", "duration": 1, "playOnStart": true,
      "onEnd": {"target": "Flag", "op": "SetActive", "args": [false]}}}]},
    {"name": "Keyed", "components": [{"type": "PathFollower", "fields": {
      "curveX": [[0, 0, 2, 2], [2, 4, 2, 2]], "curveY": [[0, 0], [2, 0]],
      "angleOffset": -90, "loop": true, "playOnStart": true}}]}
  ]})";
  std::vector<std::string> errors;
  auto data = ParseScene(json, "paths.json", errors);
  ASSERT_TRUE(data) << (errors.empty() ? "" : errors[0]);
  Scene* scene = engine.CreateScene("paths.json");
  ASSERT_TRUE(BuildScene(*data, *scene, errors)) << (errors.empty() ? "" : errors[0]);
  engine.ActivateScene(scene);
  SceneObject* marked = scene->Find("Marked");
  SceneObject* keyed = scene->Find("Keyed");
  auto* k = keyed->GetComponent<PathFollower>();

  run.RunFrames(31);  // the first frame starts both
  // One frame to start and 30 to ride make half of the one-second run: 1 + 4 / 2 = 3. The keyed
  // run is at 0.5 * 2 = 1 by then.
  EXPECT_NEAR(marked->localPosition().x, 3, 0.1f);
  EXPECT_NEAR(marked->localPosition().y, 1, 1e-3f);
  EXPECT_NEAR(keyed->localPosition().x, 1, 0.05f);
  // The path heads along x, an angle of 0, so only the offset of -90 is left.
  EXPECT_NEAR(keyed->localRotation(), -90, 0.5f);
  EXPECT_FLOAT_EQ(k->Duration(), 2);
  // Frame 62 lies just past the end of the one-second run, whose bound operation has switched the
  // flag object off.
  run.RunFrames(31);
  EXPECT_FALSE(scene->Find("Flag")->activeSelf());
  run.RunFrames(60);  // the keyed run loops: back near its start after its two seconds
  EXPECT_TRUE(k->moving());
  EXPECT_LT(keyed->localPosition().x, 0.5f);
}

}  // namespace
}  // namespace pr
