#pragma once
// A decorative object that reacts to a tap: it plays a sound, fires a trigger of its
// animation controller and tells the controller which of two alternating variants to play
// (the integer parameter "step": 0, 1, 0, ...). The object is then locked: a repeatable one
// for the controller's float parameter "time" in seconds, any other one for good.
#include <string>

#include "platform/timing/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/input/pointer_events.h"

namespace pr {

class TriggerAnimation : public Component, public PointerHandler {
 public:
  std::string trigger;
  ClipPtr clip;
  bool repeatable = true;

  Ref<Animator> _animator;
  bool _animating = false;
  float _time = 0;
  int _step = 0;

  void Awake() override;
  void OnPointerDown(const PointerEventData& data) override;
  // Ends the lock.
  void Free() { _animating = false; }
};

}  // namespace pr
