#pragma once
// A smooth curve through control points (centripetal Catmull-Rom), measured by arc length.
// Pure math: the curve is sampled once on construction into a table of arc lengths, so a
// point at a fraction of the length is a binary search and one segment evaluation.
#include <vector>

#include "platform/base/math.h"

namespace pr {

class Spline {
 public:
  Spline() = default;
  // Consecutive duplicate points are dropped (they give the curve no direction). A closed
  // spline joins the last point back to the first.
  explicit Spline(std::vector<Vec2> controlPoints, bool closed = false);

  float Length() const { return length_; }
  Vec2 PointAt(float fraction) const;    // fraction of the length, clamped to 0..1
  Vec2 TangentAt(float fraction) const;  // unit tangent there ((1, 0) on an empty spline)
  const std::vector<Vec2>& ControlPoints() const { return points_; }
  bool Closed() const { return closed_; }
  bool Empty() const { return points_.empty(); }

  // The fraction of the length at the curve's point nearest to p (within the sampled table;
  // good to about a hundredth of a segment). Optional out: the distance to that point.
  float NearestFraction(Vec2 p, float* distance = nullptr) const;
  // The fraction at which control point i lies (0 for the first, 1 for the last).
  float FractionOfControlPoint(int i) const;

 private:
  struct Sample {
    float s;   // arc length from the start
    int seg;   // segment index
    float t;   // segment parameter 0..1
    Vec2 pos;  // the curve's point there
  };
  int SegmentCount() const;
  Vec2 Eval(int seg, float t) const;
  Vec2 Deriv(int seg, float t) const;
  void Locate(float fraction, int* seg, float* t) const;
  void ControlsOf(int seg, Vec2 p[4]) const;

  std::vector<Vec2> points_;
  bool closed_ = false;
  float length_ = 0;
  std::vector<Sample> samples_;
  std::vector<float> controlS_;  // arc length at each control point
};

}  // namespace pr
