/*
 * Plays a timed run along a spline or a pair of keyed curves and writes the result to the object's
 * local position and rotation. Restart zeroes the clock, Step advances it, and both go through
 * Apply, which asks PointAtTime and AngleAtTime for the pose at the current time. These take their
 * timing from Duration, so the spline's length and the speed decide the pace. The spline is built
 * on first use and kept until SetPoints drops it.
 */
#include "platform/timing/path_follower.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/core/engine.h"
#include "platform/data/asset_fields.h"
#include "platform/data/register.h"

namespace pr {

namespace {

// Half the step of the numeric slope of the keyed curves, in seconds.
constexpr float kSlopeStep = 1.0f / 240.0f;

float AngleOf(Vec2 d) { return std::atan2(d.y, d.x) * kRad2Deg; }

float LastKeyTime(const AnimationCurve& c) { return c.empty() ? 0 : c.keys().back().time; }

}  // namespace

void PathFollower::Start() {
  if (playOnStart) Restart();
}

void PathFollower::Update() { Step(engine().time().deltaTime); }

// Points win over a points parent, and both win over the curves; one non-empty curve is enough.
bool PathFollower::UsesCurves() const {
  return points.empty() && !pointsParent && (!curveX.empty() || !curveY.empty());
}

void PathFollower::Build() const {
  // The spline is cached, so writing to `points` or `closed` directly after the first build does
  // not change the path, nor does moving the marks.
  if (built_) return;
  built_ = true;
  std::vector<Vec2> ps = points;
  if (ps.empty())
    if (const SceneObject* from = pointsParent.get()) {
      // The points are in this object's parent's space, wherever the marks sit.
      const SceneObject* parent = gameObject() ? gameObject()->parent() : nullptr;
      for (const auto& child : from->children()) {
        const Vec3 w = child->position();
        ps.push_back(parent ? parent->InverseTransformPoint({w.x, w.y}) : Vec2{w.x, w.y});
      }
    }
  spline_ = Spline(std::move(ps), closed);
}

const Spline& PathFollower::spline() const {
  Build();
  return spline_;
}

void PathFollower::SetPoints(std::vector<Vec2> newPoints, bool isClosed) {
  points = std::move(newPoints);
  closed = isClosed;
  // Otherwise an empty `newPoints` would make Build fall back to the children of the old parent.
  pointsParent = nullptr;
  built_ = false;
}

// The curves' own length comes first, then a set duration, then length over speed: 12 units at
// speed 3 last 4 seconds.
float PathFollower::Duration() const {
  if (UsesCurves()) return std::max(LastKeyTime(curveX), LastKeyTime(curveY));
  if (duration > 0) return duration;
  const float length = spline().Length();
  if (!(length > 0)) return 0;
  // A follower without speed never gets anywhere.
  return speed > 0 ? length / speed : std::numeric_limits<float>::infinity();
}

Vec2 PathFollower::PointAtTime(float t) const {
  if (UsesCurves()) return {curveX.Evaluate(t), curveY.Evaluate(t)};
  const Spline& s = spline();
  if (s.Empty()) {
    const Vec3 p = gameObject() ? gameObject()->localPosition() : Vec3{};
    return {p.x, p.y};
  }
  const float d = Duration();
  // An endless run stays at the start (0) and a run of zero length is at its end (1), which avoids
  // dividing by either.
  const float fraction = d > 0 && std::isfinite(d) ? t / d : (d > 0 ? 0.0f : 1.0f);
  return s.PointAt(std::clamp(fraction, 0.0f, 1.0f));
}

float PathFollower::AngleAtTime(float t) const {
  if (UsesCurves()) {
    const Vec2 d = PointAtTime(t + kSlopeStep) - PointAtTime(t - kSlopeStep);
    if (d.Length() > 1e-6f) return AngleOf(d);
    // The point stands still here, so the present rotation is kept; the offset is taken off
    // because Apply adds it again.
    return gameObject() ? gameObject()->localRotation() - angleOffset : 0;
  }
  const float d = Duration();
  const float fraction = d > 0 && std::isfinite(d) ? t / d : (d > 0 ? 0.0f : 1.0f);
  return AngleOf(spline().TangentAt(std::clamp(fraction, 0.0f, 1.0f)));
}

Vec3 PathFollower::WorldPointAhead(float seconds) const {
  const SceneObject* o = gameObject();
  if (!o) return {};
  if (!moving()) return o->position();
  float t = time_ + seconds;
  const float d = Duration();
  // A looping run wraps as Step does: 3.5 s into a 4 s run, one second ahead is 0.5 s.
  if (loop && d > 0 && std::isfinite(d)) t = std::fmod(t, d);
  const Vec2 p = PointAtTime(std::min(t, d));
  const Vec3 local = o->localPosition();
  const SceneObject* parent = o->parent();
  const Vec2 w = parent ? parent->TransformPoint(p) : p;
  return {w.x, w.y, local.z};
}

void PathFollower::Restart() {
  running_ = true;
  paused_ = false;
  time_ = 0;
  Apply();
}

void PathFollower::Pause() {
  // Without a run there is nothing to pause, and the flag stays clear.
  if (running_) paused_ = true;
}

void PathFollower::Resume() { paused_ = false; }

void PathFollower::Apply() {
  SceneObject* o = gameObject();
  if (!o) return;
  const Vec2 p = PointAtTime(time_);
  const Vec3 old = o->localPosition();
  o->SetLocalPosition({p.x, p.y, old.z});
  if (!orient) return;
  float angle = AngleAtTime(time_) + angleOffset;
  // Rounds to the nearest multiple: with a step of 15, 37 degrees becomes 30 and 38 becomes 45.
  if (angleStep > 0) angle = std::round(angle / angleStep) * angleStep;
  o->SetLocalRotation(angle);
}

void PathFollower::Step(float dt) {
  // The negated test turns away NaN as well as zero and negative steps.
  if (!moving() || !(dt > 0)) return;
  const float d = Duration();
  time_ += dt;
  if (time_ < d) {
    Apply();
    return;
  }
  if (loop && d > 0) {
    // The overshoot carries into the next lap, so 4.1 s of a 4 s run goes on at 0.1 s. A zero
    // duration ends the run instead, even with `loop`.
    time_ = std::fmod(time_, d);
    Apply();
    return;
  }
  time_ = d;
  Apply();
  // Cleared before the event, so that a Restart made by its handler is not undone.
  running_ = false;
  // Last: the end may start this follower (or another) again, or take the object away.
  onEnd.Invoke();
}

PR_REGISTER_COMPONENT(PathFollower) {
  t.Field("points", &PathFollower::points);
  t.Field("pointsParent", &PathFollower::pointsParent);
  t.Field("closed", &PathFollower::closed);
  t.Field("speed", &PathFollower::speed);
  t.Field("duration", &PathFollower::duration);
  t.Field("curveX", &PathFollower::curveX);
  t.Field("curveY", &PathFollower::curveY);
  t.Field("orient", &PathFollower::orient);
  t.Field("angleOffset", &PathFollower::angleOffset);
  t.Field("angleStep", &PathFollower::angleStep);
  t.Field("playOnStart", &PathFollower::playOnStart);
  t.Field("loop", &PathFollower::loop);
  t.Field("onEnd", &PathFollower::onEnd);
  t.Op("Restart", &PathFollower::Restart);
  t.Op("Pause", &PathFollower::Pause);
  t.Op("Resume", &PathFollower::Resume);
}

}  // namespace pr
