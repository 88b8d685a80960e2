#pragma once
// 2D colliders for pointer hits: a box, a circle or a polygon in the object's local space,
// moved by `offset`. OverlapPoint tests a world point against the collider as the object's
// world transform places it (position, rotation and scale of the object and its parents).
// The physics (rigid_body.h) uses the same shapes; `isTrigger` and the filter only matter
// there: pointer presses hit triggers too.
#include <cstdint>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

// A world axis-aligned box; empty when min exceeds max.
struct Bounds2 {
  Vec2 min{1, 1}, max{-1, -1};
  bool Empty() const { return min.x > max.x || min.y > max.y; }
  Vec2 Centre() const { return (min + max) * 0.5f; }
  Vec2 Size() const { return Empty() ? Vec2{} : max - min; }
};

class Collider2D : public Component {
 public:
  Collider2D();
  ~Collider2D() override;

  Vec2 offset;
  bool isTrigger = false;
  // Physics filter: two colliders meet only when each one's category is in the other's mask.
  // Pointer-only colliders (buttons, tap targets) keep out with a mask of 0.
  uint32_t category = 1;
  uint32_t mask = 0xFFFFFFFFu;

  // The world axis-aligned box around the shape as the object's transform places it; an
  // empty box (min > max) for a shape that contains nothing.
  virtual Bounds2 WorldBounds() const = 0;

  // Whether the world point lies inside (the edge of a box or circle counts as inside). An
  // object squashed to zero size contains nothing.
  virtual bool OverlapPoint(Vec2 worldPoint) const = 0;

  // Every collider that exists, enabled or not, in creation order.
  static void CollectAll(std::vector<Collider2D*>& out);

 protected:
  // The world point in the collider's own space (offset removed); false when the object's
  // transform cannot be inverted.
  bool ToLocal(Vec2 worldPoint, Vec2* local) const;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  bool OverlapPoint(Vec2 worldPoint) const override;
  Bounds2 WorldBounds() const override;
};

// Stays round under scaling: the radius grows with the larger of the two scale factors.
class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  bool OverlapPoint(Vec2 worldPoint) const override;
  Bounds2 WorldBounds() const override;
};

// Any simple polygon, convex or not (even-odd rule); fewer than three points contain nothing.
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points;
  bool OverlapPoint(Vec2 worldPoint) const override;
  Bounds2 WorldBounds() const override;
};

}  // namespace pr
