#pragma once
// Pointer delivery to world objects with 2D colliders. When a pointer goes down, the
// front-most collider under it (through the main camera) is pressed: every PointerHandler
// component on that collider's object gets OnPointerDown. While that pointer stays down the
// object gets OnPointerDrag every frame, moved or not; when it lifts, OnPointerUp wherever
// it lifts, and OnPointerUpAsButton after it when it lifts over the same object (a cancelled
// pointer gets only OnPointerUp). Each pointer holds its own object. The pressed object is
// held by reference: destroyed, it simply stops receiving.
#include <utility>
#include <functional>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

struct Touch;
class Collider2D;

struct PointerEventData {
  int pointerId = 0;   // -1 the mouse, 0.. fingers
  Vec2 position;       // screen pixels, y up
  Vec2 deltaPosition;  // movement since the previous frame
  Vec2 pressPosition;  // where the pointer went down
  Vec3 worldPosition;  // `position` through the main camera (the screen point if none)
};

// Implemented by components (next to Component) that want pointer events on their object.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnPointerDrag(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  virtual void OnPointerUpAsButton(const PointerEventData&) {}
};

// Which of several hit objects is in front: the one drawn on top. The object's renderer (the
// front-most of several) gives its sorting layer and order, inside those of every sorting
// group around it, as the render system sorts them; an object without a renderer sorts as the
// Default layer at order 0. Equal sorting falls back to hierarchy order (later in front).
// World z plays no part, as in drawing.
struct FrontKey {
  struct Level {
    int layer = 0;
    int order = 0;
    std::vector<int> hierarchy;  // scene index, then sibling indices from the root down
  };
  std::vector<Level> levels;  // enclosing sorting groups, outermost first, then the object
};
FrontKey FrontMostKey(const SceneObject& object);
// True when `a` is in front of `b`.
bool InFront(const FrontKey& a, const FrontKey& b);

// The front-most enabled collider on an active object of a loaded scene of `engine` that
// contains the world point, or nullptr.
Collider2D* FrontMostHit(Engine& engine, Vec2 worldPoint);

class PointerDispatcher {
 public:
  // Sends this frame's events for every pointer (the touches of the input stage).
  void Deliver(Engine& engine, const std::vector<Touch>& touches);
  // The object pointer `pointerId` is holding, or none.
  ObjectRef Pressed(int pointerId) const;
  // Forgets every press without sending anything.
  void Clear() { presses_.clear(); }
  // A press for which `overInterface(screen point)` is true goes to the interface, not to
  // the colliders behind it.
  void SetInterfaceFilter(std::function<bool(Vec2)> overInterface) {
    overInterface_ = std::move(overInterface);
  }

 private:
  struct Press {
    int pointerId = 0;
    ObjectRef target;
    // The handlers, found once at the press; each is called only while its component lives.
    std::vector<std::pair<ComponentId, PointerHandler*>> handlers;
  };
  using Method = void (PointerHandler::*)(const PointerEventData&);
  static void Send(const Press& press, Method method, const PointerEventData& data);

  std::vector<Press> presses_;
  std::function<bool(Vec2)> overInterface_;
};

}  // namespace pr
