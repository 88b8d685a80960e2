#pragma once
// The test fixture for scenes of the real app: the shell's App started headless on one scene,
// with a fresh data folder, a fixed random seed, the device language pinned and 1/60 s frames.
// A test drives it the way a child does, through pointer input at screen points, world points
// or objects, and reads back what is on screen and which sounds started.
//
//   class HammerTest : public test::GameFixture {
//     void SetUp() override { ASSERT_TRUE(Start({.scene = "hammer"})); }
//   };
//   TEST_F(HammerTest, ...) {
//     ASSERT_TRUE(RunUntil([&] { return Shown("Nail"); }, "the first nail", 3));
//     Tap("Nail");
//     EXPECT_EQ(PlayCount("hammer_1"), 1);
//   }
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/device/locale.h"
#include "shell/app.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr::test {

// How a scene is started.
struct SceneStart {
  std::string scene;  // empty: build index 0 (the splash)
  // Small by default: the software renderer draws every frame.
  int width = 320;
  int height = 180;
  uint64_t seed = 1;
  // The device language; nullopt leaves it to the system's locale.
  std::optional<int> language = lang::English;
  bool autoplay = false;
};

class GameFixture : public ::testing::Test {
 protected:
  GameFixture();
  ~GameFixture() override;

  // Seeds the random source and starts the app on the scene, after shutting down one started
  // before (the data folder stays, so a second Start is a restart). Failure names the scene.
  ::testing::AssertionResult Start(const SceneStart& start);
  // The running app (Start first).
  App& app() { return *app_; }
  Engine& engine() { return app_->engine(); }
  // Game time in seconds.
  double Now() const;

  // ---- time ----
  void Frames(int count);
  // Whole frames for `seconds` (rounded).
  void Run(double seconds);
  // Runs frames until `done` holds (checked before each frame); fails naming `what` and the
  // time waited once `maxSeconds` of frames have run without it.
  [[nodiscard]] ::testing::AssertionResult RunUntil(const std::function<bool()>& done,
                                                    const std::string& what,
                                                    double maxSeconds = 10);

  // ---- pointers ----
  // Screen pixels (y up) of a world point; of an object: the centre of its interface
  // rectangle, else its world position.
  static Vec2 ScreenOf(Vec3 world);
  static Vec2 ScreenOf(SceneObject* object);
  // One pointer event, then one frame.
  void Press(Vec2 screen, int finger = 0);
  void MoveTo(Vec2 screen, int finger = 0);
  void Release(Vec2 screen, int finger = 0);
  // Press, `heldFrames` frames, release, one frame.
  void Tap(Vec2 screen, int heldFrames = 1);
  void TapWorld(Vec3 world) { Tap(ScreenOf(world)); }
  // At the object's screen point; a missing object fails the test and taps nothing.
  void Tap(SceneObject* object);
  void Tap(const std::string& name);
  // Press at `from`, `steps` moves in a straight line (one frame each), release at `to`.
  void Drag(Vec2 from, Vec2 to, int steps = 6, int finger = 0);
  void DragWorld(Vec3 from, Vec3 to, int steps = 6) { Drag(ScreenOf(from), ScreenOf(to), steps); }
  // Press, `seconds` of frames still, release.
  void Hold(Vec2 screen, double seconds, int finger = 0);
  void HoldWorld(Vec3 world, double seconds) { Hold(ScreenOf(world), seconds); }

  // ---- finding ----
  // An object by exact name: the active scene first, then every other loaded scene (the
  // persistent one with the loader too), inactive objects included; nullptr when none.
  SceneObject* Find(const std::string& name) const;
  // The component T on the named object; nullptr (and a test failure) when either is missing.
  template <class T>
  T* Get(const std::string& name) const {
    SceneObject* o = Find(name);
    T* t = o ? o->GetComponent<T>() : nullptr;
    if (!t) ADD_FAILURE() << (o ? "no such component on " : "no object ") << name;
    return t;
  }
  // The first T on an active object of any loaded scene.
  template <class T>
  T* FindComponent() const {
    return app_ ? app_->engine().template FindObjectOfType<T>() : nullptr;
  }
  // Every T in the active scene, on active objects unless `includeInactive`.
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> out;
    if (Scene* s = app_ ? app_->engine().activeScene() : nullptr)
      for (const auto& root : s->roots()) root->GetComponentsInChildren(out, includeInactive);
    return out;
  }

  // ---- what is on screen ----
  // The named object exists and is active in the hierarchy.
  bool Shown(const std::string& name) const;
  // The scene's celebration is showing (its balloons are out).
  bool Celebrating() const;
  // The string of the Text on the named object or its first active child with one; "" when none.
  std::string TextOf(const std::string& name) const;
  // The art path of the SpriteRenderer (else the interface Image) on the named object.
  std::string SpriteOf(const std::string& name) const;

  // ---- sounds ----
  // Clip names the mixer was asked to start since Start (or ClearSounds), in order; the
  // headless run stays on the null device, which keeps this log.
  std::vector<std::string> SoundsStarted() const;
  int PlayCount(const std::string& clip) const;
  // A player of the sound service is playing this clip now.
  bool SoundPlaying(const std::string& clip) const;
  void ClearSounds();

  TempDataDir dir;
  LogCapture log;

 private:
  std::unique_ptr<App> app_;
};

}  // namespace pr::test
