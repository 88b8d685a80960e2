/*
 * Runs the real app frame by frame for a test. Input helpers queue a pointer event and then run
 * frames, so the app has handled it when they return. Reading helpers look up objects by name
 * through Find, or read the mixer's log of started clips. Start must succeed before frames or
 * input are used, since those go straight to the app; Now and Find also work without one and give
 * 0 or null.
 */
#include "tests/game_fixture.h"

#include <cmath>
#include <cstdio>

#include "app/sound_controller.h"
#include "framework/back_button.h"
#include "framework/victory.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/base/random.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pr::test {

GameFixture::GameFixture() = default;

GameFixture::~GameFixture() {
  // The app goes while the data folder and the log capture still exist.
  app_.reset();
  // The override is global, so it is lifted for whatever test comes next.
  SetSystemLanguageOverride(std::nullopt);
}

::testing::AssertionResult GameFixture::Start(const SceneStart& start) {
  if (app_) {
    app_->Shutdown();
    app_.reset();
  }
  // The back button's two flags are app-wide and outlive a scene; a fresh app starts with
  // them at their defaults, whatever an earlier test left.
  BackButton::NeedConfirm = true;
  BackButton::Interactable = true;
  // Seed, language and the cleared sound log all come before Init, so random draws, texts and
  // sounds made while the scene loads already count as part of this run.
  Random::Seed(start.seed);
  SetSystemLanguageOverride(start.language);
  Audio::mixer().ClearStarts();
  Options o;
  o.headless = true;
  o.width = start.width;
  o.height = start.height;
  o.scene = start.scene;
  o.autoplay = start.autoplay;
  app_ = std::make_unique<App>();
  if (!app_->Init(o)) {
    // A half-started app is dropped, so Find and Now afterwards behave as if none had been
    // started.
    app_.reset();
    return ::testing::AssertionFailure()
           << "the app did not start on the scene \""
           << (start.scene.empty() ? "<build index 0>" : start.scene) << "\"";
  }
  return ::testing::AssertionSuccess();
}

double GameFixture::Now() const { return app_ ? app_->engine().time().time : 0; }

void GameFixture::Frames(int count) {
  for (int i = 0; i < count; ++i) app_->Frame();
}

// At 60 frames a second, Run(0.12) is 7.2 and gives 7 frames; Run(0.005) is 0.3 and gives none.
void GameFixture::Run(double seconds) { Frames(static_cast<int>(std::lround(seconds * 60))); }

::testing::AssertionResult GameFixture::RunUntil(const std::function<bool()>& done,
                                                 const std::string& what, double maxSeconds) {
  const int limit = static_cast<int>(std::lround(maxSeconds * 60));
  const double from = Now();
  // A condition that already holds costs no frame. The default ten seconds allow 600 frames.
  for (int i = 0; i < limit; ++i) {
    if (done()) return ::testing::AssertionSuccess();
    app_->Frame();
  }
  // The loop checks before each frame, so this last look is needed to notice a condition that the
  // final frame made true.
  if (done()) return ::testing::AssertionSuccess();
  char when[96];
  std::snprintf(when, sizeof when, " after %d frames (%.2f s, from game time %.2f s)", limit,
                Now() - from, from);
  return ::testing::AssertionFailure() << "still waiting for " << what << when;
}

