/*
 * Turns the frame's touches into down, drag, up and tap calls on the world objects under them.
 * Deliver first drops presses whose finger is missing from the touch list, then walks the touches:
 * a Began picks a collider through FrontMostHit and stores a Press, and later phases find that
 * Press by finger id and pass it to Send. Picking compares FrontKey values, lists of sorting
 * levels from the outermost group down to the object itself. The presses live on between frames
 * and handlers may change them in mid-walk, so Deliver hands out copies.
 */
#include "platform/input/pointer_events.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/physics/collider.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/render/sorting.h"

namespace pr {

namespace {

// Indices are gathered from the object upwards and then reversed. The third child (index 2) of the
// root at index 1 in scene 0 collects 2, 1, 0 and returns {0, 1, 2}. An object without a scene
// counts as being in scene 0.
std::vector<int> HierarchyPath(const SceneObject& object) {
  std::vector<int> path;
  for (const SceneObject* o = &object; o; o = o->parent()) path.push_back(o->GetSiblingIndex());
  int sceneIndex = 0;
  if (const Scene* s = object.scene()) {
    const auto& scenes = s->engine().scenes();
    for (size_t i = 0; i < scenes.size(); ++i)
      if (scenes[i].get() == s) sceneIndex = static_cast<int>(i);
  }
  path.push_back(sceneIndex);
  std::reverse(path.begin(), path.end());
  return path;
}

// A descendant's path extends its ancestor's and so compares greater: children are drawn
// after (over) their parents.
bool Behind(const FrontKey::Level& a, const FrontKey::Level& b) {
  if (a.layer != b.layer) return a.layer < b.layer;
  if (a.order != b.order) return a.order < b.order;
  return std::lexicographical_compare(a.hierarchy.begin(), a.hierarchy.end(),
                                      b.hierarchy.begin(), b.hierarchy.end());
}

// A disabled group is passed over, so what lies under it sorts as if the group were not there.
const SortingGroup* GroupOf(const SceneObject& o) {
  for (const auto& c : o.components())
    if (auto* g = dynamic_cast<const SortingGroup*>(c.get()); g && g->isActiveAndEnabled())
      return g;
  return nullptr;
}

}  // namespace

// The walk starts at the object itself, so a group on the object adds a level of its own before
// the final one made from the renderers.
FrontKey FrontMostKey(const SceneObject& object) {
  FrontKey key;
  for (const SceneObject* o = &object; o; o = o->parent())
    if (const SortingGroup* g = GroupOf(*o)) {
      const int layer = SortingLayerIndex(g->sortingLayer);
      key.levels.push_back({layer, g->sortingOrder, HierarchyPath(*o)});
    }
  std::reverse(key.levels.begin(), key.levels.end());

  // This level is a placeholder for objects without a usable renderer. The first usable renderer
  // replaces it even when it sorts behind Default, which is what `found` is for; after that only a
  // renderer further in front does.
  FrontKey::Level own{SortingLayerIndex("Default"), 0, HierarchyPath(object)};
  std::vector<Renderer*> renderers;
  object.GetComponents(renderers);
  bool found = false;
  for (const Renderer* r : renderers) {
    if (!r->isActiveAndEnabled() || r->isMask()) continue;
    FrontKey::Level level{SortingLayerIndex(r->sortingLayer), r->sortingOrder, own.hierarchy};
    if (!found || Behind(own, level)) own = std::move(level);
    found = true;
  }
  key.levels.push_back(std::move(own));
  return key;
}

// The arguments are swapped on purpose: `a` is in front when `b` compares as less. The first
// differing level decides, so an outer group outweighs everything inside it, and when one key is
// the start of the other the longer one is in front.
bool InFront(const FrontKey& a, const FrontKey& b) {
  return std::lexicographical_compare(b.levels.begin(), b.levels.end(), a.levels.begin(),
                                      a.levels.end(), Behind);
}

Collider2D* FrontMostHit(Engine& engine, Vec2 worldPoint) {
  std::vector<Collider2D*> colliders;
  Collider2D::CollectAll(colliders);
  Collider2D* best = nullptr;
  FrontKey bestKey;
  for (Collider2D* c : colliders) {
    SceneObject* o = c->gameObject();
    if (!o || !o->scene() || &o->scene()->engine() != &engine || !o->scene()->isLoaded()) continue;
    // The point test comes before the key, which costs a walk up the parents and several vectors,
    // so keys are built for real hits only.
    if (!c->isActiveAndEnabled() || !c->OverlapPoint(worldPoint)) continue;
    FrontKey key = FrontMostKey(*o);
    // Equal keys, such as two colliders on one object, keep the collider that was collected first.
    if (!best || InFront(key, bestKey)) {
      best = c;
      bestKey = std::move(key);
    }
  }
  return best;
}

// A disabled handler misses this event but stays in the list, so it hears later events of the same
// press once it is enabled again.
void PointerDispatcher::Send(const Press& press, Method method, const PointerEventData& data) {
  for (const auto& [id, handler] : press.handlers) {
    // A handler may destroy the object or other handlers; each is looked up afresh (a
    // destroyed object's components leave the table at once).
    Component* c = ComponentTable().Get(id);
    if (c && c->isActiveAndEnabled()) (handler->*method)(data);
  }
}

ObjectRef PointerDispatcher::Pressed(int pointerId) const {
  for (const Press& p : presses_)
    if (p.pointerId == pointerId) return p.target;
  return nullptr;
}

void PointerDispatcher::Deliver(Engine& engine, const std::vector<Touch>& touches) {
  // Presses whose pointer has gone without an end (the input state was reset) are dropped.
  presses_.erase(std::remove_if(presses_.begin(), presses_.end(),
                                [&](const Press& p) {
                                  return std::none_of(
                                      touches.begin(), touches.end(),
                                      [&](const Touch& t) { return t.fingerId == p.pointerId; });
                                }),
                 presses_.end());
  // Without a camera nothing can be hit; held presses still hear drag and release.
  const Camera* cam = Camera::Main();
  auto hitAt = [&](const PointerEventData& d) {
    return cam ? FrontMostHit(engine, d.worldPosition.xy()) : nullptr;
  };
  const std::vector<Touch> frame = touches;  // the walk stays valid whatever handlers do
  for (const Touch& t : frame) {
    const Vec3 screen(t.position.x, t.position.y, 0);
    PointerEventData data{t.fingerId, t.position, t.deltaPosition, t.pressPosition,
                          cam ? cam->ScreenToWorldPoint(screen) : screen};
    auto it = std::find_if(presses_.begin(), presses_.end(),
                           [&](const Press& p) { return p.pointerId == t.fingerId; });
    switch (t.phase) {
      case TouchPhase::Began: {
        // A second Began for a held finger replaces the old press without an OnPointerUp.
        if (it != presses_.end()) presses_.erase(it);
        // No Press is stored for a touch the interface takes, so its later drag and release find
        // nothing here.
        if (overInterface_ && overInterface_(t.position)) break;
        Collider2D* hit = hitAt(data);
        if (!hit) break;
        Press press{t.fingerId, hit->gameObject(), {}};
        for (const auto& c : hit->gameObject()->components())
          if (!c->destroyed())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get()))
              press.handlers.emplace_back(c->id(), h);
        // Stored before sending, so Pressed() already answers inside OnPointerDown. Send gets the
        // local copy because a handler may change presses_.
        presses_.push_back(press);
        Send(press, &PointerHandler::OnPointerDown, data);
        break;
      }
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        if (it != presses_.end()) {
          const Press press = *it;  // a handler may press or release other pointers
          Send(press, &PointerHandler::OnPointerDrag, data);
        }
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled: {
        if (it == presses_.end()) break;
        const Press press = *it;
        // Removed before the handlers run: Pressed() is empty during the release, and `it` is not
        // used after a handler could have invalidated it.
        presses_.erase(it);
        // Decided before any handler runs, so a release handler that moves the object does
        // not change whether this was a tap on it.
        bool overSame = false;
        if (t.phase == TouchPhase::Ended && press.target) {
          Collider2D* hit = hitAt(data);
          overSame = hit && press.target == ObjectRef(hit->gameObject());
        }
        Send(press, &PointerHandler::OnPointerUp, data);
        if (overSame) Send(press, &PointerHandler::OnPointerUpAsButton, data);
        break;
      }
    }
  }
}

}  // namespace pr
