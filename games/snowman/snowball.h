#pragma once
// A body ball of the snowman. It starts small at the left of the view; dragged sideways it
// rolls along the snow and grows with every pixel of sideways movement (left or right) until it
// reaches full size. From then on it follows the finger freely, its spot on the snowman
// pulses, and it snaps in near the spot like any DragPlace piece.
#include "framework/drag.h"
#include "platform/core/object.h"
#include "platform/timing/tween.h"

namespace pr {

class ParticleSystem;

class Snowball : public DragPlace {
 public:
  // Pixels of sideways movement that grow a ball from scale 1 to full size.
  static constexpr float kRollPixels = 5000;

  // Full size (uniform scale), greater than 1.
  float maxScale = 2;
  // Snow puffs while rolling and when ready.
  Ref<ParticleSystem> snowBurst;
  float scale = 1;
  // World y at scale 1, where the ball's foot meets the snow.
  float yStartPos = 0;
  float yPos = 0;
  // Full size reached: the ball follows the pointer freely.
  bool scaled = false;
  // Its spot has been shown.
  bool ready = false;
  // Drag time since the last rolling sound (the first drag frame always plays it).
  float soundTimer = 2;

  void Awake() override;
  // A loose ball is kept within the view, so one left near the edge of a wide window is still
  // in reach when the window narrows.
  void Update() override;
  void OnDestroy() override;

  void OnPointerDown(const PointerEventData& e) override;
  // Rolls and grows the ball; at full size it follows the pointer and may snap in.
  void OnPointerDrag(const PointerEventData& e) override;

  // Shows the spot (pulsing) and makes the place where it became ready its home.
  void ReadyToPlace();
  // Stops the spot's pulse and hides its picture (the ball now covers it).
  void HideSpot();

 private:
  void Puff(int count);

  TweenRef pulse_;
};

}  // namespace pr
