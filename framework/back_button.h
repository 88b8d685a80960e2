#pragma once
// The back button of every game scene. While NeedConfirm is set (the default, and whenever a
// "main" view is chosen) it takes two taps less than 3 s apart, shown by a ring that grows
// to half and then full size, before its actions run; while it is clear (inside a stage
// view) one tap runs them at once. Escape (and the Android back key) count as a tap.
//
// What a tap runs is ClickActions. The game base hooks its back handler in when the game
// starts (Game::HookButtons): on the object its ButtonBack field names, it finds the
// component with a registered Action field "ClickActions" (this one) through the type
// registry, so it needs no include of this header, and adds Game::BackButtonClick to it.
// Scene data may bind more calls. With no action at all a tap goes back to "menu" through
// the scene loader.
//
// The two flags are app-wide: every back button and every view switcher shares them, and
// they keep their values across scene changes.
#include "framework/tweak_shape.h"
#include "platform/core/object.h"
#include "platform/data/scene_data.h"

namespace pr {

class BackButton : public Component {
 public:
  static inline bool NeedConfirm = true;
  static inline bool Interactable = true;

  // The progress ring (its object is scaled and faded).
  Ref<TweakShape> progressImage;
  int _currentClickCount = 0;
  Action ClickActions;

  // Scales the ring to 0 and attaches Click to the Button on this object.
  void Start() override;
  // Escape and the Android back key tap the button.
  void Update() override;

  void Click();
  // Ring to 0.5 x the count over 0.5 s; on the second tap the actions run 0.5 s of real
  // time later.
  void UpdateProgress();
  // Runs the actions; with NeedConfirm hides the ring; resets 0.3 s later.
  void InvokeMethods();
  void ResetProgress();

  static constexpr const char* kReset = "ResetProgress";
  static constexpr const char* kInvoke = "InvokeMethods";

 private:
  void RunActions();
};

}  // namespace pr
