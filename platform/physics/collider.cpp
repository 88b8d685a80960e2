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
  ids.erase(std::remove(ids.begin(), ids.end(), id()), ids.end());
}

void Collider2D::CollectAll(std::vector<Collider2D*>& out) {
  for (ComponentId id : Registry())
    if (Component* c = ComponentTable().Get(id)) out.push_back(static_cast<Collider2D*>(c));
}

bool Collider2D::ToLocal(Vec2 worldPoint, Vec2* local) const {
  const SceneObject* o = gameObject();
  if (!o) return false;
  const Affine2 m = o->LocalToWorld();
  if (std::fabs(m.Determinant()) < 1e-12f) return false;
  *local = m.Inverse().Apply(worldPoint) - offset;
  return true;
}

bool BoxCollider2D::OverlapPoint(Vec2 worldPoint) const {
  Vec2 p;
  if (!ToLocal(worldPoint, &p)) return false;
  return std::fabs(p.x) <= std::fabs(size.x) * 0.5f && std::fabs(p.y) <= std::fabs(size.y) * 0.5f;
}

bool CircleCollider2D::OverlapPoint(Vec2 worldPoint) const {
  const SceneObject* o = gameObject();
  if (!o) return false;
  const Affine2 m = o->LocalToWorld();
  const float scale = std::max(std::hypot(m.a, m.c), std::hypot(m.b, m.d));
  const float r = std::fabs(radius) * scale;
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
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const Vec2 a = points[i], b = points[j];
    if ((a.y > p.y) != (b.y > p.y)) {
      const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(Collider2D) {
  t.Field("offset", &Collider2D::offset);
  t.Field("isTrigger", &Collider2D::isTrigger);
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
