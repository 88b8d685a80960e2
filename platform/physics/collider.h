#pragma once
// 2D colliders for pointer hits: a box, a circle or a polygon in the object's local space,
// moved by `offset`. OverlapPoint tests a world point against the collider as the object's
// world transform places it (position, rotation and scale of the object and its parents).
// Physics may use the same shapes; `isTrigger` only matters there: pointer presses hit
// triggers too.
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

class Collider2D : public Component {
 public:
  Collider2D();
  ~Collider2D() override;

  Vec2 offset;
  bool isTrigger = false;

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
};

// Stays round under scaling: the radius grows with the larger of the two scale factors.
class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  bool OverlapPoint(Vec2 worldPoint) const override;
};

// Any simple polygon, convex or not (even-odd rule); fewer than three points contain nothing.
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points;
  bool OverlapPoint(Vec2 worldPoint) const override;
};

}  // namespace pr
