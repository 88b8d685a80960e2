#pragma once
// Interface pointer events. The EventSystem (an engine System: create it after the
// InputSystem, since systems run in the order they were added) turns every pointer of the
// frame's Input::touches() into events on interface elements:
//
//  press   the top-most raycast-target graphic under the pointer is hit; the press goes to the
//          nearest object from it upwards with an IPointerDownHandler (else with an
//          IPointerClickHandler), which also gets the release (IPointerUpHandler)
//  click   press and release on the same object (its click handler) without a drag
//  drag    the nearest object from the hit upwards with an IDragHandler holds the pointer's
//          drag; it starts once the pointer has moved DragThresholdPixels() from where it went
//          down (at once on the first move when an IInitializePotentialDragHandler cleared
//          useDragThreshold), and then the pressed object gets its release and no click: a
//          scroll view steals the drag from a button inside it. OnDrag follows every move,
//          OnEndDrag the release (after OnDrop on the drop handler under the pointer).
//  hover   enter and exit on every object along the hovered chain: fingers while down, the
//          mouse whenever one is present
//
// Each pointer (finger or mouse) is followed on its own. Events go to every active, enabled
// component of the target object that implements the interface. A handler under a
// CanvasGroup that is not interactable receives nothing (its graphics still catch the hit, so
// nothing behind reacts either); graphics under a group that does not block ray casts are not
// hit at all. Targets are held by reference: a destroyed target simply stops receiving.
#include <vector>

#include "platform/core/engine.h"
#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

class Canvas;
class Graphic;
class EventSystem;
struct Touch;

struct UiPointerEventData {
  int pointerId = 0;          // -1 the mouse, 0.. fingers
  Vec2 position;              // screen pixels, y up
  Vec2 delta;                 // movement since the previous frame
  Vec2 pressPosition;         // where the pointer went down
  ObjectRef pointerEnter;     // the top-most object hit now
  ObjectRef rawPointerPress;  // the top-most object hit when the pointer went down
  ObjectRef pointerPress;     // the object that got the press (and gets the release)
  ObjectRef pointerDrag;      // the object that handles this pointer's drag
  bool dragging = false;
  bool eligibleForClick = false;
  // Cleared by an IInitializePotentialDragHandler to start the drag on the first move.
  bool useDragThreshold = true;
  EventSystem* system = nullptr;
};

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(const UiPointerEventData& e) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(const UiPointerEventData& e) = 0;
};
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const UiPointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const UiPointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const UiPointerEventData& e) = 0;
};
// Sent to the drag handler when the pointer goes down, before any drag.
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(UiPointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(const UiPointerEventData& e) = 0;
};
// Holding one marks the object as the one that takes drags.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const UiPointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(const UiPointerEventData& e) = 0;
};
class IDropHandler {
 public:
  virtual ~IDropHandler() = default;
  virtual void OnDrop(const UiPointerEventData& e) = 0;
};

struct UiRaycastHit {
  Graphic* graphic = nullptr;
  SceneObject* object = nullptr;
  Canvas* canvas = nullptr;
};

// The nearest object from `object` upwards with an active, enabled component implementing I
// that is not under a non-interactable CanvasGroup; nullptr when there is none (or the nearest
// one is locked by its group).
template <class I>
SceneObject* FindUiHandler(SceneObject* object);
// Calls `method` on every active, enabled component of `object` implementing I; true when one
// was called. (Data is deduced const for handlers that take the event by const reference.)
template <class I, class Data>
bool SendUiEvent(SceneObject* object, void (I::*method)(Data&), Data& data);

class EventSystem : public System {
 public:
  // Joins `engine`'s Input stage; must not outlive it.
  explicit EventSystem(Engine& engine);
  ~EventSystem() override;
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // The most recently created event system still alive.
  static EventSystem* Current();

  // Pixels at 96 dpi a pointer must move before a drag starts (scaled by the screen's dpi).
  float dragThreshold = 10;
  float DragThresholdPixels() const;

  // Updates the canvases' layouts and delivers this frame's pointer events.
  void Input(Engine& engine) override;
  // Delivers events for `touches` (what Input does with Input::touches()).
  void Process(const std::vector<Touch>& touches);

  // Every raycast-target graphic under the screen point, front-most first: canvases by
  // sortingOrder (then the later enabled), within a canvas later in the hierarchy first.
  std::vector<UiRaycastHit> RaycastAll(Vec2 screenPoint);
  bool IsPointerOverInterface(Vec2 screenPoint);
  // Whether pointer `pointerId` (-1 the mouse) is over an interface element this frame.
  bool IsPointerOverInterface(int pointerId) const;
  // The object pointer `pointerId` pressed / drags; none when it is not down.
  ObjectRef PressedObject(int pointerId) const;
  ObjectRef DraggedObject(int pointerId) const;
  bool IsDragging(int pointerId) const;

  // Ends every pointer at once: releases (no clicks), drag ends and exits are sent.
  void CancelAll();

 private:
  struct Pointer {
    UiPointerEventData data;
    bool down = false;
    bool over = false;  // over an interface element this frame
    ObjectRef hovered;
    std::vector<ObjectRef> entered;  // objects under the pointer that got an enter
    bool seen = false;
  };
  Pointer& PointerFor(int id);
  std::vector<UiRaycastHit> Cast(Vec2 screenPoint);
  SceneObject* TopHit(Vec2 screenPoint, bool& over);
  void Hover(Pointer& p, SceneObject* target);
  void Press(Pointer& p, SceneObject* hit);
  void Move(Pointer& p);
  void Release(Pointer& p, SceneObject* hit, bool cancelled);

  Engine& engine_;
  std::vector<Pointer> pointers_;
  EventSystem* previous_ = nullptr;
};

// ---- template definitions ----

namespace ui_events_detail {
bool LockedByGroup(const SceneObject* object);
}

template <class I>
SceneObject* FindUiHandler(SceneObject* object) {
  for (SceneObject* o = object; o; o = o->parent()) {
    if (o->destroyed()) return nullptr;
    for (const auto& c : o->components())
      if (!c->destroyed() && c->isActiveAndEnabled() && dynamic_cast<I*>(c.get()))
        return ui_events_detail::LockedByGroup(o) ? nullptr : o;
  }
  return nullptr;
}

namespace ui_events_detail {
template <class I, class F>
bool Send(SceneObject* object, F call) {
  if (!object || object->destroyed()) return false;
  // Collected first: a handler may add, remove or destroy components (or the object).
  std::vector<std::pair<ComponentId, I*>> targets;
  for (const auto& c : object->components())
    if (!c->destroyed())
      if (I* h = dynamic_cast<I*>(c.get())) targets.emplace_back(c->id(), h);
  bool any = false;
  for (const auto& [id, h] : targets) {
    Component* c = ComponentTable().Get(id);
    if (!c || !c->isActiveAndEnabled()) continue;
    call(h);
    any = true;
  }
  return any;
}
}  // namespace ui_events_detail

template <class I, class Data>
bool SendUiEvent(SceneObject* object, void (I::*method)(Data&), Data& data) {
  return ui_events_detail::Send<I>(object, [&](I* h) { (h->*method)(data); });
}

}  // namespace pr
