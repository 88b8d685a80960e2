#pragma once
// Scene management: the build list, loading scenes by name or build index in the
// background with held activation, and switching to them.
//
//   SceneManager scenes(engine);            // reads <asset root>/scenes/build.json
//   auto load = scenes.LoadSceneAsync("menu");
//   load->allowSceneActivation = false;     // progress stops at 0.9
//   ...                                     // later, when the screen is covered:
//   load->allowSceneActivation = true;      // activated at the end of a frame
//
// The build list names the scenes that have build indices (index 0: "splash",
// index 1: "menu"); any scene loads by name from <asset root>/scenes/<name>.json.
// Loading a scene replaces every loaded scene except the persistent one
// (Engine::DontDestroyOnLoad); the new scene becomes the active scene and the engine's
// scene-loaded handlers run.
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/engine.h"

namespace pr {

struct SceneData;

// A scene load in progress. Read and set it on the main thread.
class SceneLoadOperation {
 public:
  SceneLoadOperation() = default;
  SceneLoadOperation(const SceneLoadOperation&) = delete;
  SceneLoadOperation& operator=(const SceneLoadOperation&) = delete;
  ~SceneLoadOperation();

  // 0..0.9 while the file is read and parsed; 0.9 while activation is held; 1 once done.
  float progress() const { return progress_.load(std::memory_order_relaxed); }
  // True once the scene is active, or once the load has failed.
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& sceneName() const { return name_; }
  // While false, a parsed scene waits at 0.9 instead of activating.
  bool allowSceneActivation = true;

 private:
  friend class SceneManager;
  std::string name_;
  int buildIndex_ = -1;
  std::string path_;
  std::atomic<float> progress_{0};
  std::atomic<bool> parsed_{false};  // set by the reader once data_/errors_ are final
  bool done_ = false;
  bool failed_ = false;
  std::unique_ptr<SceneData> data_;
  std::vector<std::string> errors_;
  std::thread reader_;
};

class SceneManager : public System {
 public:
  // Joins the engine's frame (EndOfFrame stage) and reads the build list. Destroy it
  // before the engine.
  explicit SceneManager(Engine& engine);
  ~SceneManager() override;
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // The scene manager of this run (the most recently created one still alive).
  static SceneManager* Current();

  // Reads <asset root>/scenes/build.json again; false (logged) when it is unusable.
  bool LoadBuildList();
  // Number of scenes in the build list.
  int sceneCount() const { return static_cast<int>(buildList_.size()); }
  // Build index of a scene name, -1 when it is not in the build list.
  int BuildIndexOf(std::string_view name) const;
  // Name at a build index, "" when out of range.
  std::string SceneNameAt(int buildIndex) const;
  std::string activeSceneName() const;

  // The file of the scene `name`: <asset root>/scenes/<name>.json.
  static std::string ScenePath(std::string_view name);
  // Whether `name` is a valid scene name whose file exists (a game in this build).
  static bool SceneExists(std::string_view name);

  // Starts loading; an unknown scene gives a failed, done operation (error logged) and
  // changes nothing. Loads activate in the order they were started.
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  // Reads, builds and activates at once. False (logged) when the scene cannot be loaded,
  // in which case nothing changes.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);

  void EndOfFrame(Engine& engine) override;

  // Reads and parses on the main thread when a load starts (progress then stands at 0.9 at
  // once), so that fixed-step runs (tests, bots, screenshots) do not depend on how fast a
  // thread happens to be. Off by default: the window build reads in the background.
  void SetReadOnMainThread(bool on) { readOnMainThread_ = on; }

 private:
  std::shared_ptr<SceneLoadOperation> Start(std::string_view name, int buildIndex);
  static void Read(SceneLoadOperation& op);
  // Builds the parsed scene, replaces the loaded scenes with it and activates it.
  bool Activate(SceneLoadOperation& op, bool atEndOfFrame);
  void Finish(SceneLoadOperation& op, bool ok);

  Engine& engine_;
  std::vector<std::string> buildList_;
  std::deque<std::shared_ptr<SceneLoadOperation>> queue_;
  SceneManager* previous_ = nullptr;
  bool readOnMainThread_ = false;
};

}  // namespace pr
