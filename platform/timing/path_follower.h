#pragma once
// Moves its object along a path in its parent's space, one run from the start to the end:
//
// - through `points` (a smooth Spline; or through the children of `pointsParent`, taken in
//   sibling order) at `speed` units per second, or in `duration` seconds when that is set;
// - or, with no points, along keyed curves of x and y over seconds (`curveX`, `curveY`); the
//   run lasts until the later curve's last key.
//
// With `orient` the object turns to face along the path (its local +x forward, plus
// `angleOffset`), in steps of `angleStep` degrees when that is set: a turned sprite is drawn
// from a raster made for its angle, so fewer angles mean fewer rasters to make. At the end `onEnd` runs once; with `loop` the run starts over instead.
// A run pauses and resumes where it was; Restart begins again from the start, a paused run
// included. Time is the scaled frame time, stepped in the per-frame stage.
//
//   { "type": "PathFollower", "fields": { "points": [[-9, 0], [0, 2], [9, 0]], "speed": 3,
//       "onEnd": { "target": "Game", "op": "OnBugSaved" } } }
#include <vector>

#include "platform/base/math.h"
#include "platform/base/spline.h"
#include "platform/core/object.h"
#include "platform/data/scene_data.h"
#include "platform/timing/curve.h"

namespace pr {

class PathFollower : public Component {
 public:
  std::vector<Vec2> points;
  ObjectRef pointsParent;
  bool closed = false;
  float speed = 2;
  float duration = 0;
  AnimationCurve curveX;
  AnimationCurve curveY;
  bool orient = true;
  float angleOffset = 0;
  float angleStep = 0;
  bool playOnStart = false;
  bool loop = false;
  Action onEnd;

  void Start() override;
  void Update() override;

  // Begins a run from the start, playing, whatever the follower was doing.
  void Restart();
  void Pause();
  // Goes on from where a paused run stopped; nothing when no run is under way.
  void Resume();
  // A run is under way (paused or not).
  bool running() const { return running_; }
  bool paused() const { return paused_; }
  bool moving() const { return running_ && !paused_; }

  // Seconds into the current run, and the length of a run in seconds.
  float time() const { return time_; }
  float Duration() const;
  // The point and facing (degrees) at `t` seconds into a run, in the parent's space.
  Vec2 PointAtTime(float t) const;
  float AngleAtTime(float t) const;
  // Where the object will be in the world `seconds` from now if it keeps going as it is (a
  // still follower stays where it is).
  Vec3 WorldPointAhead(float seconds) const;

  // Replaces the path's points (and drops `pointsParent`).
  void SetPoints(std::vector<Vec2> newPoints, bool isClosed = false);
  const Spline& spline() const;

  // Advances the run by `dt` seconds now (Update does this with the frame time).
  void Step(float dt);

 private:
  bool UsesCurves() const;
  void Apply();
  void Build() const;

  mutable Spline spline_;
  mutable bool built_ = false;
  bool running_ = false;
  bool paused_ = false;
  float time_ = 0;
};

}  // namespace pr
