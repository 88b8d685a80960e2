/*
 * Runs the frame and manages the life of scenes, objects and components. Components enter through
 * OnComponentAdded or ActivateScene and get Awake and OnEnable at once, or when the outermost
 * ConstructionScope closes. They leave in two steps: Destroy marks them, removes their ids and
 * tells the schedulers, then FlushDestroyed runs OnDisable and OnDestroy and frees the memory. Raw
 * pointers held between those steps, such as frameList_, stay valid, so callbacks may destroy
 * objects while a list is being walked. Code that has to outlast a callback keeps ids and looks
 * them up again.
 */
#include "platform/core/engine.h"

#include <algorithm>

#include "platform/base/log.h"

namespace pr {
namespace {
Engine* g_current = nullptr;

struct SchedulerKind {
  SchedulerStage stage;
  SchedulerFactory create;
};

// A function-local static, so the list exists by the first registration even when that runs during
// static initialisation of another source file.
std::vector<SchedulerKind>& SchedulerKinds() {
  static std::vector<SchedulerKind> kinds;
  return kinds;
}
}  // namespace

int RegisterSchedulerKind(SchedulerStage stage, SchedulerFactory create) {
  SchedulerKinds().push_back({stage, create});
  // The index is the kind's number; it stays valid because kinds are only ever appended.
  return static_cast<int>(SchedulerKinds().size() - 1);
}

Engine::Engine() : previous_(g_current) {
  const std::vector<SchedulerKind>& kinds = SchedulerKinds();
  std::vector<size_t> order(kinds.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, not the kinds, because a kind's number is its position in that list. If kind 1
  // has the earlier stage it is created first, yet is still found at byKind_[1]. The stable sort
  // keeps registration order within a stage.
  std::stable_sort(order.begin(), order.end(),
                   [&kinds](size_t a, size_t b) { return kinds[a].stage < kinds[b].stage; });
  byKind_.resize(kinds.size());
  for (size_t k : order) byKind_[k] = &AddScheduler(kinds[k].stage, kinds[k].create(*this));
  // Set last, so while the factories above run, Current() still returns the previous engine.
  g_current = this;
}

Engine::~Engine() {
  // Scenes go first, while the schedulers still exist for their objects' destroy steps.
  for (auto& s : scenes_) UnloadScene(s.get());
  for (Scene* s : unloadQueue_)
    for (auto& r : s->roots_) Destroy(r.get());
  FlushDestroyed();
  // All schedulers hear of the end before the remaining scenes are cleared and before any
  // scheduler is deleted.
  for (size_t i = 0; i < schedulers_.size(); ++i) schedulers_[i].scheduler->EngineEnding();
  scenes_.clear();
  if (g_current == this) g_current = previous_;
  while (!schedulers_.empty()) schedulers_.pop_back();  // the last added goes first
}

Engine* Engine::Current() { return g_current; }

// ---- the frame ----

void Engine::Frame(float realDelta) {
  if (!(realDelta >= 0)) realDelta = 0;  // also rejects NaN
  // With maxDeltaTime 0.1 and timeScale 0.5, a 2 s stall gives a deltaTime of 0.05, while realTime
  // still grows by the full 2 s. A negative timeScale counts as 0.
  time_.unscaledDeltaTime = std::min(realDelta, time_.maxDeltaTime);
  time_.deltaTime = time_.unscaledDeltaTime * std::max(0.0f, time_.timeScale);
  time_.time += time_.deltaTime;
  time_.realTime += realDelta;
  ++time_.frameCount;

  // Walked by index because a system may add another from inside the call, which could invalidate
  // iterators.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Input(*this);
  RunUpdates();
  StepSchedulers(SchedulerStage::Routines);
  StepSchedulers(SchedulerStage::TimedCalls);
  StepSchedulers(SchedulerStage::Tweens);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Physics(*this);
  RunLateUpdates();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render(*this);
  for (size_t i = 0; i < schedulers_.size(); ++i) schedulers_[i].scheduler->StepEndOfFrame();

  FlushDestroyed();
  if (!unloadQueue_.empty()) {
    std::vector<Scene*> unloading;
    // The queue is emptied first, so an unload requested by a destroy step in this pass waits for
    // the next frame.
    unloading.swap(unloadQueue_);
    for (Scene* s : unloading)
      for (auto& r : s->roots_) Destroy(r.get());
    // Destroy steps have to run while the scene still exists; the erase below deletes it.
    FlushDestroyed();
    for (Scene* s : unloading) {
      auto it = std::find_if(scenes_.begin(), scenes_.end(), [s](const auto& p) { return p.get() == s; });
      if (it == scenes_.end()) continue;
      if (active_ == s) active_ = nullptr;
      scenes_.erase(it);
    }
    // The loop has no early exit, so the last loaded scene in the list, the one created latest,
    // becomes active.
    if (!active_)
      for (auto& sc : scenes_)
        if (sc->isLoaded() && sc.get() != persistent_) active_ = sc.get();
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndOfFrame(*this);
}

void Engine::RunUpdates() {
  // Built once per frame and used again by RunLateUpdates. A component created during Start or
  // Update is not on it and gets its first Start in a later frame.
  frameList_.clear();
  for (size_t i = 0; i < scenes_.size(); ++i) {
    Scene* s = scenes_[i].get();
    if (!s->isLoaded()) continue;
    for (auto& root : s->roots_) {
      if (!root->activeSelf()) continue;
      // Walk active objects only; an inactive object hides its subtree.
      std::vector<SceneObject*> stack{root.get()};
      while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->destroyed_ || !o->active_) continue;
        for (auto& c : o->components_)
          if (c->enabled_ && !c->destroyed_) frameList_.push_back(c.get());
        // Pushed in reverse so that the first child is popped first: children A and B are visited
        // as A, A's subtree, then B.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
      }
    }
  }
  // Every Start on the list comes before the first Update. The active state is asked again here
  // because an earlier Start may have switched this component off.
  for (size_t i = 0; i < frameList_.size(); ++i) {
    Component* c = frameList_[i];
    if (!c->started_ && c->awoken_ && c->isActiveAndEnabled()) {
      c->started_ = true;
      c->Start();
    }
  }
  for (size_t i = 0; i < frameList_.size(); ++i) {
    Component* c = frameList_[i];
    // A component enabled only during this loop has not started yet, so it is passed over until
    // the next frame.
    if (c->started_ && c->isActiveAndEnabled()) c->Update();
  }
}

void Engine::RunLateUpdates() {
  for (size_t i = 0; i < frameList_.size(); ++i) {
    Component* c = frameList_[i];
    if (c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
  }
}

// ---- lifecycle ----

void Engine::OnComponentAdded(Component* c) {
  SceneObject* o = c->object_;
  if (!o->scene_->isLoaded()) return;  // activation wakes the whole scene
  if (constructionDepth_ > 0) {
    pendingComponents_.push_back(c->id_);
    return;
  }
  // On an inactive object nothing runs now; OnActivityChanged wakes the component once the object
  // becomes active.
  if (o->activeInHierarchy()) Wake(c);
}

Engine::ConstructionScope::~ConstructionScope() {
  if (--engine_.constructionDepth_ > 0) return;
  std::vector<ComponentId> pending;
  // Swapped out so that a new scope opened by an Awake or OnEnable below collects and runs its own
  // list.
  pending.swap(engine_.pendingComponents_);
  for (ComponentId id : pending) {
    Component* c = ComponentTable().Get(id);
    // The same id can be queued twice, by OnComponentAdded and by OnActivityChanged; awoken_ here
    // and enabledCalled_ below stop the steps from repeating. Components on inactive objects are
    // dropped from the list and wake on activation.
    if (!c || c->awoken_ || !c->object_->scene_->isLoaded() || !c->object_->activeInHierarchy()) continue;
    c->awoken_ = true;
    c->Awake();
  }
  // A second pass, so no OnEnable in this batch runs before every Awake has. The lookup is
  // repeated because an Awake may have destroyed a component.
  for (ComponentId id : pending) {
    Component* c = ComponentTable().Get(id);
    if (c && c->awoken_ && c->isActiveAndEnabled() && !c->enabledCalled_) {
      c->enabledCalled_ = true;
      c->OnEnable();
    }
  }
}

// Each flag is set before its callback, so a nested call cannot run the step twice. The enabled
// state is read after Awake, which may have changed it.
void Engine::Wake(Component* c) {
  if (c->destroyed_) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  if (c->isActiveAndEnabled() && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    c->OnEnable();
  }
}

void Engine::Sleep(Component* c) {
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
  // Told even when the component was already disabled and so gets no OnDisable.
  for (size_t i = 0; i < schedulers_.size(); ++i) schedulers_[i].scheduler->OwnerStopped(c->id_);
}

void Engine::OnActivityChanged(SceneObject* root) {
  if (!root->scene_ || !root->scene_->isLoaded()) return;
  std::vector<SceneObject*> tree;
  root->CollectTree(tree);
  // Ids are gathered first because the callbacks below may add or destroy components, which would
  // upset a walk over the tree.
  std::vector<ComponentId> ids;
  for (SceneObject* o : tree)
    for (auto& c : o->components_) ids.push_back(c->id_);
  // Inside a construction scope only activation is put off; deactivation goes on to Sleep at once.
  if (constructionDepth_ > 0 && root->activeInHierarchy()) {
    pendingComponents_.insert(pendingComponents_.end(), ids.begin(), ids.end());
    return;
  }
  for (ComponentId id : ids) {
    Component* c = ComponentTable().Get(id);
    if (!c) continue;
    if (c->object_->activeInHierarchy())
      Wake(c);
    else
      Sleep(c);
  }
}

// ---- scenes ----

Scene* Engine::CreateScene(std::string name, int buildIndex) {
  scenes_.push_back(std::make_unique<Scene>(*this, std::move(name), buildIndex));
  return scenes_.back().get();
}

void Engine::ActivateScene(Scene* scene, bool makeActive) {
  if (!scene || scene->loaded_) return;
  // Must be set before the scope below closes, since its destructor skips components of scenes
  // that are not loaded.
  scene->loaded_ = true;
  if (makeActive) active_ = scene;
  {
    // The block ends the scope before the handlers are called, so they see components already
    // awake, unless an outer scope is still open.
    ConstructionScope scope(*this);
    for (auto& r : scene->roots_) {
      std::vector<SceneObject*> tree;
      r->CollectTree(tree);
      for (SceneObject* o : tree)
        for (auto& c : o->components_) pendingComponents_.push_back(c->id_);
    }
  }
  // Handlers may add or remove handlers; walk a copy.
  auto handlers = sceneLoaded_;
  for (auto& h : handlers) h.second(*scene);
}

void Engine::UnloadScene(Scene* scene) {
  if (!scene || scene == persistent_) return;
  if (std::find(unloadQueue_.begin(), unloadQueue_.end(), scene) == unloadQueue_.end())
    unloadQueue_.push_back(scene);
}

void Engine::DestroyAllObjects() {
  // Destroy only marks and queues, so the root lists do not change while they are walked here.
  for (auto& s : scenes_)
    for (auto& r : s->roots_) Destroy(r.get());
  FlushDestroyed();
}

void Engine::NotifyApplicationQuit() {
  // Collect first: a quit handler may create or destroy objects.
  std::vector<ComponentId> ids;
  for (const auto& s : scenes_) {
    if (!s->isLoaded()) continue;
    for (const auto& r : s->roots())
      r->ForEachInTree([&](SceneObject& o) {
        for (const auto& c : o.components())
          if (!c->destroyed()) ids.push_back(c->id());
      });
  }
  for (ComponentId id : ids)
    if (Component* c = ComponentTable().Get(id)) c->OnApplicationQuit();
}

Scene* Engine::FindScene(const std::string& name) const {
  for (const auto& s : scenes_)
    if (s->name() == name && s.get() != persistent_) return s.get();
  return nullptr;
}

Scene* Engine::persistentScene() {
  if (!persistent_) {
    persistent_ = CreateScene("DontDestroyOnLoad", -1);
    // Marked loaded directly rather than through ActivateScene, so no scene-loaded handler runs
    // and the active scene stays as it was.
    persistent_->loaded_ = true;
  }
  return persistent_;
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
  if (!object || object->destroyed_) return;
  while (object->parent_) object = object->parent_;
  Scene* target = persistentScene();
  Scene* from = object->scene_;
  if (from == target) return;
  auto it = std::find_if(from->roots_.begin(), from->roots_.end(),
                         [object](const auto& p) { return p.get() == object; });
  if (it == from->roots_.end()) return;
  // Ownership is taken before the erase; erasing first would delete the object.
  std::unique_ptr<SceneObject> owned = std::move(*it);
  from->roots_.erase(it);
  // Each object holds its own scene pointer, so the whole subtree has to be updated.
  owned->ForEachInTree([target](SceneObject& o) { o.scene_ = target; });
  target->roots_.push_back(std::move(owned));
}

int Engine::AddSceneLoadedHandler(SceneLoadedHandler handler) {
  // Tokens count upwards and are not reused, so an old token cannot remove a newer handler.
  const int token = nextHandlerToken_++;
  sceneLoaded_.emplace_back(token, std::move(handler));
  return token;
}

void Engine::RemoveSceneLoadedHandler(int token) {
  sceneLoaded_.erase(std::remove_if(sceneLoaded_.begin(), sceneLoaded_.end(),
                                    [token](const auto& h) { return h.first == token; }),
                     sceneLoaded_.end());
}

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
  // A destroyed parent is ignored, and the object becomes a root of the active scene instead.
  if (parent && !parent->destroyed_) return parent->scene_->CreateObject(std::move(name), parent);
  if (!active_) {
    Scene* s = CreateScene("Untitled");
    ActivateScene(s);
  }
  return active_->CreateObject(std::move(name));
}

// ---- destruction ----

void Engine::MarkDestroyed(SceneObject* o) {
  std::vector<SceneObject*> tree;
  o->CollectTree(tree);
  for (SceneObject* t : tree) {
    // Part of the subtree may have been destroyed earlier; its schedulers and tables have already
    // been told.
    if (t->destroyed_) continue;
    t->destroyed_ = true;
    ObjectTable().Remove(t->id_);
    for (auto& c : t->components_) {
      c->destroyed_ = true;
      for (size_t i = 0; i < schedulers_.size(); ++i) schedulers_[i].scheduler->OwnerDestroyed(c->id_);
      ComponentTable().Remove(c->id_);
    }
  }
}

void Engine::Destroy(SceneObject* object) {
  if (!object || object->destroyed_) return;
  MarkDestroyed(object);
  // Only the top object is queued; its subtree is marked with it and freed with it.
  destroyQueue_.push_back(object);
}

void Engine::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  if (component->object_ && component->object_->destroyed_) return;  // goes with its object
  component->destroyed_ = true;
  for (size_t i = 0; i < schedulers_.size(); ++i) schedulers_[i].scheduler->OwnerDestroyed(component->id_);
  ComponentTable().Remove(component->id_);
  destroyComponentQueue_.push_back(component);
}

