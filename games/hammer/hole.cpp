/*
 * Runs an animal through a cycle of rising, standing and sinking, with a dizzy detour when it is
 * hit. ShowAnimal starts the cycle only from free, which returns once the animal is fully down;
 * active covers just the time it stands up and has not been hit. Delayed calls and tween
 * completions lead from one step to the next, and move_ holds the current movement so that a new
 * one can stop it.
 */
#include "games/hammer/hole.h"

#include <vector>

#include "framework/eyes.h"
#include "games/hammer/game_hammer.h"
#include "platform/audio/audio_source.h"
#include "platform/base/random.h"
#include "platform/data/register.h"
#include "platform/render/particles.h"
#include "platform/timing/animator.h"

namespace pr {

void Hole::Start() {
  if (SceneObject* animal = Animal.get()) animal->SetLocalPosition({0, yHide, 0});
  // Must come before ShowAnimal, which returns at once while the hole is not free.
  free = true;
  if (menu_mode) ShowAnimal();
}

SceneObject* Hole::look() const {
  SceneObject* animal = Animal.get();
  if (!animal) return nullptr;
  for (size_t i = 1; i < animal->childCount(); ++i)
    if (animal->GetChild(i)->activeSelf()) return animal->GetChild(i);
  return nullptr;
}

void Hole::StopAnimations() { move_.Kill(); }

void Hole::ShowAnimal() {
  SceneObject* animal = Animal.get();
  if (!free || !animal) return;
  if (ParticleSystem* splash = ps_splash.get()) {
    splash->startDelay = 0;
    splash->Emit(30);
  }
  // Cleared before the rise begins, so further calls do nothing until the animal is down again.
  free = false;
  const float standTime = Random::Range(0.05f, 1.0f);

  move_.Kill();
  move_ = Tweens::MoveLocalY(animal, 0, riseTime())
              .SetEase(Ease::OutQuart)
              .OnComplete([this, standTime] {
                // Presses during the rise are ignored, and the standing time counts from here:
                // with 0.4 s in play, the sinking starts 0.7 s after ShowAnimal.
                active = true;
                Invoke("HideAnimal", standTime, [this] { HideAnimal(); });
              });

  const size_t count = animal->childCount();
  if (count > 1) {
    for (size_t i = 1; i < count; ++i) animal->GetChild(i)->SetActive(false);
    // With 4 children the draw gives 1, 2 or 3, so the shared child 0 is never switched.
    animal->GetChild(static_cast<size_t>(Random::Range(1, static_cast<int>(count))))->SetActive(true);
  }

  // Searched after the looks are switched, so that the eyes belong to the look just chosen.
  eyes = animal->GetComponentInChildren<SmartEyes>();
  if (SmartEyes* e = eyes.get(); e && !menu_mode) {
    e->EyeState = EyeStates::Centered;
    // A look that was hit before blinks again when it comes back.
    e->blinking = true;
    if (GameHammer* game = GameHammer::instance) e->SetColor(game->GetRandomColor());
  }
  // Also undoes the slow playback left by a hit in the previous round.
  SetAnimatorSpeed(3);
  if (!menu_mode)
    if (auto* voice = animal->GetComponentInChildren<AudioSource>()) voice->Play();
}

// Reached both when the standing time runs out and when the dizzy sinking ends; in the second case
// the animal goes down from kDizzyY.
void Hole::HideAnimal() {
  SceneObject* animal = Animal.get();
  active = false;
  StopAnimations();
  if (!animal) return;
  if (ParticleSystem* splash = ps_splash.get()) {
    splash->startDelay = 0.1f;
    splash->Emit(20);
  }
  move_ = Tweens::MoveLocalY(animal, yHide, riseTime())
              .SetEase(Ease::OutCubic)
              .OnComplete([this] {
                free = true;
                if (menu_mode) Invoke("ShowAnimal", kMenuPause, [this] { ShowAnimal(); });
              });
}

void Hole::OnPointerDown(const PointerEventData&) {
  if (!active || menu_mode) return;
  GameHammer* game = GameHammer::instance;
  // Once the time is up nothing more is hit: the counter is on its way to its spot.
  if (!game || game->state != Game::State::Playing) return;
  SceneObject* animal = Animal.get();
  if (!animal) return;
  const Vec3 at = animal->position();
  game->AnimalHit({at.x, at.y});
  // Stops the pending HideAnimal, which could otherwise sink the animal before the hammer lands.
  // It has to precede the Invoke below, or it would cancel that call too.
  CancelInvoke();
  // A second press before the hammer lands is not counted.
  active = false;
  Invoke("AnimalHit", kHitDelay, [this] { AnimalHit(); });
}

void Hole::AnimalHit() {
  if (SmartEyes* e = eyes.get()) {
    e->blinking = false;
    e->EyeState = EyeStates::Vertigo;
  }
  if (ParticleSystem* stars = ps_vertigo.get()) stars->Emit(8);
  StopAnimations();
  if (SceneObject* animal = Animal.get())
    move_ = Tweens::MoveLocalY(animal, kDizzyY, kDizzyTime)
                .SetEase(Ease::Linear)
                .OnComplete([this] { HideAnimal(); });
  SetAnimatorSpeed(0.5f);
}

void Hole::SetAnimatorSpeed(float speed) {
  SceneObject* animal = Animal.get();
  if (!animal) return;
  std::vector<Animator*> animators;
  animal->GetComponentsInChildren(animators, true);
  for (Animator* a : animators) a->SetSpeed(speed);
}

PR_REGISTER_COMPONENT(Hole) {
  t.Field("Animal", &Hole::Animal);
  t.Field("ps_vertigo", &Hole::ps_vertigo);
  t.Field("ps_splash", &Hole::ps_splash);
  t.Field("menu_mode", &Hole::menu_mode);
  t.Field("yHide", &Hole::yHide);
  t.Op("ShowAnimal", &Hole::ShowAnimal);
  t.Op("HideAnimal", &Hole::HideAnimal);
}

}  // namespace pr
