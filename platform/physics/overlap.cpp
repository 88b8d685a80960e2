/*
 * Decides whether colliders overlap by turning each into a world-space circle or convex hull and
 * choosing a test for the pair. Two circles compare their distance with their radii, a circle and
 * a polygon look at the centre and the edges, and two polygons search for an axis that separates
 * them. OverlapAmong filters its candidates and runs this pair test on those left. Shapes are
 * rebuilt from the current transforms for every pair, so no state is kept between calls.
 */
#include "platform/physics/overlap.h"

#include <algorithm>
#include <cmath>

namespace pr {

namespace {

// A collider in world space: a circle, or a convex polygon (counter-clockwise or not).
struct WorldShape {
  bool circle = false;
  Vec2 centre;
  float radius = 0;
  std::vector<Vec2> points;
  // Starts true, so a collider without an object is reported as touching nothing.
  bool empty = true;
};

// Positive when o, a, b turn left, negative when they turn right, 0 on one line: (0,0), (1,0),
// (0,1) gives 1.
float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Andrew's monotone chain; degenerate input gives fewer than three points.
std::vector<Vec2> Hull(std::vector<Vec2> p) {
  std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (p.size() < 3) return p;
  std::vector<Vec2> h(2 * p.size());
  size_t k = 0;
  // First pass: the lower chain from left to right. A point that would make a right turn or lie on
  // a straight line is popped.
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // Second pass: the upper chain back to the start. `t` keeps the pops from eating into the
  // finished lower chain.
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // The chain closes on its starting point, so the last entry is a duplicate. A square ends with k
  // = 5 and keeps 4 points.
  h.resize(k - 1);
  return h;
}

WorldShape ShapeOf(const Collider2D& c) {
  WorldShape s;
  const SceneObject* o = c.gameObject();
  if (!o) return s;
  const Affine2 m = o->LocalToWorld();
  if (const auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) {
    // The same scale rule as CircleCollider2D::OverlapPoint, so pointer hits and overlaps agree on
    // the circle's size.
    const float scale = std::max(std::hypot(m.a, m.c), std::hypot(m.b, m.d));
    s.circle = true;
    s.centre = m.Apply(c.offset);
    s.radius = std::fabs(circle->radius) * scale;
    s.empty = !(s.radius > 0);
    return s;
  }
  std::vector<Vec2> local;
  if (const auto* box = dynamic_cast<const BoxCollider2D*>(&c)) {
    const Vec2 h{std::fabs(box->size.x) * 0.5f, std::fabs(box->size.y) * 0.5f};
    local = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
  } else if (const auto* poly = dynamic_cast<const PolygonCollider2D*>(&c)) {
    local = poly->points;
  }
  for (Vec2& p : local) p = m.Apply(p + c.offset);
  s.points = Hull(std::move(local));
  // Zero area (a zero scale, a flat box) holds nothing.
  float area = 0;
  // Sums twice the signed area, so a unit square gives 2. With no points the loop does not run,
  // although `j` has wrapped around.
  for (size_t i = 0, j = s.points.size() - 1; i < s.points.size(); j = i++)
    area += s.points[j].x * s.points[i].y - s.points[i].x * s.points[j].y;
  s.empty = s.points.size() < 3 || !(std::fabs(area) > 1e-12f);
  return s;
}

// The projection of a polygon onto an axis.
void Project(const std::vector<Vec2>& pts, Vec2 axis, float* lo, float* hi) {
  *lo = *hi = pts[0].x * axis.x + pts[0].y * axis.y;
  for (const Vec2& p : pts) {
    const float d = p.x * axis.x + p.y * axis.y;
    *lo = std::min(*lo, d);
    *hi = std::max(*hi, d);
  }
}

// Tests only the edge normals of `edgesOf`. One gap proves the polygons apart, but finding none
// proves an overlap only after the edges of both polygons have been tried.
bool Separated(const std::vector<Vec2>& a, const std::vector<Vec2>& b, const std::vector<Vec2>& edgesOf) {
  for (size_t i = 0, j = edgesOf.size() - 1; i < edgesOf.size(); j = i++) {
    const Vec2 e = edgesOf[i] - edgesOf[j];
    // The axis is not normalised; both projections are stretched by the same length, so their
    // order is unaffected.
    const Vec2 axis{-e.y, e.x};
    float alo, ahi, blo, bhi;
    Project(a, axis, &alo, &ahi);
    Project(b, axis, &blo, &bhi);
    // Strict comparisons, so polygons that just touch are not separated.
    if (ahi < blo || bhi < alo) return true;
  }
  return false;
}

float DistanceSqToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a, ap = p - a;
  const float len = ab.x * ab.x + ab.y * ab.y;
  // Clamping keeps the nearest point on the segment, and a zero-length segment falls back to `a`.
  // For a = (0,0), b = (4,0), p = (6,3), t is 24/16, clamped to 1, and the result is 4 + 9 = 13.
  const float t = len > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len, 0.0f, 1.0f) : 0.0f;
  const Vec2 q{a.x + ab.x * t - p.x, a.y + ab.y * t - p.y};
  return q.x * q.x + q.y * q.y;
}

// The point is inside unless it lies left of one edge and right of another, so either winding
// works and points on an edge count as inside.
bool InsideConvex(Vec2 p, const std::vector<Vec2>& poly) {
  bool pos = false, neg = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const float c = Cross(poly[j], poly[i], p);
    pos |= c > 0;
    neg |= c < 0;
  }
  return !(pos && neg);
}

bool CirclePolygon(const WorldShape& c, const WorldShape& p) {
  // Needed for a circle lying wholly within a large polygon, where each edge is further away than
  // the radius.
  if (InsideConvex(c.centre, p.points)) return true;
  for (size_t i = 0, j = p.points.size() - 1; i < p.points.size(); j = i++)
    if (DistanceSqToSegment(c.centre, p.points[j], p.points[i]) <= c.radius * c.radius) return true;
  return false;
}

}  // namespace

bool CollidersOverlap(const Collider2D& a, const Collider2D& b) {
  const WorldShape sa = ShapeOf(a), sb = ShapeOf(b);
  if (sa.empty || sb.empty) return false;
  if (sa.circle && sb.circle) {
    const Vec2 d = sa.centre - sb.centre;
    const float r = sa.radius + sb.radius;
    return d.x * d.x + d.y * d.y <= r * r;
  }
  if (sa.circle) return CirclePolygon(sa, sb);
  if (sb.circle) return CirclePolygon(sb, sa);
  // Both edge sets are needed, since the only separating axis may belong to either polygon.
  return !Separated(sa.points, sb.points, sa.points) && !Separated(sa.points, sb.points, sb.points);
}

std::vector<Collider2D*> OverlapAmong(const Collider2D& mover,
                                      const std::vector<Collider2D*>& candidates) {
  std::vector<Collider2D*> out;
  for (Collider2D* c : candidates) {
    if (!c || c == &mover || c->destroyed() || !c->isActiveAndEnabled()) continue;
    // Only accepted colliders are in `out`, so a repeated candidate that does not overlap is
    // simply tested again.
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    if (CollidersOverlap(mover, *c)) out.push_back(c);
  }
  return out;
}

}  // namespace pr
