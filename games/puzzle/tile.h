#pragma once
// A place of the puzzle board or a piece cut from the picture; both carry the name
// "Tile_<column>_<row>" (from 1, column from the left, row from the top). Places never move.
// A piece slides into a tray row, is dragged onto the board, snaps to the nearest place there
// and swaps with a piece already lying on it; dropped away from the board it goes back where
// it came from (its tray row, or the place it lay on).
#include "framework/drag.h"
#include "platform/core/object.h"
#include "platform/timing/tween.h"

namespace pr {

class Tile : public Drag {
 public:
  // The tray row the piece waits in.
  int rowNum = 0;
  // The piece has slid into the tray.
  bool visible = false;
  // The piece lies on a place of the board (it never goes back to the tray then).
  bool onBoard = false;
  // The place the piece lies (or last lay) on.
  ObjectRef lastSlot;

  // Records its place as home; not draggable until it has slid into the tray.
  void Start() override;

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

  // The nearest empty place, or of all places when the piece is on the board; nullptr when
  // there is none.
  SceneObject* NearestSlot() const;
  // The distance to the nearest place, occupied or not (huge when there are none).
  float DistanceToNearestSlot() const;
  // Onto `slot`; a piece lying there goes where this one came from.
  void PlaceToSlot(SceneObject* slot);
  void PlacingComplete();

  // Every tween of the piece stopped (its moves and its scale).
  void StopTweens();
  // The piece is lying on a place now, or on its way there (its place is its parent).
  bool OnAPlace() const;

 private:
  TweenRef move_;
  TweenRef scale_;
};

}  // namespace pr
