/*
 * Creates a scene's objects and finds them by path or name. The scene owns its roots and each
 * object owns its children, so the pointers handed out here are borrowed.
 */
#include "platform/core/scene.h"

#include "platform/core/engine.h"

namespace pr {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
  auto obj = std::make_unique<SceneObject>(std::move(name));
  SceneObject* raw = obj.get();
  raw->scene_ = this;
  // A null, destroyed or foreign parent is not reported: the object becomes a root of this scene
  // instead.
  if (parent && parent->scene_ == this && !parent->destroyed_) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(obj));
  } else {
    roots_.push_back(std::move(obj));
  }
  return raw;
}

SceneObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->destroyed() || r->name() != first) continue;
    if (slash == std::string_view::npos) return r.get();
    // Root names may repeat, so a root that lacks the rest of the path does not end the search.
    if (SceneObject* f = r->Find(path.substr(slash + 1))) return f;
  }
  return nullptr;
}

SceneObject* Scene::FindDeep(std::string_view name) const {
  for (const auto& r : roots_) {
    if (r->destroyed()) continue;
    if (r->name() == name) return r.get();
    if (SceneObject* f = r->FindDeep(name)) return f;
  }
  return nullptr;
}

}  // namespace pr
