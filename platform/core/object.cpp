/*
 * Keeps the scene tree consistent while objects move, switch on and off and gain components. A
 * parent, or the scene for roots, owns its nodes through unique_ptr, while parent_ and scene_ are
 * plain back pointers that must change together with the owning list. World transforms and
 * effective activity are worked out by walking up parent_ on each call, so nothing needs
 * refreshing after a change. The engine is told about a change only after the flags and lists hold
 * the new state.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cassert>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace pr {

// Built on first use, so an object constructed during static initialisation already finds its
// table.
SlotTable<SceneObject>& ObjectTable() {
  static SlotTable<SceneObject> table;
  return table;
}

SlotTable<Component>& ComponentTable() {
  static SlotTable<Component> table;
  return table;
}

// ---- Component ----

Component::Component() { id_ = ComponentTable().Add(this); }

Component::~Component() { ComponentTable().Remove(id_); }

Engine& Component::engine() const { return object_->engine(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && !object_->destroyed_ && object_->activeInHierarchy();
}

// The flag is stored even when the engine is not told, as for an unattached component or an
// unloaded scene. Wake also needs an active object; Sleep does not.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || destroyed_) return;
  enabled_ = enabled;
  if (!object_ || !object_->scene_ || !object_->scene_->isLoaded()) return;
  if (enabled) {
    if (object_->activeInHierarchy()) engine().Wake(this);
  } else {
    engine().Sleep(this);
  }
}

// ---- SceneObject ----

SceneObject::SceneObject(std::string name) : name_(std::move(name)) { id_ = ObjectTable().Add(this); }

SceneObject::~SceneObject() {
  ObjectTable().Remove(id_);
  // Children and components go with their owner (unique_ptr members).
}

Engine& SceneObject::engine() const { return scene_->engine(); }

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active_ == active || destroyed_) return;
  // Under an inactive ancestor the effective state is false before and after, so the engine is not
  // called.
  const bool parentActive = !parent_ || parent_->activeInHierarchy();
  active_ = active;
  if (parentActive && scene_) engine().OnActivityChanged(this);
}

void SceneObject::CollectTree(std::vector<SceneObject*>& out) {
  out.push_back(this);
  for (auto& c : children_) c->CollectTree(out);
}

// Lists the tree before the first call, so fn may reparent objects without upsetting the walk;
// objects it creates are not visited.
void SceneObject::ForEachInTree(const std::function<void(SceneObject&)>& fn) {
  std::vector<SceneObject*> all;
  CollectTree(all);
  for (SceneObject* o : all) fn(*o);
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
  if (newParent == parent_ || newParent == this || destroyed_) return;
  if (newParent && (newParent->IsChildOf(this) || newParent->destroyed_)) return;  // no cycles

  // Read before parent_ changes, since these values depend on the old ancestors.
  const Vec3 worldPos = position();
  const float worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  const bool wasActive = activeInHierarchy();

  auto& from = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
  assert(it != from.end());
  // Ownership moves to self first; erasing the slot while it still held the pointer would delete
  // this object.
  std::unique_ptr<SceneObject> self = std::move(*it);
  from.erase(it);

  Scene* newScene = newParent ? newParent->scene_ : scene_;
  auto& to = newParent ? newParent->children_ : newScene->roots_;
  parent_ = newParent;
  // scene_ is stored in each object, so the whole subtree has to be switched.
  if (newScene != scene_) ForEachInTree([newScene](SceneObject& o) { o.scene_ = newScene; });
  to.push_back(std::move(self));

  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    // A zero parent scale cannot be divided out, so the world value becomes the local one: 2 under
    // 4 gives 0.5, 2 under 0 stays 2.
    auto safeDiv = [](float a, float b) { return b == 0 ? a : a / b; };
    localScale_ = {safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                   safeDiv(worldScale.z, parentScale.z)};
  }
  if (wasActive != activeInHierarchy() && scene_) engine().OnActivityChanged(this);
}

int SceneObject::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return 0;
}

void SceneObject::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  const int from = GetSiblingIndex();
  const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (from == to) return;
  // The index is the final position, counted after removal: in [A, B, C, D], moving A to 2 leaves
  // [B, C, D] and then [B, C, A, D].
  std::unique_ptr<SceneObject> self = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(self));
}

void SceneObject::SetAsLastSibling() {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

// Takes the first live child that matches at each step and does not backtrack: with two children
// named "a", the path "a/b" looks only in the first. An empty path gives null.
SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty() && cur) {
    const size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const auto& c : cur->children_)
      if (!c->destroyed_ && c->name_ == step) {
        next = c.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(cur == this ? nullptr : cur);
}

SceneObject* SceneObject::FindDeep(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->destroyed_) continue;
    if (c->name_ == name) return c.get();
    if (SceneObject* f = c->FindDeep(name)) return f;
  }
  return nullptr;
}

std::string SceneObject::Path() const {
  std::string p = name_;
  for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

Affine2 SceneObject::LocalMatrix() const {
  return Affine2::TRS(localPosition_.xy(), localRotation_, localScale_.xy());
}

Affine2 SceneObject::LocalToWorld() const {
  Affine2 m = LocalMatrix();
  // Ancestors multiply on the left, so a point passes through the local matrix first and the
  // root's last.
  for (const SceneObject* o = parent_; o; o = o->parent_) m = o->LocalMatrix() * m;
  return m;
}

Vec3 SceneObject::position() const {
  if (!parent_) return localPosition_;
  const Vec2 p = parent_->LocalToWorld().Apply(localPosition_.xy());
  // Depth only adds up and ignores scale: parent z 1 and local z 2 give 3.
  return {p.x, p.y, parent_->position().z + localPosition_.z};
}

void SceneObject::SetPosition(Vec3 world) {
  if (!parent_) {
    localPosition_ = world;
    return;
  }
  const Vec2 p = parent_->LocalToWorld().Inverse().Apply(world.xy());
  localPosition_ = {p.x, p.y, world.z - parent_->position().z};
}

// A plain sum that is not wrapped: 350 under a parent at 20 reads 370.
float SceneObject::rotation() const {
  float r = localRotation_;
  for (const SceneObject* o = parent_; o; o = o->parent_) r += o->localRotation_;
  return r;
}

void SceneObject::SetRotation(float worldDegrees) {
  localRotation_ = worldDegrees - (parent_ ? parent_->rotation() : 0.0f);
}

Vec3 SceneObject::lossyScale() const {
  Vec3 s = localScale_;
  for (const SceneObject* o = parent_; o; o = o->parent_) s = Vec3::Scale(s, o->localScale_);
  return s;
}

// Takes ownership even on refusal: if this object is destroyed, the component is freed on return
// and the result is null.
Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component || destroyed_) return nullptr;
  Component* c = component.get();
  // Set before the engine is told, so that code it runs on the component can already use
  // gameObject().
  c->object_ = this;
  components_.push_back(std::move(component));
  if (scene_) engine().OnComponentAdded(c);
  return c;
}

}  // namespace pr
