#include "app/pooler.h"

#include <stdexcept>

#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/data/scene_data.h"

namespace pr {

SceneObject* Pooler::Pool(const std::string& name, SceneObject* p) {
  for (PoolObject& entry : PoolObjects) {
    if (entry.name != name) continue;
    for (const ObjectRef& member : entry.pool) {
      SceneObject* o = member.get();
      if (!o || o->activeInHierarchy()) continue;  // a destroyed member is simply skipped
      o->SetActive(true);
      o->SetParent(p, true);
      // Free through an inactive parent: moving it under `p` is what makes it active.
      return o;
    }
    if (!entry.prefab) {
      LogError("[MyLog] pool " + name + " has no prefab");
      return nullptr;
    }
    SceneObject* fresh = pr::Instantiate(*entry.prefab, p);
    if (fresh) entry.pool.emplace_back(fresh);
    return fresh;
  }
  throw std::runtime_error("No pool with name " + name);
}

PR_REGISTER_RECORD(Pooler::PoolObject) {
  t.Field("name", &Pooler::PoolObject::name);
  t.Field("prefab", &Pooler::PoolObject::prefab);
  t.Field("pool", &Pooler::PoolObject::pool);
}

PR_REGISTER_COMPONENT(Pooler) { t.Field("PoolObjects", &Pooler::PoolObjects); }

}  // namespace pr
