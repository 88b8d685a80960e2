/*
 * Keeps a list of the ids of existing colliders and answers, for each shape, whether a world point
 * is inside and which world box surrounds it. Box and polygon carry the point back into local
 * space with ToLocal, while the circle is tested in world space because it stays round under
 * uneven scaling. Bounds go the other way and send local corners through the object's transform.
 * Transforms are read afresh on each call, so nothing has to be refreshed when an object moves.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

namespace pr {

namespace {
// Ids of live colliders; entries go when the collider is freed, so every id here resolves
// unless the collider has been marked destroyed.
std::vector<ComponentId>& Registry() {
  static std::vector<ComponentId> ids;
  return ids;
}
}  // namespace

Collider2D::Collider2D() { Registry().push_back(id()); }

Collider2D::~Collider2D() {
  auto& ids = Registry();
  // std::remove keeps the order of the remaining ids, which is what makes CollectAll return
  // creation order.
  ids.erase(std::remove(ids.begin(), ids.end(), id()), ids.end());
}

void Collider2D::CollectAll(std::vector<Collider2D*>& out) {
  // Results are appended, so `out` keeps what it held. The cast needs no check because only the
  // Collider2D constructor adds ids to this list.
  for (ComponentId id : Registry())
    if (Component* c = ComponentTable().Get(id)) out.push_back(static_cast<Collider2D*>(c));
}

bool Collider2D::ToLocal(Vec2 worldPoint, Vec2* local) const {
  const SceneObject* o = gameObject();
  if (!o) return false;
  const Affine2 m = o->LocalToWorld();
  // The determinant is the factor by which the transform scales areas; a scale of zero on one axis
  // makes it 0 and leaves no inverse. `*local` is untouched in that case.
  if (std::fabs(m.Determinant()) < 1e-12f) return false;
  *local = m.Inverse().Apply(worldPoint) - offset;
  return true;
}

bool BoxCollider2D::OverlapPoint(Vec2 worldPoint) const {
  Vec2 p;
  if (!ToLocal(worldPoint, &p)) return false;
  // A negative size acts like a positive one. With size {2, 1} the limits are 1 and 0.5, so the
  // local point (1, 0.2) is on the edge and counts as inside.
  return std::fabs(p.x) <= std::fabs(size.x) * 0.5f && std::fabs(p.y) <= std::fabs(size.y) * 0.5f;
}

bool CircleCollider2D::OverlapPoint(Vec2 worldPoint) const {
  const SceneObject* o = gameObject();
  if (!o) return false;
  const Affine2 m = o->LocalToWorld();
  // The larger axis scale wins: radius 0.5 under scale (2, 3) gives a world radius of 1.5.
  const float scale = std::max(std::hypot(m.a, m.c), std::hypot(m.b, m.d));
  const float r = std::fabs(radius) * scale;
  // Written as a negated comparison so that a NaN radius is rejected along with zero.
  if (!(r > 0)) return false;
  const Vec2 d = worldPoint - m.Apply(offset);
  return d.x * d.x + d.y * d.y <= r * r;
}

bool PolygonCollider2D::OverlapPoint(Vec2 worldPoint) const {
  if (points.size() < 3) return false;
  Vec2 p;
  if (!ToLocal(worldPoint, &p)) return false;
  // Even-odd crossing test with a ray towards +x.
  bool inside = false;
  // `j` trails `i` and starts at the last point, so the closing edge is tested too.
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const Vec2 a = points[i], b = points[j];
    // One end must be strictly above the point and the other not. Horizontal edges therefore never
    // get in, which keeps the division below from dividing by zero, and a corner shared by two
    // edges is not counted twice.
    if ((a.y > p.y) != (b.y > p.y)) {
      const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      // For the unit square and the point (0.5, 0.5), the right edge crosses at x = 1 and flips
      // `inside`, the left edge at x = 0 does not, so the result is true.
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

namespace {
Bounds2 BoundsOf(const Affine2& m, const Vec2* pts, size_t n) {
  Bounds2 b;
  if (n == 0 || std::fabs(m.Determinant()) < 1e-12f) return b;
  // Starts from a real point because the default box, with min 1 and max -1, would distort the
  // minimum and maximum.
  b.min = b.max = m.Apply(pts[0]);
  for (size_t i = 1; i < n; ++i) {
    const Vec2 p = m.Apply(pts[i]);
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
  }
  return b;
}
}  // namespace

Bounds2 BoxCollider2D::WorldBounds() const {
  const SceneObject* o = gameObject();
  if (!o) return {};
  const Vec2 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
  const Vec2 c[4] = {offset + Vec2{-h.x, -h.y}, offset + Vec2{h.x, -h.y},
                     offset + Vec2{h.x, h.y}, offset + Vec2{-h.x, h.y}};
  return BoundsOf(o->LocalToWorld(), c, 4);
}

Bounds2 CircleCollider2D::WorldBounds() const {
  const SceneObject* o = gameObject();
  if (!o) return {};
  const Affine2 m = o->LocalToWorld();
  // Must stay the same radius rule as in OverlapPoint, or the box would no longer fit the circle.
  const float r = std::fabs(radius) * std::max(std::hypot(m.a, m.c), std::hypot(m.b, m.d));
  if (!(r > 0)) return {};
  const Vec2 c = m.Apply(offset);
  Bounds2 b;
  b.min = {c.x - r, c.y - r};
  b.max = {c.x + r, c.y + r};
  return b;
}

Bounds2 PolygonCollider2D::WorldBounds() const {
  const SceneObject* o = gameObject();
  if (!o || points.size() < 3) return {};
  // The offset is applied to a copy; `points` holds the values that scene data fills.
  std::vector<Vec2> moved(points);
  for (Vec2& p : moved) p += offset;
  return BoundsOf(o->LocalToWorld(), moved.data(), moved.size());
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(Collider2D) {
  t.Field("offset", &Collider2D::offset);
  t.Field("isTrigger", &Collider2D::isTrigger);
  t.Field("category", &Collider2D::category);
  t.Field("mask", &Collider2D::mask);
}
PR_REGISTER_COMPONENT(BoxCollider2D) {
  t.Base<Collider2D>();
  t.Field("size", &BoxCollider2D::size);
}
PR_REGISTER_COMPONENT(CircleCollider2D) {
  t.Base<Collider2D>();
  t.Field("radius", &CircleCollider2D::radius);
}
PR_REGISTER_COMPONENT(PolygonCollider2D) {
  t.Base<Collider2D>();
  t.Field("points", &PolygonCollider2D::points);
}

}  // namespace pr
