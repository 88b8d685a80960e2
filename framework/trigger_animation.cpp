/*
 * Awake caches the animator and the lock time; an accepted tap then plays the clip, drives the
 * animator, flips _step and locks out further taps until Free runs.
 */
#include "framework/trigger_animation.h"

#include "app/sound_controller.h"
#include "platform/data/asset_fields.h"
#include "platform/base/log.h"
#include "platform/data/register.h"

namespace pr {

void TriggerAnimation::Awake() {
  _animator = GetComponent<Animator>();
  if (Animator* a = _animator.get())
    _time = a->GetFloat("time");
  else
    LogWarning("[MyLog] TriggerAnimation without an animation controller on " +
               gameObject()->Path());
}

void TriggerAnimation::OnPointerDown(const PointerEventData&) {
  if (_animating) return;
  if (SoundController* sound = SoundController::Instance()) sound->PlayAudio(clip, false, 1, 0);
  if (Animator* a = _animator.get()) {
    a->SetTrigger(trigger);
    a->SetInteger("step", _step);
  }
  _animating = true;
  // Flipped after the controller received the old value, so the first tap sends 0 and the second
  // 1.
  _step = _step != 1 ? 1 : 0;
  // Without an animator _time stays 0.
  if (repeatable) Invoke("Free", _time, [this] { Free(); });
}

PR_REGISTER_COMPONENT(TriggerAnimation) {
  t.Field("trigger", &TriggerAnimation::trigger);
  t.Field("clip", &TriggerAnimation::clip);
  t.Field("repeatable", &TriggerAnimation::repeatable);
  t.Op("Free", &TriggerAnimation::Free);
}

}  // namespace pr
