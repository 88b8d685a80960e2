/*
 * Builds the finger's gestures from the four queued primitives, finds points to aim at, and keeps
 * the table of strategy factories by scene name. A gesture returns as soon as its steps are
 * queued, and its closing Wait keeps the next gesture apart from it.
 */
#include "framework/bot.h"

#include <cmath>
#include <map>

#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

// A local static is built on first use, so games can register during static initialization
// whatever order their files are initialized in.
std::map<std::string, BotStrategy::Factory>& Factories() {
  static std::map<std::string, BotStrategy::Factory> factories;
  return factories;
}

// The area centroid of a simple polygon; the mean of its points when it has no area.
Vec2 PolygonCentre(const std::vector<Vec2>& p) {
  if (p.empty()) return {};
  float area2 = 0, cx = 0, cy = 0, mx = 0, my = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % p.size()];
    const float cross = a.x * b.y - b.x * a.y;
    // The crosses add up to twice the signed area. The unit square gives area2 = 2 and cx = 3, so
    // x = 3 / (3 * 2) = 0.5; for the opposite winding both signs flip and cancel.
    area2 += cross;
    cx += (a.x + b.x) * cross;
    cy += (a.y + b.y) * cross;
    mx += a.x;
    my += a.y;
  }
  const float n = static_cast<float>(p.size());
  if (std::fabs(area2) < 1e-6f) return {mx / n, my / n};
  return {cx / (3 * area2), cy / (3 * area2)};
}

}  // namespace

void Bot::Tap(Vec2 at) {
  Press(at);
  Wait(3);
  Release();
  Wait(6);
}

void Bot::Drag(Vec2 from, Vec2 to, int frames) {
  Press(from);
  Wait(4);
  MoveTo(to, frames);
  Wait(3);
  Release();
  Wait(10);
}

void Bot::DragAlong(const std::vector<Vec2>& path, int framesPerStep) {
  if (path.empty()) return;
  Press(path.front());
  Wait(4);
  for (size_t i = 1; i < path.size(); ++i) MoveTo(path[i], framesPerStep);
  Wait(3);
  Release();
  Wait(10);
}

void Bot::Swipe(Vec2 from, Vec2 to, int frames) {
  Press(from);
  MoveTo(to, frames);
  Release();
  Wait(10);
}

void Bot::Hold(Vec2 at, int frames) {
  Press(at);
  Wait(frames);
  Release();
  Wait(6);
}

Vec2 Bot::WorldToScreen(Vec3 world) {
  const Camera* cam = Camera::Main();
  if (!cam) return {};
  const Vec3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

Vec3 Bot::ColliderCentre(const Collider2D& collider) {
  Vec2 local = collider.offset;
  // Polygon points are relative to the collider's offset, so their centroid is added to it; other
  // shapes are taken as centred on the offset.
  if (const auto* polygon = dynamic_cast<const PolygonCollider2D*>(&collider))
    local = local + PolygonCentre(polygon->points);
  const SceneObject* o = collider.gameObject();
  const Vec2 p = o->TransformPoint(local);
  return {p.x, p.y, o->position().z};
}

Vec2 Bot::RectCentre(RectTransform& rect) { return rect.GetScreenRect().center(); }

bool BotStrategy::Register(const std::string& sceneName, Factory factory) {
  // A second registration for the same scene replaces the first.
  Factories()[sceneName] = std::move(factory);
  return true;
}

std::unique_ptr<BotStrategy> BotStrategy::Make(const std::string& sceneName) {
  auto it = Factories().find(sceneName);
  // An empty factory counts as none, since calling an empty std::function throws.
  if (it == Factories().end() || !it->second) return nullptr;
  return it->second();
}

}  // namespace pr
