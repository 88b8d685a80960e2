#pragma once
// Dragging pieces with the pointer. Drag follows the pointer while pressed (a world object
// with a 2D collider, or an interface element with one); DragPlace adds one target spot:
// near it the piece snaps in, dropped elsewhere it flies home and the wrong-answer sound
// plays. DragPlace reports every step through four static events, to which the scene's
// Game subscribes its handlers.
//
// Touch safety: a piece follows only the pointer that pressed it (a second finger on the same
// piece is ignored), the pointer is kept inside the screen so a drag that leaves the window
// cannot take a piece out of reach, and a press on a piece that is flying home stops the flight
// and takes the piece from where it is.
#include <functional>
#include <utility>
#include <vector>

#include "platform/base/event.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/input/pointer_events.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"

namespace pr {

class RectTransform;

class Drag : public Component, public PointerHandler {
 public:
  Vec3 startPos{};
  Vec3 startLocalPos{};
  Vec3 currentPos{};
  Vec3 offset{};
  // Previous minus current pointer screen point of the last drag frame (pixels).
  Vec3 deltaPos{};
  Vec3 curScreenPoint{};
  // Set at the press too, so the first drag frame's delta counts from the press point.
  Vec3 lastScreenPoint{};
  Vec2 anchoredStartPos{};
  bool dragStarted = false;
  bool canDrag = true;

  // The object's interface rectangle, or nullptr for a plain world object.
  RectTransform* rect() const;

  // Records the home a rejected piece returns to (call once the pieces are laid out).
  void UpdateStartValues();
  // On the piece's sorting group if it has one, else its sprite, else its vector shape
  // (else any renderer on it).
  void SetSortingOrder(int order);

  // Press, drag (every frame while held, moved or not) and release.
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

  void OnDisable() override;

 protected:
  // Whether `e` comes from the pointer that started the current drag.
  bool IsDragPointer(const PointerEventData& e) const { return e.pointerId == pointerId_; }
  // A press of another finger while the dragging one still holds the piece (ignored). A drag
  // whose finger vanished without a release counts as over.
  bool HeldByOtherPointer(const PointerEventData& e) const;
  // The pointer's screen point, kept inside the screen.
  static Vec3 ScreenPoint(const PointerEventData& e);
  static Vec3 ScreenToWorld(Vec3 screen, const PointerEventData& e);

  int pointerId_ = 0;
};

// The static events of drag-and-place carry the scene node of the piece concerned.
using DragEvent = Event<SceneObject*>;

class DragPlace : public Drag {
 public:
  // The signature of the four events: the scene node of the piece concerned.
  using DragAction = DragEvent::Handler;
  using Event = DragEvent;

  static inline Event StartDrag;
  static inline Event StartPlacing;
  static inline Event CancelPlacing;
  static inline Event PlaceComplete;

  ObjectRef place;
  // World distance to `place`, measured at the press and at every drag frame, so a tap
  // without a drag is judged by where the piece lies, never by an earlier drag.
  float distanceToPlace = 0;
  bool placed = false;
  bool punchScale = true;
  // True: snaps during the drag as soon as it is near; false: only when released near.
  bool autoPlace = true;

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  // Snaps the piece into `place` (once: nothing when already placed).
  virtual Routine PlaceItem();

  void RestoreSortingOrder() { SetSortingOrder(0); }
  // Free again: draggable, not placed, collider on.
  void Reactivate();

 private:
  TweenRef returnTween_;
};

}  // namespace pr
