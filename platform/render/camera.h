#pragma once
// An orthographic camera: it shows `orthographicSize` world units above and below its
// object's position, and as wide as the screen's aspect allows.
//
// Screen points are drawable pixels with (0,0) at the bottom-left corner and y up; viewport
// points are the same as fractions 0..1. The z of a screen or viewport point is the distance
// from the camera's plane (world z minus camera z), so conversions round-trip. The camera
// object's rotation and scale do not affect the view.
#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

struct WorldRect {
  Vec2 min;
  Vec2 max;
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
};

class Camera : public Component {
 public:
  Camera();
  ~Camera() override;
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  float orthographicSize = 5;
  Color backgroundColor{0.55f, 0.8f, 0.95f, 1};

  // The main camera: the first enabled camera on an active object of the active scene,
  // else of any loaded scene; nullptr when there is none.
  static Camera* Main();

  // Screen width over height (Screen's current size).
  float aspect() const;
  // Screen pixels per world unit.
  float pixelsPerUnit() const;
  // The world area in view: height 2 * orthographicSize, width height * aspect.
  Vec2 viewSize() const;
  WorldRect visibleRect() const;
  Vec2 viewCenter() const;

  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
};

}  // namespace pr
