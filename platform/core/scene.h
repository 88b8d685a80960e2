#pragma once
// A scene: a named set of root objects that is loaded and unloaded as one.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace pr {

class Scene {
 public:
  Scene(Engine& engine, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  Engine& engine() const { return engine_; }
  // A scene is loaded from the moment it is activated until it unloads.
  bool isLoaded() const { return loaded_; }

  // Creates an object at the root of this scene or under `parent` (which must belong to it).
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  // "Root/Child/Grandchild" from the scene's roots.
  SceneObject* Find(std::string_view path) const;
  // Depth-first search over all objects for one with this exact name.
  SceneObject* FindDeep(std::string_view name) const;

  template <class T>
  T* FindComponent(bool includeInactive = false) const {
    for (const auto& r : roots_)
      if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

 private:
  friend class Engine;
  friend class SceneObject;
  Engine& engine_;
  std::string name_;
  int buildIndex_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace pr
