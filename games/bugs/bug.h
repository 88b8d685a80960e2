#pragma once
// One insect of the bugs game: a coloured body with six walking legs and the shared eyes. A
// press squashes it: the body goes, a splat of its colour is left on the ground with a burst
// of drops, and Splashed tells the game. An insect that gets away giggles.
#include <vector>

#include "platform/audio/audio.h"
#include "platform/base/event.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/input/pointer_events.h"
#include "platform/timing/routine.h"

namespace pr {

class Animator;
class ParticleSystem;
class SpriteRenderer;

class Bug : public Component, public PointerHandler {
 public:
  using SplashAction = Event<>;
  // Raised when any insect is squashed, before its body goes.
  static inline SplashAction Splashed;

  // Splats grow in to a random size over this time.
  static constexpr float kSplatGrow = 0.2f;
  static constexpr int kSplashParticles = 35;

  Color eyeColor = Color::White();
  Color color = Color::White();
  std::vector<Ref<SpriteRenderer>> ColorSprites;
  std::vector<Ref<Animator>> Legs;
  // Holds three alternative splat shapes (children 0, 1, 2).
  ObjectRef splashParent;
  // The visible insect.
  ObjectRef bug;
  Ref<ParticleSystem> p_splash;
  ClipPtr ouch_sound;
  ClipPtr hehe_sound;
  bool splashed = false;

  void Start() override;
  void OnEnable() override;

  void OnPointerDown(const PointerEventData& data) override;
  // The squash: splat, drops, sounds; the insect object goes at the end of the frame.
  void Splash();
  // The insect got away: the giggle, unless it was squashed.
  void BugSaved();
  void UpdateColor();

 private:
  Routine StartLegs();
};

}  // namespace pr