Vec2 GameFixture::ScreenOf(Vec3 world) {
  const Camera* cam = Camera::Main();
  if (!cam) {
    ADD_FAILURE() << "no main camera to place a world point on the screen";
    return {};
  }
  const Vec3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

Vec2 GameFixture::ScreenOf(SceneObject* object) {
  // An interface object is placed by its rectangle, so its world position is used only when it has
  // none. The object must not be null; the Tap overloads check that first.
  if (auto* rect = object->GetComponent<RectTransform>()) return rect->GetScreenRect().center();
  return ScreenOf(object->position());
}

void GameFixture::Press(Vec2 screen, int finger) {
  app_->input().PointerDown(finger, screen);
  app_->Frame();
}

void GameFixture::MoveTo(Vec2 screen, int finger) {
  app_->input().PointerMove(finger, screen);
  app_->Frame();
}

void GameFixture::Release(Vec2 screen, int finger) {
  app_->input().PointerUp(finger, screen);
  app_->Frame();
}

// Runs heldFrames + 1 frames, two by default. With heldFrames at 0 the press and the release would
// reach the app in the same frame.
void GameFixture::Tap(Vec2 screen, int heldFrames) {
  app_->input().PointerDown(0, screen);
  Frames(heldFrames);
  Release(screen);
}

void GameFixture::Tap(SceneObject* object) {
  if (!object) {
    ADD_FAILURE() << "tap on a missing object";
    return;
  }
  Tap(ScreenOf(object));
}

// Checks for itself instead of passing the pointer on, so that the failure can give the name. Find
// also returns inactive objects, so a hidden one is still tapped at its place.
void GameFixture::Tap(const std::string& name) {
  SceneObject* o = Find(name);
  if (!o) {
    ADD_FAILURE() << "tap on " << name << ": no such object";
    return;
  }
  Tap(ScreenOf(o));
}

void GameFixture::Drag(Vec2 from, Vec2 to, int steps, int finger) {
  Press(from, finger);
  // Starts at 1 because the press already happened at the start point. From x = 0 to 60 in 6 steps
  // the moves land on 10, 20 and so on to 60, and the whole drag takes 8 frames.
  for (int i = 1; i <= steps; ++i)
    MoveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)), finger);
  Release(to, finger);
}

void GameFixture::Hold(Vec2 screen, double seconds, int finger) {
  // Queued without a frame of its own, so holding for 0.5 s is 30 frames plus the one for the
  // release.
  app_->input().PointerDown(finger, screen);
  Run(seconds);
  Release(screen, finger);
}

SceneObject* GameFixture::Find(const std::string& name) const {
  if (!app_) return nullptr;
  Engine& e = app_->engine();
  if (Scene* active = e.activeScene())
    if (SceneObject* o = active->FindDeep(name)) return o;
  // The active scene was searched above and is skipped. When a name occurs in several scenes, the
  // active one wins.
  for (const auto& s : e.scenes())
    if (s.get() != e.activeScene() && s->isLoaded())
      if (SceneObject* o = s->FindDeep(name)) return o;
  return nullptr;
}

bool GameFixture::Shown(const std::string& name) const {
  const SceneObject* o = Find(name);
  return o && o->activeInHierarchy();
}

bool GameFixture::Celebrating() const {
  const VictorySystem* v = VictorySystem::Instance();
  return v && v->Running();
}

// An empty result can mean a missing object, no text component or an empty text; use Shown or Get
// to tell them apart.
std::string GameFixture::TextOf(const std::string& name) const {
  const SceneObject* o = Find(name);
  if (!o) return {};
  if (const Text* t = o->GetComponent<Text>()) return t->text;
  const Text* t = o->GetComponentInChildren<Text>();
  return t ? t->text : std::string();
}

std::string GameFixture::SpriteOf(const std::string& name) const {
  const SceneObject* o = Find(name);
  if (!o) return {};
  // A SpriteRenderer decides the answer even when its path is empty; the Image is not looked at
  // then.
  if (const auto* sprite = o->GetComponent<SpriteRenderer>()) return sprite->sprite;
  if (const auto* image = o->GetComponent<Image>()) return image->sprite;
  return {};
}

std::vector<std::string> GameFixture::SoundsStarted() const {
  std::vector<std::string> names;
  for (const VoiceStart& v : Audio::mixer().starts()) names.push_back(v.clip);
  return names;
}

// Counts exact name matches in the log, including clips that have long finished.
int GameFixture::PlayCount(const std::string& clip) const {
  int n = 0;
  for (const VoiceStart& v : Audio::mixer().starts()) n += v.clip == clip;
  return n;
}

bool GameFixture::SoundPlaying(const std::string& clip) const {
  const SoundController* sound = SoundController::Instance();
  if (!sound) return false;
  // A slot may hold no player and a player no clip, so both are checked before the name is read.
  for (const auto& src : sound->sources)
    if (src && src->isPlaying() && src->clip() && src->clip()->name() == clip) return true;
  return false;
}

// Affects SoundsStarted and PlayCount only; SoundPlaying reads the players and not this log.
void GameFixture::ClearSounds() { Audio::mixer().ClearStarts(); }

}  // namespace pr::test
