/*
 * Copies a subtree in two passes. CopyTree builds the objects and components, recording old and
 * new ids in a Map and one Pending entry per component; Clone then copies the registered fields
 * through that map, so a reference to an object built later still resolves. Both passes run inside
 * one construction scope, which holds back Awake and OnEnable until the fields are filled in.
 */
#include "platform/core/clone.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/data/reflect.h"
#include "platform/core/scene.h"

namespace pr {

namespace {

class Map final : public CloneMap {
 public:
  // An id that is not in the map comes back unchanged, which keeps references that lead out of the
  // copied subtree.
  ObjectId Object(ObjectId original) const override {
    auto it = objects.find(Key(original));
    return it == objects.end() ? original : it->second;
  }
  ComponentId Component(ComponentId original) const override {
    auto it = components.find(Key(original));
    return it == components.end() ? original : it->second;
  }
  template <class I>
  static uint64_t Key(I id) {
    // Index in the high half, generation in the low: index 3, generation 2 gives 0x300000002, so a
    // reused index with a new generation has a different key.
    return (static_cast<uint64_t>(id.index) << 32) | id.generation;
  }
  std::unordered_map<uint64_t, ObjectId> objects;
  std::unordered_map<uint64_t, ComponentId> components;
};

struct Pending {
  const ComponentType* type;
  ComponentId from;
  ComponentId to;
};

SceneObject* CopyTree(const SceneObject& o, SceneObject* parent, Scene& scene, Map& map,
                      std::vector<Pending>& pending) {
  SceneObject* copy = scene.CreateObject(o.name(), parent);
  copy->SetLocalPosition(o.localPosition());
  copy->SetLocalRotation(o.localRotation());
  copy->SetLocalScale(o.localScale());
  map.objects[Map::Key(o.id())] = copy->id();
  for (const auto& c : o.components()) {
    if (c->destroyed()) continue;
    const ComponentType* type = Registry::Get().TypeOf(*c);
    if (!type || !type->creatable()) {
      // Static, so the warning appears once per type across all calls, not once per clone.
      static std::set<std::string> warned;
      const Component& unknown = *c;
      const std::string name = ShortTypeName(typeid(unknown));
      if (warned.insert(name).second) LogWarning("Clone: " + name + " cannot be copied; left out");
      continue;
    }
    Component* made = copy->AddComponent(type->Create());
    made->SetEnabled(c->enabled());
    map.components[Map::Key(c->id())] = made->id();
    pending.push_back({type, c->id(), made->id()});
  }
  for (const auto& child : o.children())
    if (!child->destroyed()) CopyTree(*child, copy, scene, map, pending);
  // Activity last, so an inactive original gives an inactive copy without waking it early.
  copy->SetActive(o.activeSelf());
  return copy;
}

}  // namespace

SceneObject* Clone(const SceneObject& original, SceneObject* parent) {
  if (original.destroyed() || (parent && parent->destroyed())) return nullptr;
  // A given parent decides the scene, so a copy can land in a different scene from its original.
  Scene* scene = parent ? parent->scene() : original.scene();
  if (!scene) return nullptr;
  Engine& engine = original.engine();
  Engine::ConstructionScope scope(engine);
  Map map;
  std::vector<Pending> pending;
  SceneObject* root = CopyTree(original, parent, *scene, map, pending);
  // Field values once every copy exists, so references map into the copy.
  for (const Pending& p : pending) {
    // Looked up again by id, so a component that has gone since the first pass is skipped.
    Component* from = ComponentTable().Get(p.from);
    Component* to = ComponentTable().Get(p.to);
    if (!from || !to) continue;
    void* dst = p.type->Self(to);
    const void* src = p.type->Self(from);
    for (const FieldInfo& f : p.type->fields()) f.CopyBetween(dst, src, map);
  }
  return root;
}

}  // namespace pr
