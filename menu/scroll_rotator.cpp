/*
 * Sets an object's angle from a scroll value times `speed`; each call computes it afresh, so
 * nothing adds up.
 */
#include "menu/scroll_rotator.h"

#include "platform/data/register.h"

namespace pr {

void ScrollRotator::Rotate(Vec2 delta) { gameObject()->SetRotation(delta.y * 360 * speed); }

void ScrollRotator::Rotate(float delta) {
  // Exactly 1 is still a full turn.
  const float turns = delta > 1 ? delta / 100 : delta;
  gameObject()->SetRotation(turns * 360 * speed);
}

PR_REGISTER_COMPONENT(ScrollRotator) {
  t.Field("speed", &ScrollRotator::speed);
  t.Op("Rotate", static_cast<void (ScrollRotator::*)(Vec2)>(&ScrollRotator::Rotate));
  t.Op("RotateValue", static_cast<void (ScrollRotator::*)(float)>(&ScrollRotator::Rotate));
}

}  // namespace pr
