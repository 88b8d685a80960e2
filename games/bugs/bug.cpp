/*
 * Colours an insect, sets its legs walking and turns it into a splat when squashed. UpdateColor
 * prepares the splat by tinting its shapes and switching them off, and Splash later shows one of
 * them. Splash first tells listeners, then moves the drops and the splat out of the insect's
 * object, and destroys that object last, so the traces outlive it.
 */
#include "games/bugs/bug.h"

#include "app/sound_controller.h"
#include "framework/eyes.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/data/asset_fields.h"
#include "platform/data/register.h"
#include "platform/render/particles.h"
#include "platform/render/sprite.h"
#include "platform/timing/animator.h"
#include "platform/timing/tween.h"

namespace pr {

namespace {

constexpr float kLegSpeed = 5;

// Silent when the clip is not set or no sound controller exists.
void PlayClip(const ClipPtr& clip) {
  if (!clip) return;
  if (SoundController* sound = SoundController::Instance()) sound->PlayAudio(clip, false, 1, 0);
}

}  // namespace

void Bug::Start() {
  UpdateColor();
  if (SceneObject* splat = splashParent.get()) splat->SetActive(false);
}

void Bug::UpdateColor() {
  for (const Ref<SpriteRenderer>& sprite : ColorSprites)
    if (SpriteRenderer* s = sprite.get()) s->color = color;
  if (auto* eyes = gameObject()->GetComponentInChildren<SmartEyes>(true)) eyes->SetColor(eyeColor);
  if (ParticleSystem* p = p_splash.get()) p->startColor = color;
  if (SceneObject* splat = splashParent.get()) {
    std::vector<SpriteRenderer*> shapes;
    splat->GetComponentsInChildren(shapes, true);
    for (SpriteRenderer* s : shapes) {
      s->color = color;
      // The search also returns a renderer on the splat object itself; that one is left alone, as
      // switching it off here would hide its children with it.
      if (s->gameObject() != splat) s->gameObject()->SetActive(false);
    }
  }
}

// Runs at every enabling, so an insect switched off and on again gets its legs restarted.
void Bug::OnEnable() { StartRoutine(StartLegs()); }

// The legs' controllers settle their scene data on first use; a frame later every one of
// them is surely there.
Routine Bug::StartLegs() {
  co_await NextFrame();
  for (const Ref<Animator>& leg : Legs)
    if (Animator* a = leg.get()) {
      a->SetTrigger("Go");
      a->SetSpeed(kLegSpeed);
    }
}

void Bug::OnPointerDown(const PointerEventData&) {
  if (splashed) return;
  // Marked first: a second finger on the same insect in the same frame finds it squashed.
  splashed = true;
  Splash();
}

void Bug::Splash() {
  // Set here as well, since Splash can be called without a press, as a scene operation; later
  // presses and BugSaved then see the insect as squashed.
  splashed = true;
  Splashed.Raise();

  if (SceneObject* body = bug.get()) body->SetActive(false);
  if (ParticleSystem* p = p_splash.get()) {
    SceneObject* drops = p->gameObject();
    // Detached with its world place kept, or the burst would vanish with the insect destroyed
    // below.
    if (drops->IsChildOf(gameObject())) drops->SetParent(nullptr, true);
  }
  if (SceneObject* splat = splashParent.get()) {
    const int r = Random::Range(0, 3);
    if (SceneObject* shape = splat->GetChild(static_cast<size_t>(r))) shape->SetActive(true);
    // Scaled to zero before it is activated, so the splat is not seen at full size before it
    // grows.
    splat->SetLocalScale({0, 0, 0});
    Tweens::Scale(splat, Random::Range(1.0f, 1.4f), kSplatGrow).SetEase(Ease::OutCirc);
    splat->SetLocalRotation(Random::Range(0.0f, 360.0f));
    splat->SetActive(true);
    // Should the game have left it here, it must not go with the insect.
    if (splat->IsChildOf(gameObject())) splat->SetParent(gameObject()->parent(), true);
  }
  if (ParticleSystem* p = p_splash.get()) p->Emit(kSplashParticles);
  if (SoundController* sound = SoundController::Instance()) {
    sound->PlaySound(Random::Value() > 0.5f ? "splash_1" : "splash_2", 1);
    sound->PlaySound("crack", 1);
  }
  PlayClip(ouch_sound);
  engine().Destroy(gameObject());
}

void Bug::BugSaved() {
  if (!splashed) PlayClip(hehe_sound);
}

PR_REGISTER_COMPONENT(Bug) {
  t.Field("eyeColor", &Bug::eyeColor);
  t.Field("color", &Bug::color);
  t.Field("ColorSprites", &Bug::ColorSprites);
  t.Field("Legs", &Bug::Legs);
  t.Field("splashParent", &Bug::splashParent);
  t.Field("bug", &Bug::bug);
  t.Field("p_splash", &Bug::p_splash);
  t.Field("ouch_sound", &Bug::ouch_sound);
  t.Field("hehe_sound", &Bug::hehe_sound);
  t.Op("Splash", &Bug::Splash);
  t.Op("BugSaved", &Bug::BugSaved);
}

}  // namespace pr
