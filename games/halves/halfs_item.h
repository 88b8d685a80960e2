#pragma once
// One picture of the halves game. In the scene it stands in the row as a left half; its copy
// under the game's drag parent is the loose right half the child drags onto it.
#include "framework/drag.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"

namespace pr {

class SpriteRenderer;

class HalfsItem : public DragPlace {
 public:
  HalfsItem() {
    punchScale = true;
    autoPlace = true;
  }

  Ref<SpriteRenderer> LeftSprite;
  Ref<SpriteRenderer> RightSprite;
  // Shown when the item is a left half (with the marker) or a right half.
  ObjectRef leftSide;
  ObjectRef rightSide;
  // The marker of the missing half on a left half; hidden once the picture is complete.
  ObjectRef Q;
  bool complete = false;

  // Halves snap only when released near their picture and get no scale punch; the home of a
  // copy is where the game put it before this first frame.
  void Start() override;

  // A left half stands still; a right half can be dragged.
  void SetSide(bool isLeftSide);

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

  // Completes the target picture once the half has snapped onto it.
  Routine CompleteHalf();

  // The world point a finger presses to take this half: the middle of its collider (the
  // right half of the picture), at the item's depth.
  Vec3 GripPoint() const;

 private:
  // Straight-line distance to the target, or a large number without one.
  float DistanceToTarget() const;
};

}  // namespace pr
