#pragma once
// The engine context: scenes, time, the frame order, and the schedulers that belong to it.
//
// One frame, in this order (Engine::Frame is the only place that runs it):
//   1. time       the clock advances (a long stall is clamped, then scaled)
//   2. input      systems' Input stage (pointer and keyboard events are delivered)
//   3. update     Start for components on their first frame, then every Update
//   4. routines   schedulers of the Routines stage, then of the TimedCalls stage: routines
//                 whose wait is over resume; timed calls that are due run
//   5. tweens     schedulers of the Tweens stage: every running tween steps
//   6. physics    systems' Physics stage (the step, then the buffered contacts)
//   7. late       every LateUpdate
//   8. render     systems' Render stage
//   9. end        every scheduler's end-of-frame step: routines waiting for the end of the
//                 frame resume
//  10. flush      destroyed objects and components are freed, unloading scenes go,
//                 then systems' EndOfFrame stage (scene loading and activation)
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/scheduler.h"
#include "platform/core/time.h"

namespace pr {

class RoutineScheduler;
class TimedCalls;
class TweenManager;

// A subsystem that takes part in the frame at fixed stages (input, physics, rendering,
// scene loading). Systems are owned elsewhere and must outlive their registration.
class System {
 public:
  virtual ~System() = default;
  virtual void Input(Engine&) {}
  virtual void Physics(Engine&) {}
  virtual void Render(Engine&) {}
  virtual void EndOfFrame(Engine&) {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this run (the most recently created one still alive).
  static Engine* Current();

  Time& time() { return time_; }
  const Time& time() const { return time_; }

  // Runs one frame with a real time step of `realDelta` seconds.
  void Frame(float realDelta);

  // Scenes. A new scene is built while not yet loaded: its components get their
  // creation-time steps when it is activated.
  Scene* CreateScene(std::string name, int buildIndex = -1);
  void ActivateScene(Scene* scene, bool makeActive = true);
  // Unloads at the frame's flush point.
  void UnloadScene(Scene* scene);
  Scene* activeScene() const { return active_; }
  void SetActiveScene(Scene* scene) { active_ = scene; }
  Scene* FindScene(const std::string& name) const;
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  // The scene of objects that survive scene changes.
  Scene* persistentScene();
  void DontDestroyOnLoad(SceneObject* object);

  // Called after a scene has been activated.
  using SceneLoadedHandler = std::function<void(Scene&)>;
  int AddSceneLoadedHandler(SceneLoadedHandler handler);
  void RemoveSceneLoadedHandler(int token);

  // Creates an object in the active scene (or under `parent`, in the parent's scene).
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);

  // Destroy marks at once (references read as none from now on, routines stop) and frees
  // at the frame's flush point.
  void Destroy(SceneObject* object);
  void Destroy(Component* component);
  // Frees everything marked now; the frame loop calls it, tests may too.
  void FlushDestroyed();
  // Destroys and frees every object of every scene, the persistent one included (their
  // destroy steps run now, while the systems they use still exist).
  void DestroyAllObjects();

  // First component of type T on an active object of any loaded scene.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& s : scenes_)
      if (s->isLoaded())
        if (T* t = s->FindComponent<T>(includeInactive)) return t;
    return nullptr;
  }

  // Quitting: anything may ask for it; the driver sees the request after the frame and
  // tells every live component (OnApplicationQuit) before it stops.
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  void NotifyApplicationQuit();

  void AddSystem(System* system);
  void RemoveSystem(System* system);

  // Schedulers: one of every registered kind, made when the engine is built, plus any added
  // here (owned by the engine from then on, stepped from the next stage of their kind).
  Scheduler& AddScheduler(SchedulerStage stage, std::unique_ptr<Scheduler> scheduler);
  Scheduler& SchedulerOfKind(int kind) { return *byKind_[static_cast<size_t>(kind)]; }
  // The standard kinds, defined beside them in platform/timing/.
  RoutineScheduler& routines();
  TimedCalls& timedCalls();
  TweenManager& tweens();

  // While a construction scope is open, new components wait with their creation-time
  // and enable steps; when the outermost scope closes they run, all creation-time steps
  // first, so a template's components see each other fully built.
  class ConstructionScope {
   public:
    explicit ConstructionScope(Engine& e) : engine_(e) { ++engine_.constructionDepth_; }
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

   private:
    Engine& engine_;
  };

 private:
  friend class SceneObject;
  friend class Component;
  friend class Scene;

  void OnComponentAdded(Component* c);
  void OnActivityChanged(SceneObject* root);
  void Wake(Component* c);
  void Sleep(Component* c);
  void MarkDestroyed(SceneObject* o);
  void RunUpdates();
  void RunLateUpdates();
  void FreeObject(SceneObject* o);

  Time time_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* active_ = nullptr;
  Scene* persistent_ = nullptr;
  std::vector<System*> systems_;
  std::vector<std::pair<int, SceneLoadedHandler>> sceneLoaded_;
  int nextHandlerToken_ = 1;
  bool quitRequested_ = false;

  std::vector<ComponentId> pendingComponents_;
  int constructionDepth_ = 0;

  std::vector<SceneObject*> destroyQueue_;
  std::vector<Component*> destroyComponentQueue_;
  std::vector<Scene*> unloadQueue_;
  std::vector<Component*> frameList_;

  struct StagedScheduler {
    SchedulerStage stage;
    std::unique_ptr<Scheduler> scheduler;
  };
  void StepSchedulers(SchedulerStage stage);
  std::vector<StagedScheduler> schedulers_;  // in the order they were added
  std::vector<Scheduler*> byKind_;           // by kind index
  Engine* previous_ = nullptr;
};

}  // namespace pr
