/*
 * Ties menu items in the world to an interface scroll row. The free functions convert positions
 * between the two by way of the screen; GameMenuItem uses one of them to stay on its slot, and
 * RowDrag passes world pointer drags to the scroll view, so dragging on an item moves the row that
 * items follow.
 */
#include "menu/game_menu_item.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/register.h"
#include "platform/ui/controls.h"

namespace pr {

namespace {

// The screen point of an interface element's pivot.
bool PivotOnScreen(SceneObject& element, Vec2& screen) {
  auto* rect = element.GetComponent<RectTransform>();
  if (!rect) return false;
  // Brings the layout up to date first; otherwise the pivot could be read from an old placement.
  rect->SyncChain();
  screen = rect->LocalToScreen().Apply(Vec2{0, 0});
  return true;
}

// A world pointer event as the scroll view hears interface ones.
UiPointerEventData ToInterface(const PointerEventData& data) {
  UiPointerEventData e;
  e.pointerId = data.pointerId;
  e.position = data.position;
  e.delta = data.deltaPosition;
  e.pressPosition = data.pressPosition;
  return e;
}

}  // namespace

Vec3 InterfaceToWorld(SceneObject& element) {
  Vec2 screen;
  const Camera* cam = Camera::Main();
  // Without a camera or a rectangle the element's own position is returned unchanged.
  if (!cam || !PivotOnScreen(element, screen)) return element.position();
  return cam->ScreenToWorldPoint({screen.x, screen.y, 0});
}

void MoveInterfaceToWorld(SceneObject& element, Vec3 world) {
  const Camera* cam = Camera::Main();
  auto* rect = element.GetComponent<RectTransform>();
  auto* parent = element.parent() ? element.parent()->GetComponent<RectTransform>() : nullptr;
  Vec2 now;
  if (!cam || !rect || !parent || !PivotOnScreen(element, now)) return;
  const Vec3 target = cam->WorldToScreenPoint(world);
  Vec2 from, to;
  if (!parent->ScreenPointToLocalPoint(now, from) ||
      !parent->ScreenPointToLocalPoint({target.x, target.y}, to))
    return;
  // Both points are in the parent's space, so only their difference matters and anchors need no
  // handling: from (10, 0) to (40, 5) adds (30, 5).
  rect->anchoredPosition = rect->anchoredPosition + (to - from);
  rect->SyncChain();
}

void GameMenuItem::LateUpdate() {
  SceneObject* slot = ui_item.get();
  if (!slot || !scrollMode) return;
  const Vec3 world = InterfaceToWorld(*slot);
  // The row is flat: the item keeps its own depth.
  gameObject()->SetPosition({world.x, world.y, gameObject()->position().z});
}

void RowDrag::OnPointerDown(const PointerEventData& data) {
  // A second finger cannot take over a running drag; before one starts, the latest press is the
  // one followed.
  if (dragging_) return;
  pointer_ = data.pointerId;
}

void RowDrag::OnPointerDrag(const PointerEventData& data) {
  ScrollRect* scroll = scrollRect.get();
  if (!scroll || data.pointerId != pointer_) return;
  const UiPointerEventData e = ToInterface(data);
  if (!dragging_) {
    const Vec2 moved = data.position - data.pressPosition;
    // Straight-line distance from the press, so a move of (3, 4) counts as 5. A scroll view
    // already being dragged is left alone.
    if (std::hypot(moved.x, moved.y) < dragThreshold || scroll->dragging()) return;
    // Start from the press, so the row catches up with the finger instead of jumping.
    UiPointerEventData start = e;
    start.position = data.pressPosition;
    scroll->OnInitializePotentialDrag(start);
    scroll->OnBeginDrag(start);
    dragging_ = scroll->dragging();
    // The scroll view may decline the drag; the next move then tries again.
    if (!dragging_) return;
  }
  scroll->OnDrag(e);
}

void RowDrag::OnPointerUp(const PointerEventData& data) {
  if (!dragging_ || data.pointerId != pointer_) return;
  dragging_ = false;
  if (ScrollRect* scroll = scrollRect.get()) scroll->OnEndDrag(ToInterface(data));
}

// Disabling mid-drag ends the drag here, so the scroll view is not left waiting for a release from
// this object.
void RowDrag::OnDisable() {
  if (dragging_)
    if (ScrollRect* scroll = scrollRect.get()) {
      UiPointerEventData e;
      e.pointerId = pointer_;
      scroll->OnEndDrag(e);
    }
  dragging_ = false;
}

PR_REGISTER_COMPONENT(GameMenuItem) {
  t.Field("codeName", &GameMenuItem::codeName);
  t.Field("ui_item", &GameMenuItem::ui_item);
  t.Field("scrollMode", &GameMenuItem::scrollMode);
}

PR_REGISTER_COMPONENT(RowDrag) {
  t.Field("scrollRect", &RowDrag::scrollRect);
  t.Field("dragThreshold", &RowDrag::dragThreshold);
}

}  // namespace pr
