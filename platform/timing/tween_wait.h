#pragma once
// Lets a routine wait for a tween: `co_await WaitForTween(t);` resumes at the first routines
// step after the tween completed or was killed, and at once when it is already dead. A tween
// kept after its end (SetAutoKill(false)) counts as done when it reaches the end.
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"

namespace pr {

inline WaitWhile WaitForTween(const TweenRef& tween) {
  return WaitWhile([tween] { return tween.IsActive() && !tween.IsComplete(); });
}

}  // namespace pr
