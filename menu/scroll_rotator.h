#pragma once
// Turns its object with a scroll: a scroll view's position (0..1 a full turn) or a plain
// value, which above 1 counts in hundredths of a turn (50 is half a turn, as 0.5 is).
// Scene data binds Rotate(Vec2) as "Rotate" and Rotate(float) as "RotateValue" (bound
// operations are found by name, so an overload needs a name of its own).
#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

class ScrollRotator : public Component {
 public:
  float speed = 1;

  void Rotate(Vec2 delta);
  void Rotate(float delta);
};

}  // namespace pr
