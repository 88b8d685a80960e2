#pragma once
// The placement of an interface element on its canvas: anchors (fractions of the parent
// rectangle), pivot (fraction of its own), anchored position and size in canvas units.
//
// The rectangle model. The anchors mark two points of the parent's rectangle. The element's
// size is the anchors' span plus sizeDelta (with equal anchors sizeDelta is the size).
// anchoredPosition is the pivot's offset from the anchor reference point: the point of the
// anchors' rectangle at the pivot's fractions. An element's local space has its origin at its
// pivot and counts canvas units; the object's own rotation and scale turn and grow it about the
// pivot.
//
// The object's localPosition follows the anchors: SyncTransform writes it. A move made through
// the object's transform since the last sync (SetPosition, a position tween, a drag that sets
// the position) is adopted into anchoredPosition first, so both ways of moving an element work.
// Canvases sync their trees before ray casts and before drawing; the corner, screen-rect and
// point queries below sync the element's chain themselves.
#include <string>

#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

class Camera;
class Canvas;

// An axis-aligned rectangle: x, y is the bottom-left corner (y up).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 size() const { return {width, height}; }
  bool Contains(Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  bool operator==(const Rect&) const = default;
  static Rect MinMax(Vec2 min, Vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
  // The overlap of two rectangles (empty, with zero size, when they do not meet).
  static Rect Intersect(const Rect& a, const Rect& b);
  // The axis-aligned bounds of `r` placed by `m`.
  static Rect Bounds(const Affine2& m, const Rect& r);
};

// Nine points of a rectangle, for text alignment and layout child alignment.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
// The anchor as fractions of a rectangle: x 0 left .. 1 right, y 0 bottom .. 1 top.
Vec2 AnchorFraction(TextAnchor anchor);

class RectTransform : public Component {
 public:
  RectTransform();
  ~RectTransform() override;

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};

  enum class Axis { Horizontal, Vertical };
  enum class Edge { Left, Right, Top, Bottom };

  // The parent object's RectTransform; nullptr for a root element (a canvas, or an element
  // whose parent has none), whose anchors refer to an empty rectangle at the origin.
  RectTransform* parentRect() const;
  // The rectangle in this element's local space (the pivot is the origin).
  Rect rect() const;
  Vec2 size() const { return rect().size(); }
  // The parent's rect the anchors refer to, in the parent's local space.
  Rect parentRectangle() const;
  // Where the pivot sits in the parent's local space when anchoredPosition is zero.
  Vec2 anchorReference() const;
  // Where the pivot sits in the parent's local space.
  Vec2 LocalPositionFromAnchors() const { return anchorReference() + anchoredPosition; }

  // Keeps the anchors and pivot and changes sizeDelta so that the size along `axis` is `size`.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the element to one edge of its parent, `inset` from it, `size` long across it.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Stretches the element over its parent's rectangle, inset on each side.
  void StretchToParent(float left = 0, float bottom = 0, float right = 0, float top = 0);

  // Writes localPosition from the anchors, adopting a move made through the transform first.
  // The parent chain is assumed current (the canvas syncs top-down).
  void SyncTransform();
  // Syncs every RectTransform from the outermost ancestor down to this one.
  void SyncChain();

  // Local space -> screen pixels (y up, origin bottom-left), through the element's canvas.
  Affine2 LocalToScreen();
  // Corners bottom-left, top-left, top-right, bottom-right in world space (screen pixels for
  // an element of an overlay canvas).
  void GetWorldCorners(Vec2 out[4]);
  void GetScreenCorners(Vec2 out[4]);
  // The axis-aligned bounds of the screen corners.
  Rect GetScreenRect();
  // The point of the element's local space under a screen point; false when the element has no
  // area on screen.
  bool ScreenPointToLocalPoint(Vec2 screenPoint, Vec2& local);
  bool ContainsScreenPoint(Vec2 screenPoint);

 private:
  Vec2 written_{};          // the local position the last sync wrote
  Vec2 writtenAnchored_{};  // the anchored position it was written from
  bool hasWritten_ = false;
};

// Whether the screen point lies inside the element's rectangle.
bool RectangleContainsScreenPoint(RectTransform& rect, Vec2 screenPoint);

// The centre of an interface rectangle as a world point of `camera` (z = 0): where to put a
// world object so that it shows where the rectangle is.
Vec3 RectCentreInWorld(RectTransform& rect, const Camera& camera);

// An object with a RectTransform, under `parent` (or a root of the active scene).
SceneObject* CreateUiObject(Engine& engine, std::string name, SceneObject* parent = nullptr);

// The element's RectTransform, added when the object has none.
RectTransform* EnsureRectTransform(SceneObject* object);

}  // namespace pr
