#pragma once
// Reusable scene objects handed out by pool name. A member goes back to its pool by being
// deactivated (itself or through a parent); the pool never destroys or shrinks.
#include <string>
#include <vector>

#include "app/singleton.h"

namespace pr {

struct Template;

class Pooler : public Singleton<Pooler> {
 public:
  struct PoolObject {
    std::string name;
    const Template* prefab = nullptr;
    // Every member ever made for this pool, in use (active) or free (inactive).
    std::vector<ObjectRef> pool;
  };

  std::vector<PoolObject> PoolObjects;

  // An active member of the named pool, now a child of `p`: the first free member (keeping
  // its world position) or a new copy of the prefab. Throws std::runtime_error
  // "No pool with name <name>" when no pool has that name.
  SceneObject* Pool(const std::string& name, SceneObject* p);
};

}  // namespace pr
