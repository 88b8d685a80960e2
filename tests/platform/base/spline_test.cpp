#include "platform/base/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pr {
namespace {

constexpr float kPi = 3.14159265f;

void ExpectNear(Vec2 a, Vec2 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

std::vector<Vec2> Circle(int n, float r) {
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return pts;
}

TEST(SplineTest, StraightLineIsMeasuredAndWalkedEvenly) {
  // Uneven spacing of collinear points: the curve stays on the line and fractions are
  // fractions of the length, not of the control points.
  const Spline s({{0, 0}, {10, 0}, {70, 0}, {100, 0}});
  EXPECT_NEAR(s.Length(), 100, 0.05f);
  for (float f : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f}) {
    ExpectNear(s.PointAt(f), {100 * f, 0}, 0.15f);
    ExpectNear(s.TangentAt(f), {1, 0}, 1e-3f);
  }
  EXPECT_NEAR(s.FractionOfControlPoint(1), 0.1f, 2e-3f);
  EXPECT_NEAR(s.FractionOfControlPoint(2), 0.7f, 2e-3f);
  EXPECT_FLOAT_EQ(s.FractionOfControlPoint(3), 1.0f);
}

TEST(SplineTest, PassesThroughItsControlPointsAndClampsFractions) {
  const std::vector<Vec2> pts = {{0, 0}, {40, 30}, {80, -10}, {120, 50}, {100, 100}};
  const Spline s(pts);
  EXPECT_EQ(s.ControlPoints(), pts);
  for (int i = 0; i < static_cast<int>(pts.size()); ++i)
    ExpectNear(s.PointAt(s.FractionOfControlPoint(i)), pts[static_cast<size_t>(i)], 0.05f);
  ExpectNear(s.PointAt(-3), pts.front(), 1e-4f);
  ExpectNear(s.PointAt(7), pts.back(), 1e-4f);
  ExpectNear(s.PointAt(std::nanf("")), pts.front(), 1e-4f);
  // Longer than the polyline through the points, but not wildly (no loops or overshoot).
  float chords = 0;
  for (size_t i = 1; i < pts.size(); ++i) chords += (pts[i] - pts[i - 1]).Length();
  EXPECT_GE(s.Length(), chords);
  EXPECT_LE(s.Length(), chords * 1.15f);
}

TEST(SplineTest, ClosedCircleHasTheCircumferenceAndRadialTangents) {
  const Spline s(Circle(12, 50), true);
  EXPECT_TRUE(s.Closed());
  EXPECT_NEAR(s.Length(), 2 * kPi * 50, 2 * kPi * 50 * 0.005f);
  ExpectNear(s.PointAt(0), s.PointAt(1), 1e-3f);
  for (float f = 0; f <= 1.0f; f += 0.05f) {
    const Vec2 p = s.PointAt(f);
    EXPECT_NEAR(p.Length(), 50, 0.4f);
    const Vec2 t = s.TangentAt(f);
    EXPECT_NEAR(t.Length(), 1, 1e-4f);
    EXPECT_NEAR(t.x * p.x + t.y * p.y, 0, 0.6f);  // perpendicular to the radius
  }
  // A repeated first point at the end closes it the same way.
  std::vector<Vec2> again = Circle(12, 50);
  again.push_back(again.front());
  EXPECT_EQ(Spline(again, true).ControlPoints().size(), 12u);
}

TEST(SplineTest, DegenerateInputsAreSafe) {
  const Spline empty;
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.Length(), 0);
  ExpectNear(empty.PointAt(0.5f), {0, 0}, 0);
  ExpectNear(empty.TangentAt(0.5f), {1, 0}, 0);

  const Spline one({{3, 4}, {3, 4}, {3, 4}}, true);
  EXPECT_EQ(one.ControlPoints().size(), 1u);
  EXPECT_FALSE(one.Closed());
  EXPECT_EQ(one.Length(), 0);
  ExpectNear(one.PointAt(0.7f), {3, 4}, 0);
  float d = 0;
  EXPECT_EQ(one.NearestFraction({6, 8}, &d), 0);
  EXPECT_NEAR(d, 5, 1e-4f);

  // Repeated and non-finite points are dropped rather than poisoning the length.
  const Spline dup({{0, 0}, {0, 0}, {10, 0}, {NAN, 1}, {10, 0}, {20, 0}});
  EXPECT_EQ(dup.ControlPoints().size(), 3u);
  EXPECT_NEAR(dup.Length(), 20, 0.05f);
  ExpectNear(dup.TangentAt(0.5f), {1, 0}, 1e-3f);

  // A sharp reversal still has a unit tangent everywhere.
  const Spline back({{0, 0}, {50, 0}, {0, 0.01f}});
  for (float f = 0; f <= 1.0f; f += 0.01f) EXPECT_NEAR(back.TangentAt(f).Length(), 1, 1e-3f);
}

TEST(SplineTest, NearestFractionFindsThePointOnTheCurve) {
  const Spline s({{0, 0}, {100, 0}, {100, 100}});
  for (Vec2 p : std::vector<Vec2>{{0, 0}, {50, 10}, {100, 100}, {-40, 0}, {200, 200}, {60, 40}}) {
    float d = -1;
    const float f = s.NearestFraction(p, &d);
    EXPECT_GE(f, 0);
    EXPECT_LE(f, 1);
    // The reported distance is the distance to the curve's point at that fraction, and no
    // point of a fine walk along the curve is noticeably nearer.
    EXPECT_NEAR((s.PointAt(f) - p).Length(), d, 0.3f);
    float brute = 1e9f;
    for (int i = 0; i <= 2000; ++i) brute = std::min(brute, (s.PointAt(i / 2000.0f) - p).Length());
    EXPECT_NEAR(d, brute, 0.3f) << p.x << "," << p.y;
  }
  EXPECT_NEAR(s.NearestFraction({-40, 0}), 0, 1e-4f);
  EXPECT_NEAR(s.NearestFraction({100, 300}), 1, 1e-4f);
}

}  // namespace
}  // namespace pr
