#include "platform/render/camera.h"

#include <algorithm>
#include <vector>

#include "platform/core/engine.h"
#include "platform/device/screen.h"

namespace pr {

namespace {
// Every camera alive: the main camera is looked for several times a frame, and walking a
// scene's whole tree for it each time was a tenth of a still frame's cost.
std::vector<Camera*>& LiveCameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}

// The first enabled camera on an active object of `scene` in hierarchy order.
Camera* FirstEnabledByWalk(const Scene& scene) {
  for (const auto& root : scene.roots()) {
    std::vector<Camera*> cams;
    root->GetComponentsInChildren(cams);
    for (Camera* c : cams)
      if (c->enabled()) return c;
  }
  return nullptr;
}

Camera* FirstEnabled(const Scene& scene) {
  Camera* only = nullptr;
  for (Camera* c : LiveCameras()) {
    const SceneObject* o = c->gameObject();
    if (!o || o->scene() != &scene || !c->enabled() || !o->activeInHierarchy()) continue;
    // Several: which is first depends on the hierarchy.
    if (only) return FirstEnabledByWalk(scene);
    only = c;
  }
  return only;
}

// A zero or negative size would divide by zero; the view keeps a sliver instead.
float HalfHeight(const Camera& c) { return std::max(c.orthographicSize, 1e-4f); }
}  // namespace

Camera::Camera() { LiveCameras().push_back(this); }

Camera::~Camera() {
  auto& all = LiveCameras();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

Camera* Camera::Main() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  if (Scene* s = e->activeScene(); s && s->isLoaded())
    if (Camera* c = FirstEnabled(*s)) return c;
  for (const auto& s : e->scenes())
    if (s->isLoaded())
      if (Camera* c = FirstEnabled(*s)) return c;
  return nullptr;
}

float Camera::aspect() const {
  return static_cast<float>(Screen::width()) / static_cast<float>(std::max(1, Screen::height()));
}

float Camera::pixelsPerUnit() const {
  return static_cast<float>(Screen::height()) / (2 * HalfHeight(*this));
}

Vec2 Camera::viewSize() const {
  const float h = 2 * HalfHeight(*this);
  return {h * aspect(), h};
}

Vec2 Camera::viewCenter() const { return gameObject() ? gameObject()->position().xy() : Vec2{}; }

WorldRect Camera::visibleRect() const {
  const Vec2 c = viewCenter(), half = viewSize() * 0.5f;
  return {c - half, c + half};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const WorldRect r = visibleRect();
  const float camZ = gameObject() ? gameObject()->position().z : 0;
  return {(world.x - r.min.x) / r.width(), (world.y - r.min.y) / r.height(), world.z - camZ};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
  const WorldRect r = visibleRect();
  const float camZ = gameObject() ? gameObject()->position().z : 0;
  return {r.min.x + viewport.x * r.width(), r.min.y + viewport.y * r.height(), camZ + viewport.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec3 v = WorldToViewportPoint(world);
  return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()),
          v.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  return ViewportToWorldPoint({screen.x / static_cast<float>(Screen::width()),
                               screen.y / static_cast<float>(Screen::height()), screen.z});
}

}  // namespace pr
