#pragma once
// One hole of the hammer game. Its animal rises out of the ground, stays up a moment and
// sinks again; while it is up (active) a press on the hole hits it: the game counts the hit
// and brings the hammer down, and the animal turns dizzy and sinks slowly. The animal's child
// 0 is common to every look; children 1.. are the looks, one of which shows at a time.
//
// In menu mode the same hole is a decoration: its animal comes and goes by itself forever
// and presses do nothing.
#include "platform/core/object.h"
#include "platform/input/pointer_events.h"
#include "platform/timing/tween.h"

namespace pr {

class ParticleSystem;
class SmartEyes;

class Hole : public Component, public PointerHandler {
 public:
  static constexpr float kRiseTime = 0.3f;
  static constexpr float kMenuRiseTime = 0.6f;
  static constexpr float kMenuPause = 3;
  // How long the hammer takes to land, and the dizzy sinking after it.
  static constexpr float kHitDelay = 0.15f;
  static constexpr float kDizzyTime = 2.5f;
  static constexpr float kDizzyY = -0.3f;

  ObjectRef Animal;
  Ref<ParticleSystem> ps_vertigo;
  Ref<ParticleSystem> ps_splash;
  bool free = false;
  bool menu_mode = false;
  // The eyes of the look that is up (found when it comes up).
  Ref<SmartEyes> eyes;
  float yHide = -1.65f;
  // Up and hittable.
  bool active = false;

  void Start() override;
  void OnPointerDown(const PointerEventData& data) override;

  // Raises the animal in a random look, if the hole is free.
  void ShowAnimal();
  void HideAnimal();
  // The hammer has landed: dizzy eyes and stars, a slow sinking, then down.
  void AnimalHit();
  // Sets `active`.
  void Activate() { active = true; }
  // Playback speed of every animation controller under the animal.
  void SetAnimatorSpeed(float speed);

  float riseTime() const { return menu_mode ? kMenuRiseTime : kRiseTime; }
  // The look showing now, or nullptr.
  SceneObject* look() const;

 private:
  void StopAnimations();
  TweenRef move_;
};

}  // namespace pr
