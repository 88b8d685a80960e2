#include "platform/base/spline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pr {
namespace {

// Samples per segment for the arc-length table: enough that the chord sum is within a
// fraction of a percent of the true length for the gentle curves of children's drawings.
constexpr int kSamplesPerSegment = 16;

float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// Centripetal knot spacing: the square root of the chord length.
float Knot(Vec2 a, Vec2 b) { return std::max(std::sqrt((b - a).Length()), 1e-4f); }

}  // namespace

Spline::Spline(std::vector<Vec2> controlPoints, bool closed) : closed_(closed) {
  points_.reserve(controlPoints.size());
  for (const Vec2& p : controlPoints) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (!points_.empty() && points_.back() == p) continue;
    points_.push_back(p);
  }
  if (closed_ && points_.size() > 1 && points_.back() == points_.front()) points_.pop_back();
  if (points_.size() < 2) closed_ = false;

  const int segs = SegmentCount();
  controlS_.assign(points_.size() + (closed_ ? 1 : 0), 0.0f);
  if (segs == 0) return;
  samples_.reserve(static_cast<size_t>(segs) * kSamplesPerSegment + 1);
  samples_.push_back({0.0f, 0, 0.0f, points_[0]});
  float s = 0;
  Vec2 prev = points_[0];
  for (int seg = 0; seg < segs; ++seg) {
    for (int k = 1; k <= kSamplesPerSegment; ++k) {
      const float t = static_cast<float>(k) / kSamplesPerSegment;
      const Vec2 p = Eval(seg, t);
      s += (p - prev).Length();
      prev = p;
      samples_.push_back({s, seg, t, p});
    }
    controlS_[static_cast<size_t>(seg) + 1] = s;
  }
  length_ = s;
}

int Spline::SegmentCount() const {
  const int n = static_cast<int>(points_.size());
  if (n < 2) return 0;
  return closed_ ? n : n - 1;
}

// The four points around segment seg (from point seg to point seg+1). An open spline's
// ends get a mirrored phantom point so the curve starts and ends heading at its neighbour.
void Spline::ControlsOf(int seg, Vec2 p[4]) const {
  const int n = static_cast<int>(points_.size());
  auto at = [&](int i) -> Vec2 {
    if (closed_) return points_[static_cast<size_t>(((i % n) + n) % n)];
    if (i < 0) return points_[0] * 2.0f - points_[1];
    if (i >= n) return points_[static_cast<size_t>(n - 1)] * 2.0f - points_[static_cast<size_t>(n - 2)];
    return points_[static_cast<size_t>(i)];
  };
  for (int k = 0; k < 4; ++k) p[k] = at(seg - 1 + k);
}

// The segment as a cubic Hermite curve: centripetal Catmull-Rom tangents scaled to the
// segment's unit parameter.
Vec2 Spline::Eval(int seg, float t) const {
  Vec2 p[4];
  ControlsOf(seg, p);
  const float d0 = Knot(p[0], p[1]), d1 = Knot(p[1], p[2]), d2 = Knot(p[2], p[3]);
  const Vec2 m1 = ((p[1] - p[0]) / d0 - (p[2] - p[0]) / (d0 + d1) + (p[2] - p[1]) / d1) * d1;
  const Vec2 m2 = ((p[2] - p[1]) / d1 - (p[3] - p[1]) / (d1 + d2) + (p[3] - p[2]) / d2) * d1;
  const float t2 = t * t, t3 = t2 * t;
  return p[1] * (2 * t3 - 3 * t2 + 1) + m1 * (t3 - 2 * t2 + t) + p[2] * (-2 * t3 + 3 * t2) +
         m2 * (t3 - t2);
}

Vec2 Spline::Deriv(int seg, float t) const {
  Vec2 p[4];
  ControlsOf(seg, p);
  const float d0 = Knot(p[0], p[1]), d1 = Knot(p[1], p[2]), d2 = Knot(p[2], p[3]);
  const Vec2 m1 = ((p[1] - p[0]) / d0 - (p[2] - p[0]) / (d0 + d1) + (p[2] - p[1]) / d1) * d1;
  const Vec2 m2 = ((p[2] - p[1]) / d1 - (p[3] - p[1]) / (d1 + d2) + (p[3] - p[2]) / d2) * d1;
  const float t2 = t * t;
  return p[1] * (6 * t2 - 6 * t) + m1 * (3 * t2 - 4 * t + 1) + p[2] * (-6 * t2 + 6 * t) +
         m2 * (3 * t2 - 2 * t);
}

void Spline::Locate(float fraction, int* seg, float* t) const {
  if (!(fraction > 0)) fraction = 0;  // NaN goes to the start
  if (fraction > 1) fraction = 1;
  const float s = fraction * length_;
  auto it = std::lower_bound(samples_.begin(), samples_.end(), s,
                             [](const Sample& a, float v) { return a.s < v; });
  if (it == samples_.begin()) {
    *seg = 0;
    *t = 0;
    return;
  }
  if (it == samples_.end()) {
    *seg = samples_.back().seg;
    *t = 1;
    return;
  }
  const Sample& b = *it;
  const Sample& a = *(it - 1);
  const float span = b.s - a.s;
  const float u = span > 0 ? (s - a.s) / span : 0;
  // The sample before a segment's first one ends the previous segment at t = 1.
  const float ta = a.seg == b.seg ? a.t : 0.0f;
  *seg = b.seg;
  *t = ta + (b.t - ta) * u;
}

Vec2 Spline::PointAt(float fraction) const {
  if (points_.empty()) return {};
  if (samples_.empty()) return points_[0];
  int seg;
  float t;
  Locate(fraction, &seg, &t);
  return Eval(seg, t);
}

Vec2 Spline::TangentAt(float fraction) const {
  if (samples_.empty()) return {1, 0};
  int seg;
  float t;
  Locate(fraction, &seg, &t);
  Vec2 d = Deriv(seg, t);
  float len = d.Length();
  if (len < 1e-6f) {
    // A cusp: the chord over a short stretch around the point gives the direction.
    d = Eval(seg, std::min(1.0f, t + 0.01f)) - Eval(seg, std::max(0.0f, t - 0.01f));
    len = d.Length();
    if (len < 1e-9f) return {1, 0};
  }
  return d / len;
}

float Spline::NearestFraction(Vec2 p, float* distance) const {
  if (samples_.empty() || length_ <= 0) {
    if (distance) *distance = points_.empty() ? std::numeric_limits<float>::infinity()
                                              : (p - points_[0]).Length();
    return 0;
  }
  float best = std::numeric_limits<float>::infinity(), bestS = 0;
  Vec2 a = samples_[0].pos;
  for (size_t i = 1; i < samples_.size(); ++i) {
    const Sample& sb = samples_[i];
    const Vec2 b = sb.pos;
    const Vec2 ab = b - a;
    const float ll = Dot(ab, ab);
    const float u = ll > 0 ? std::clamp(Dot(p - a, ab) / ll, 0.0f, 1.0f) : 0.0f;
    const float d = (p - (a + ab * u)).Length();
    if (d < best) {
      best = d;
      bestS = samples_[i - 1].s + (sb.s - samples_[i - 1].s) * u;
    }
    a = b;
  }
  if (distance) *distance = best;
  return std::clamp(bestS / length_, 0.0f, 1.0f);
}

float Spline::FractionOfControlPoint(int i) const {
  if (length_ <= 0 || controlS_.empty()) return 0;
  i = std::clamp(i, 0, static_cast<int>(controlS_.size()) - 1);
  return controlS_[static_cast<size_t>(i)] / length_;
}

}  // namespace pr
