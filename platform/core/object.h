#pragma once
// The scene graph: objects with a name, an active flag, a transform, ordered children and
// components. The tree owns its nodes; everything else refers to them through ids
// (ObjectRef, Ref<T>), which read as none once the object or component is destroyed.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"

namespace pr {

class SceneObject;
class Component;
class Scene;
class Engine;
class Routine;

using ObjectId = Id<SceneObject>;
using ComponentId = Id<Component>;
struct RoutineTag;
using RoutineId = Id<RoutineTag>;

SlotTable<SceneObject>& ObjectTable();
SlotTable<Component>& ComponentTable();

// A weak reference to a scene object.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}  // NOLINT
  ObjectRef(const SceneObject* o);  // NOLINT: refs are made from pointers freely
  explicit ObjectRef(ObjectId id) : id_(id) {}
  SceneObject* get() const { return ObjectTable().Get(id_); }
  SceneObject* operator->() const { return get(); }
  SceneObject& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const ObjectRef& o) const { return get() == o.get(); }
  ObjectId id() const { return id_; }

 private:
  ObjectId id_;
};

// A weak reference to a component of type T.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(const T* c);        // NOLINT
  T* get() const { return static_cast<T*>(ComponentTable().Get(id_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  ComponentId id() const { return id_; }

 private:
  ComponentId id_;
};

// Base of every behaviour attached to a scene object.
//  Awake      creation-time step: once, when the component first exists in an active object
//  OnEnable   each time it becomes active and enabled
//  Start      set-up step: once, on its first frame, before its first Update
//  Update     per-frame step; LateUpdate after tweens and physics
//  OnDisable  each time it stops being active and enabled (its routines stop)
//  OnDestroy  once, when the object or component is freed at the frame's flush point
//  OnApplicationQuit  once, on every live component, when the app is about to quit
class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}

  SceneObject* gameObject() const { return object_; }
  ComponentId id() const { return id_; }
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }
  bool started() const { return started_; }

  // Routines owned by this component; they stop when it is disabled or destroyed.
  // The routine runs at once up to its first wait.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Timed calls: `name` runs `fn` after `delay` seconds of scaled time, repeating every
  // `repeatRate` seconds when it is positive. Cancelled by name or all at once; dropped
  // when the component is destroyed.
  void Invoke(const std::string& name, float delay, std::function<void()> fn);
  void InvokeRepeating(const std::string& name, float delay, float repeatRate, std::function<void()> fn);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;

  template <class T>
  T* GetComponent() const;

 private:
  friend class SceneObject;
  friend class Engine;
  SceneObject* object_ = nullptr;
  ComponentId id_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool destroyed_ = false;
  bool destroyStepDone_ = false;
};

class SceneObject {
 public:
  explicit SceneObject(std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  ObjectId id() const { return id_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Scene* scene() const { return scene_; }
  Engine& engine() const;
  bool destroyed() const { return destroyed_; }

  // Activity: an object is active in the hierarchy when it and every ancestor is active.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  // Hierarchy.
  SceneObject* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  SceneObject* GetChild(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  // Moves this object under `parent` (nullptr: a root of its scene). With
  // `worldPositionStays` the world position, rotation and scale are kept.
  void SetParent(SceneObject* parent, bool worldPositionStays = true);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const SceneObject* ancestor) const;
  // Path lookup among descendants: "a/b/c" (each step a direct child name).
  SceneObject* Find(std::string_view path) const;
  // Depth-first search for a descendant with exactly this name.
  SceneObject* FindDeep(std::string_view name) const;
  // "Root/Child/This" within the scene.
  std::string Path() const;

  // Transform. Rotation is in degrees about the screen's normal.
  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees) { localRotation_ = degrees; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 position() const;
  void SetPosition(Vec3 world);
  float rotation() const;
  void SetRotation(float worldDegrees);
  Vec3 lossyScale() const;
  Affine2 LocalMatrix() const;
  Affine2 LocalToWorld() const;
  Vec2 TransformPoint(Vec2 local) const { return LocalToWorld().Apply(local); }
  Vec2 InverseTransformPoint(Vec2 world) const { return LocalToWorld().Inverse().Apply(world); }

  // Components. Added components get their creation-time step at once when the object is
  // active (or when the surrounding construction scope ends).
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  // This object first, then descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    GetComponents(out);
    for (const auto& ch : children_) ch->GetComponentsInChildren(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  // Pre-order walk over this object and its descendants.
  void ForEachInTree(const std::function<void(SceneObject&)>& fn);

 private:
  friend class Scene;
  friend class Engine;
  friend class Component;
  void CollectTree(std::vector<SceneObject*>& out);

  ObjectId id_;
  std::string name_;
  Scene* scene_ = nullptr;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_{};
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
  bool active_ = true;
  bool destroyed_ = false;
};

inline ObjectRef::ObjectRef(const SceneObject* o) : id_(o ? o->id() : ObjectId{}) {}

template <class T>
Ref<T>::Ref(const T* c) : id_(c ? c->id() : ComponentId{}) {}

template <class T>
T* Component::GetComponent() const {
  return object_ ? object_->GetComponent<T>() : nullptr;
}

}  // namespace pr
