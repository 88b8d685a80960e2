/*
 * Turns anchors, pivot, sizeDelta and anchoredPosition into rectangles, transform positions and
 * screen coordinates. Sizes are worked out on demand from the parent's rectangle, recursively, and
 * are not cached. Positions have to be written into the scene object's transform, which
 * SyncTransform does for one element and SyncChain from the root down. The screen and corner
 * queries run SyncChain first, so they see current anchors even between layout passes.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/data/register.h"

namespace pr {

// All four corners are needed, since under rotation any of them can be the extreme one. A 10 by 4
// rectangle turned by 90 degrees gives bounds of 4 by 10.
Rect Rect::Bounds(const Affine2& m, const Rect& r) {
  const Vec2 c[4] = {m.Apply(r.min()), m.Apply({r.x, r.y + r.height}), m.Apply(r.max()),
                     m.Apply({r.x + r.width, r.y})};
  Vec2 lo = c[0], hi = c[0];
  for (const Vec2& p : c) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return MinMax(lo, hi);
}

Rect Rect::Intersect(const Rect& a, const Rect& b) {
  const Vec2 lo{std::max(a.x, b.x), std::max(a.y, b.y)};
  const Vec2 hi{std::min(a.x + a.width, b.x + b.width), std::min(a.y + a.height, b.y + b.height)};
  // Rectangles that miss or merely touch give zero width and height, never negative ones. For x
  // ranges 0..10 and 20..30 the result sits at x = 20 with no size.
  if (hi.x <= lo.x || hi.y <= lo.y) return {lo.x, lo.y, 0, 0};
  return MinMax(lo, hi);
}

// Relies on the enum's values running left to right in rows of three from the top. Value 5 gives
// column 2 and row 1, so {1, 0.5}; y is 1 at the top.
Vec2 AnchorFraction(TextAnchor anchor) {
  const int i = static_cast<int>(anchor);
  return {static_cast<float>(i % 3) * 0.5f, 1.0f - static_cast<float>(i / 3) * 0.5f};
}

RectTransform::RectTransform() { ui_detail::AddRole(this, ui_detail::kRect); }
RectTransform::~RectTransform() { ui_detail::RemoveRoles(this); }

// Looks at the direct parent only, and accepts a disabled RectTransform. Null at the top of the
// hierarchy or below a plain object.
RectTransform* RectTransform::parentRect() const {
  SceneObject* o = gameObject();
  SceneObject* p = o ? o->parent() : nullptr;
  if (!p) return nullptr;
  for (const auto& c : p->components())
    if (!c->destroyed() && (ui_detail::RolesOf(c.get()) & ui_detail::kRect))
      return static_cast<RectTransform*>(c.get());
  return nullptr;
}

// Without a parent rectangle the size is zero, so anchors add nothing and sizeDelta alone is the
// element's size.
Rect RectTransform::parentRectangle() const {
  const RectTransform* p = parentRect();
  return p ? p->rect() : Rect{};
}

// In local space with the pivot at the origin. With a 400 wide parent, anchors 0 to 1, sizeDelta
// -20 and pivot 0.5, the width is 380 and x is -190.
Rect RectTransform::rect() const {
  const Vec2 parent = parentRectangle().size();
  const Vec2 size{(anchorMax.x - anchorMin.x) * parent.x + sizeDelta.x,
                  (anchorMax.y - anchorMin.y) * parent.y + sizeDelta.y};
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Vec2 RectTransform::anchorReference() const {
  const Rect p = parentRectangle();
  const Vec2 a{Lerp(anchorMin.x, anchorMax.x, pivot.x), Lerp(anchorMin.y, anchorMax.y, pivot.y)};
  return {p.x + p.width * a.x, p.y + p.height * a.y};
}

// The inverse of the size formula in rect(). To be 300 wide with anchors 0 to 1 in a 400 wide
// parent, sizeDelta becomes -100.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const Vec2 parent = parentRectangle().size();
  if (axis == Axis::Horizontal)
    sizeDelta.x = size - (anchorMax.x - anchorMin.x) * parent.x;
  else
    sizeDelta.y = size - (anchorMax.y - anchorMin.y) * parent.y;
}

// Pins both anchors of one axis to the given edge and leaves the other axis alone. From the top
// edge, inset 10, size 40 and pivot 0.5 give y = -10 - 20 = -30.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
  const bool far = edge == Edge::Right || edge == Edge::Top;
  const float a = far ? 1.0f : 0.0f;
  if (vertical) {
    anchorMin.y = anchorMax.y = a;
    sizeDelta.y = size;
    anchoredPosition.y = far ? -inset - size * (1 - pivot.y) : inset + size * pivot.y;
  } else {
    anchorMin.x = anchorMax.x = a;
    sizeDelta.x = size;
    anchoredPosition.x = far ? -inset - size * (1 - pivot.x) : inset + size * pivot.x;
  }
}

void RectTransform::StretchToParent(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  // Negative, because the anchors already span the whole parent: margins 10 and 30 in a 400 wide
  // parent leave 360.
  sizeDelta = {-(left + right), -(bottom + top)};
  // The pivot's point of the inset rectangle, relative to the same point of the parent's.
  anchoredPosition = {Lerp(left, -right, pivot.x), Lerp(bottom, -top, pivot.y)};
}

// Reconciles two ways of moving an element. If only the transform changed, the move is taken into
// anchoredPosition: reference 100, last written 120, now 150 gives 50. If anchoredPosition changed
// too, or on the first sync, the anchors win. A changed parent shifts only the reference, so the
// element follows it.
void RectTransform::SyncTransform() {
  SceneObject* o = gameObject();
  if (!o) return;
  const Vec3 lp = o->localPosition();
  const Vec2 current{lp.x, lp.y};
  const Vec2 reference = anchorReference();
  // Moved through the transform (and not through the anchors) since the last sync.
  if (hasWritten_ && !(current == written_) && anchoredPosition == writtenAnchored_)
    anchoredPosition = current - reference;
  const Vec2 want = reference + anchoredPosition;
  // Keeps the object's own z, as anchors only govern x and y.
  if (!(want == current)) o->SetLocalPosition({want.x, want.y, lp.z});
  written_ = want;
  writtenAnchored_ = anchoredPosition;
  hasWritten_ = true;
}

// Ancestors go first because a world position builds on their transforms, and a root canvas may
// take on the screen's size before its children's anchors are resolved.
void RectTransform::SyncChain() {
  // From the root down (the chain is a few levels deep).
  if (RectTransform* parent = parentRect()) {
    parent->SyncChain();
  } else if (Canvas* c = GetComponent<Canvas>(); c && c->isRootCanvas()) {
    // A root overlay canvas places itself (it fills the screen); the rest follows anchors.
    c->FitToScreen();
    return;
  }
  SyncTransform();
}

// Must sync before reading LocalToWorld, or the matrix could hold positions from before an anchor
// change.
Affine2 RectTransform::LocalToScreen() {
  SyncChain();
  SceneObject* o = gameObject();
  if (!o) return {};
  const Canvas* c = Canvas::RootCanvasOf(o);
  const Affine2 toScreen = c ? c->WorldToScreen() : Affine2{};
  return toScreen * o->LocalToWorld();
}

// The order is lower left, upper left, upper right, lower right in the element's own axes;
// GetScreenCorners uses the same order.
void RectTransform::GetWorldCorners(Vec2 out[4]) {
  SyncChain();
  const Rect r = rect();
  const Affine2 m = gameObject() ? gameObject()->LocalToWorld() : Affine2{};
  out[0] = m.Apply({r.x, r.y});
  out[1] = m.Apply({r.x, r.y + r.height});
  out[2] = m.Apply({r.x + r.width, r.y + r.height});
  out[3] = m.Apply({r.x + r.width, r.y});
}

void RectTransform::GetScreenCorners(Vec2 out[4]) {
  const Affine2 m = LocalToScreen();
  const Rect r = rect();
  out[0] = m.Apply({r.x, r.y});
  out[1] = m.Apply({r.x, r.y + r.height});
  out[2] = m.Apply({r.x + r.width, r.y + r.height});
  out[3] = m.Apply({r.x + r.width, r.y});
}

// The axis-aligned box around the corners, so for a rotated element it covers more than the
// element itself.
Rect RectTransform::GetScreenRect() {
  Vec2 c[4];
  GetScreenCorners(c);
  Vec2 lo = c[0], hi = c[0];
  for (const Vec2& p : c) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return Rect::MinMax(lo, hi);
}

bool RectTransform::ScreenPointToLocalPoint(Vec2 screenPoint, Vec2& local) {
  const Affine2 m = LocalToScreen();
  // An element scaled to zero has no inverse. Written as a negated comparison so that a NaN
  // determinant fails as well.
  if (!(std::fabs(m.Determinant()) > 1e-12f)) return false;
  local = m.Inverse().Apply(screenPoint);
  return std::isfinite(local.x) && std::isfinite(local.y);
}

// Tests in local space, so rotated elements are hit by their true shape, not by their screen
// bounds.
bool RectTransform::ContainsScreenPoint(Vec2 screenPoint) {
  Vec2 local;
  return ScreenPointToLocalPoint(screenPoint, local) && rect().Contains(local);
}

bool RectangleContainsScreenPoint(RectTransform& rect, Vec2 screenPoint) {
  return rect.ContainsScreenPoint(screenPoint);
}

// Goes from canvas to screen and through the given camera into the world, then forces z to 0 so
// the point lies on that plane.
Vec3 RectCentreInWorld(RectTransform& rect, const Camera& camera) {
  const Vec2 centre = rect.GetScreenRect().center();
  Vec3 world = camera.ScreenToWorldPoint({centre.x, centre.y, 0});
  world.z = 0;
  return world;
}

SceneObject* CreateUiObject(Engine& engine, std::string name, SceneObject* parent) {
  SceneObject* o = engine.CreateObject(std::move(name), parent);
  o->AddComponent<RectTransform>();
  return o;
}

// Reuses an existing RectTransform, so repeated calls do not add a second one. Null in gives null
// out.
RectTransform* EnsureRectTransform(SceneObject* object) {
  if (!object) return nullptr;
  if (auto* r = object->GetComponent<RectTransform>()) return r;
  return object->AddComponent<RectTransform>();
}

// AnchorFraction computes with the numeric values of this enum, so adding or reordering anchors
// means changing it too.
PR_REGISTER_ENUM(TextAnchor) {
  t.Value("UpperLeft", TextAnchor::UpperLeft);
  t.Value("UpperCenter", TextAnchor::UpperCenter);
  t.Value("UpperRight", TextAnchor::UpperRight);
  t.Value("MiddleLeft", TextAnchor::MiddleLeft);
  t.Value("MiddleCenter", TextAnchor::MiddleCenter);
  t.Value("MiddleRight", TextAnchor::MiddleRight);
  t.Value("LowerLeft", TextAnchor::LowerLeft);
  t.Value("LowerCenter", TextAnchor::LowerCenter);
  t.Value("LowerRight", TextAnchor::LowerRight);
}

}  // namespace pr
