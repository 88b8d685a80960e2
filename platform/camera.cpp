/*
 * Picks the main camera by searching the active scene first, then every loaded scene in list
 * order, root by root.
 */
#include "platform/camera.h"

#include <vector>

#include "platform/engine.h"

namespace pr {

namespace {
Camera* FirstEnabled(const Scene& scene) {
  for (const auto& root : scene.roots()) {
    std::vector<Camera*> cams;
    root->GetComponentsInChildren(cams);
    for (Camera* c : cams)
      if (c->enabled()) return c;
  }
  return nullptr;
}
}  // namespace

Camera* Camera::Main() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  if (Scene* s = e->activeScene(); s && s->isLoaded())
    if (Camera* c = FirstEnabled(*s)) return c;
  // The active scene comes round again here, which merely repeats a search that found nothing.
  for (const auto& s : e->scenes())
    if (s->isLoaded())
      if (Camera* c = FirstEnabled(*s)) return c;
  return nullptr;
}

}  // namespace pr
