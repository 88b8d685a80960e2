#pragma once
// An answer of the logic game: an interface element the child drags onto the question mark.
// Dropped within one world unit of it, the right answer (the element named "correct") settles
// there and the level completes; a wrong answer there wobbles and flies home with the
// wrong-answer sound; dropped anywhere else, any answer flies home in silence.
//
// One answer moves at a time: a drag begins only while the game takes input, and the game's
// canvas group stops taking hits until the answer is home again. A second finger that begins a
// drag in the same frame is ignored, and the pointer is kept inside the screen, so an answer
// released outside the window still flies home.
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/timing/tween.h"
#include "platform/ui/events.h"

namespace pr {

class DragUI : public Component,
               public IInitializePotentialDragHandler,
               public IBeginDragHandler,
               public IDragHandler,
               public IEndDragHandler {
 public:
  // Drawing order handed to the next dragged element that has a sorting group; shared by all
  // elements for the whole run.
  static inline int shapeSort = 12;

  // Digit answers: their colours come from the game's digit colours.
  bool isDigit = false;
  // While dragged, its row is drawn in front of the rest of the level.
  bool isLogic = false;
  // The question mark answers are dropped on.
  ObjectRef questionPlace;

  Vec3 _startPos{};
  Vec3 _offset{};
  float _distance2Q = 0;
  Vec3 _pointerPos{};

  void OnInitializePotentialDrag(UiPointerEventData& e) override;
  void OnBeginDrag(const UiPointerEventData& e) override;
  void OnDrag(const UiPointerEventData& e) override;
  void OnEndDrag(const UiPointerEventData& e) override;
  void OnDisable() override;

  // The end of a flight home: the game takes input again.
  void OnItemBack();
  // Being dragged now (between a begin and an end of the same pointer).
  bool dragging() const { return dragging_; }
  // Flying home or wobbling after a drop.
  bool returning() const { return _wrongAndBack.IsActive() || back_.IsActive(); }

  // The drop itself, at the element's current place (the end of a drag calls it).
  void Drop();

 private:
  void FlyHome(bool showSign);

  SequenceRef _wrongAndBack;
  TweenRef back_;
  int pointerId_ = 0;
  bool dragging_ = false;
};

}  // namespace pr