void Engine::FreeObject(SceneObject* o) {
  auto& list = o->parent_ ? o->parent_->children_ : o->scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [o](const auto& p) { return p.get() == o; });
  // Erasing the owning pointer deletes the object and, through its child list, everything below
  // it.
  if (it != list.end()) list.erase(it);
}

void Engine::FlushDestroyed() {
  // Destroy steps may destroy more; a few rounds settle it, the rest waits a frame.
  for (int round = 0; round < 8 && (!destroyQueue_.empty() || !destroyComponentQueue_.empty()); ++round) {
    // Swapped out because the callbacks may queue more; those entries are taken up by the next
    // round.
    std::vector<Component*> comps;
    comps.swap(destroyComponentQueue_);
    for (Component* c : comps) {
      SceneObject* o = c->object_;
      if (o->destroyed_) continue;  // freed with its object below or already
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
      }
      if (c->awoken_ && !c->destroyStepDone_) {
        c->destroyStepDone_ = true;
        c->OnDestroy();
      }
      auto it = std::find_if(o->components_.begin(), o->components_.end(),
                             [c](const auto& p) { return p.get() == c; });
      if (it != o->components_.end()) o->components_.erase(it);
    }

    std::vector<SceneObject*> objs;
    objs.swap(destroyQueue_);
    std::vector<SceneObject*> roots;
    // If a child and then its parent are destroyed in one frame, both are queued. Only the parent
    // is kept, since freeing it deletes the child, and freeing the child again would touch
    // released memory.
    for (SceneObject* o : objs)
      if (!o->parent_ || !o->parent_->destroyed_) roots.push_back(o);
    for (SceneObject* r : roots) {
      std::vector<SceneObject*> tree;
      r->CollectTree(tree);
      for (SceneObject* t : tree)
        for (size_t i = 0; i < t->components_.size(); ++i) {
          Component* c = t->components_[i].get();
          if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
          }
          // A component that never had Awake gets no OnDestroy either.
          if (c->awoken_ && !c->destroyStepDone_) {
            c->destroyStepDone_ = true;
            c->OnDestroy();
          }
        }
    }
    // Freed only after the steps of all trees have run, so an OnDestroy can still reach objects
    // that go in the same round.
    for (SceneObject* r : roots) FreeObject(r);
  }
}

// ---- schedulers and systems ----

Scheduler& Engine::AddScheduler(SchedulerStage stage, std::unique_ptr<Scheduler> scheduler) {
  // Taken before the move empties the pointer. The scheduler itself stays where it is when
  // schedulers_ grows, so this reference and the pointers in byKind_ remain valid.
  Scheduler& added = *scheduler;
  schedulers_.push_back({stage, std::move(scheduler)});
  return added;
}

void Engine::StepSchedulers(SchedulerStage stage) {
  // By index: a step may add a scheduler.
  for (size_t i = 0; i < schedulers_.size(); ++i)
    if (schedulers_[i].stage == stage) schedulers_[i].scheduler->Step(time_);
}


void Engine::AddSystem(System* system) {
  // A repeated registration is ignored; otherwise the system would run twice in each stage.
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Engine::RemoveSystem(System* system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

}  // namespace pr
