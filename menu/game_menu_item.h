#pragma once
// One item of the menu row (a game or promotion button). While scrollMode is on it follows
// its interface slot every frame, so scrolling the slots scrolls the items.
//
// RowDrag sits on the items and on the menu's background collider: a finger that presses a
// world object there and moves drags the row's scroll view (which only hears the interface's
// own pointer events), and a quick release flings it. A press that does not move stays a tap
// for the item's Click.
#include <string>

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/input/pointer_events.h"

namespace pr {

class ScrollRect;

class GameMenuItem : public Component {
 public:
  std::string codeName;
  ObjectRef ui_item;
  bool scrollMode = true;

  void LateUpdate() override;
};

// Where an interface element sits in the world the main camera shows, and back: the bridge
// between the row's slots (interface) and its items (world sprites).
Vec3 InterfaceToWorld(SceneObject& element);
// Moves `element` (an interface object) so that it sits over the world point.
void MoveInterfaceToWorld(SceneObject& element, Vec3 world);

class RowDrag : public Component, public PointerHandler {
 public:
  Ref<ScrollRect> scrollRect;
  // Movement in screen pixels before the press becomes a drag (a child's tap wobbles).
  float dragThreshold = 12;

  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerDrag(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;
  void OnDisable() override;

 private:
  bool dragging_ = false;
  int pointer_ = 0;
};

}  // namespace pr
