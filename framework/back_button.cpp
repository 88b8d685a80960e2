/*
 * Taps from the Button and from the keys all meet in Click, which counts them in
 * _currentClickCount; UpdateProgress sizes the ring from that count. The first tap arms a reset in
 * 3 s. The second cancels it and starts a wait that ends in InvokeMethods, which runs the actions
 * and arms the reset that lets the button be tapped again.
 */
#include "framework/back_button.h"

#include "app/loader.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"
#include "platform/ui/controls.h"

namespace pr {

PR_REGISTER_COMPONENT(BackButton) {
  t.Field("progressImage", &BackButton::progressImage);
  t.Field("_currentClickCount", &BackButton::_currentClickCount);
  t.Field("ClickActions", &BackButton::ClickActions);
  t.Op("Click", &BackButton::Click);
  t.Op("UpdateProgress", &BackButton::UpdateProgress);
  t.Op("InvokeMethods", &BackButton::InvokeMethods);
  t.Op("ResetProgress", &BackButton::ResetProgress);
}

namespace {

// Waits in real time, so a changed game time scale does not delay the way out. The Ref is tested
// afterwards because the button may be destroyed during the wait.
Routine InvokeAfterRealSeconds(Ref<BackButton> self, float seconds) {
  co_await WaitRealSeconds(seconds);
  if (self) self->InvokeMethods();
}

// One scale tween on the ring at a time: a new tap takes over from the last one.
void ScaleRing(SceneObject* ring, float to, float duration) {
  if (!ring) return;
  // The ring's object index is part of the id, so taking over one ring's tween leaves other rings
  // alone.
  Tweens::KillById("BackButton.ring." + std::to_string(ring->id().index));
  Tweens::Scale(ring, to, duration).SetId("BackButton.ring." + std::to_string(ring->id().index));
}

}  // namespace

void BackButton::Start() {
  if (TweakShape* ring = progressImage.get()) ring->gameObject()->SetLocalScale({0, 0, 1});
  if (auto* button = GetComponent<Button>()) {
    Ref<BackButton> self(this);
    button->onClick.AddListener([self] {
      if (self) self->Click();
    });
  }
}

void BackButton::Update() {
  if (Input::GetKeyDown(Key::Escape) || Input::GetKeyDown(Key::Back)) Click();
}

void BackButton::Click() {
  // A count of 2 means the actions are already on their way, so further taps are dropped until
  // ResetProgress clears it.
  if (!Interactable || _currentClickCount >= 2) return;
  CancelInvoke(kReset);
  if (!NeedConfirm) {
    InvokeMethods();
    return;
  }
  ++_currentClickCount;
  // InvokeMethods fades the ring out, so it has to be made opaque again before it grows.
  if (TweakShape* ring = progressImage.get()) ring->Fade(1, 0, 0);
  if (_currentClickCount == 1) Invoke(kReset, 3, [this] { ResetProgress(); });
  UpdateProgress();
}

void BackButton::UpdateProgress() {
  if (TweakShape* ring = progressImage.get())
    ScaleRing(ring->gameObject(), 0.5f * static_cast<float>(_currentClickCount), 0.5f);
  if (_currentClickCount == 2) StartRoutine(InvokeAfterRealSeconds(Ref<BackButton>(this), 0.5f));
}

void BackButton::InvokeMethods() {
  RunActions();
  if (NeedConfirm)
    if (TweakShape* ring = progressImage.get()) ring->Fade(0, 0.3f, 0);
  Invoke(kReset, 0.3f, [this] { ResetProgress(); });
}

void BackButton::ResetProgress() {
  _currentClickCount = 0;
  UpdateProgress();
}

void BackButton::RunActions() {
  if (!ClickActions.empty()) {
    ClickActions.Invoke();
    return;
  }
  if (Loader* loader = Loader::Instance())
    loader->StartLoadScene("menu");
  else
    LogWarning("[MyLog] BackButton: no loader to go back to menu");
}

}  // namespace pr
