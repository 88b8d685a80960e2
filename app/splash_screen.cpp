/*
 * Runs the splash animation while the next scene loads behind it. Awake finds the letters and the
 * hand by name and hides the letters; Start then launches independent routines for the load, each
 * letter and the hand. The load routine alone decides when the splash ends and does not wait for
 * the letters.
 */
#include "app/splash_screen.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/ui/canvas.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/register.h"
#include "platform/data/scene_manager.h"
#include "platform/ui/image.h"

namespace pr {

namespace {

SceneObject* FindActiveByName(Engine& engine, const std::string& name) {
  for (const auto& scene : engine.scenes()) {
    // The active scene is searched even before it reports itself loaded, so a lookup made from
    // Awake does not depend on that flag.
    if (!scene->isLoaded() && scene.get() != engine.activeScene()) continue;
    SceneObject* found = nullptr;
    for (const auto& root : scene->roots()) {
      root->ForEachInTree([&](SceneObject& o) {
        // The walk visits the whole tree, so the test on found keeps the first match.
        if (!found && o.name() == name && o.activeInHierarchy()) found = &o;
      });
      if (found) return found;
    }
  }
  return nullptr;
}

void SetOpacity(Image* img, float a) {
  if (!img) return;
  Color c = img->GetColor();
  c.a = a;
  img->SetColor(c);
}

}  // namespace

std::string SplashScreen::LetterName(int i) const {
  std::string name = letterNameFormat;
  const size_t at = name.find("{0}");
  // Replaces the first placeholder only: "L{0}" with i = 2 gives "L2".
  if (at != std::string::npos) name.replace(at, 3, std::to_string(i));
  return name;
}

// Eases from 0 to 1 with an overshoot: t = 0 gives 0, t = 0.5 gives about 1.088, and t = 1 gives
// exactly 1.
float SplashScreen::BackOut(float t) {
  const float u = t - 1;
  return 1 + u * u * (2.70158f * u + 1.70158f);
}

void SplashScreen::Awake() {
  const int count = std::max(0, lettersCount);
  // A letter that is not found leaves a null slot, so the others keep their index and with it
  // their delay.
  _letters.assign(static_cast<size_t>(count), nullptr);
  _letterImages.assign(static_cast<size_t>(count), nullptr);
  for (int i = 0; i < count; ++i) {
    SceneObject* o = FindActiveByName(engine(), LetterName(i));
    if (!o) continue;
    _letters[static_cast<size_t>(i)] = o->GetComponent<RectTransform>();
    Image* img = o->GetComponent<Image>();
    _letterImages[static_cast<size_t>(i)] = img;
    // Hidden at once, since a letter's routine sets its opacity only after the delay.
    SetOpacity(img, 0);
  }
  if (SceneObject* hand = FindActiveByName(engine(), handPivotName))
    _hand = hand->GetComponent<RectTransform>();
}

void SplashScreen::Start() {
  StartRoutine(LoadMainScene());
  for (size_t i = 0; i < _letters.size(); ++i)
    if (_letters[i])
      StartRoutine(AnimateLetter(_letters[i], _letterImages[i], letterDelay * static_cast<float>(i)));
  if (_hand) StartRoutine(AnimateHand());
}

Routine SplashScreen::AnimateLetter(Ref<RectTransform> letter, Ref<Image> img, float delay) {
  const Vec2 p0 = letter->anchoredPosition;
  const float r0 = letter->gameObject()->localRotation();
  const Vec2 p1{p0.x, letterTargetY};
  co_await WaitSeconds(delay);
  float elapsed = 0;
  while (elapsed < letterDuration) {
    elapsed += engine().time().deltaTime;
    const float t = std::clamp(letterDuration > 0 ? elapsed / letterDuration : 1.0f, 0.0f, 1.0f);
    const float e = BackOut(t);
    // The letter can be destroyed between frames, so the reference is tested after each wait.
    if (!letter) co_return;
    letter->gameObject()->SetLocalRotation(r0 + e * 360);
    letter->anchoredPosition = p0 + (p1 - p0) * e;
    SetOpacity(img.get(), t);
    co_await NextFrame();
  }
  if (!letter) co_return;
  // The full turn ends at r0 + 360, so the plain start angle is restored. A letterDuration of 0
  // skips the loop and lands here directly.
  letter->gameObject()->SetLocalRotation(r0);
  letter->anchoredPosition = p1;
  SetOpacity(img.get(), 1);
}

Routine SplashScreen::AnimateHand() {
  // One swing from side to side takes handHalfPeriod: 0.5 gives 2π radians per second, a full
  // cycle each second. With 0 or less the hand stays at angle 0.
  const float omega = handHalfPeriod > 0 ? 2 * 3.14159265f / (2 * handHalfPeriod) : 0;
  for (;;) {
    if (!_hand) co_return;
    const float t = static_cast<float>(engine().time().time);
    _hand->gameObject()->SetLocalRotation(-handAmplitude * std::sin(omega * t));
    co_await NextFrame();
  }
}

Routine SplashScreen::LoadMainScene() {
  SceneManager* scenes = SceneManager::Current();
  // The scene to load has index 1, so at least two are needed.
  if (!scenes || scenes->sceneCount() < 2) co_return;
  std::shared_ptr<SceneLoadOperation> op = scenes->LoadSceneAsync(1);
  op->allowSceneActivation = false;
  float timer = 0;
  for (;;) {
    // Activation is held, so 0.9 is taken as ready instead of waiting for 1. The timer keeps the
    // splash up for at least two seconds even when loading is quicker.
    if (op->progress() >= 0.9f && timer >= 2) {
      Log("Splash Finished");
      op->allowSceneActivation = true;
      co_return;
    }
    timer += engine().time().deltaTime;
    co_await NextFrame();
  }
}

PR_REGISTER_COMPONENT(SplashScreen) {
  t.Field("letterNameFormat", &SplashScreen::letterNameFormat);
  t.Field("lettersCount", &SplashScreen::lettersCount);
  t.Field("letterDelay", &SplashScreen::letterDelay);
  t.Field("letterDuration", &SplashScreen::letterDuration);
  t.Field("letterTargetY", &SplashScreen::letterTargetY);
  t.Field("handPivotName", &SplashScreen::handPivotName);
  t.Field("handAmplitude", &SplashScreen::handAmplitude);
  t.Field("handHalfPeriod", &SplashScreen::handHalfPeriod);
}

}  // namespace pr
