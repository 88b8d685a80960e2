// What the page (and the browser test) may ask the running game, from JavaScript through
// Module.ccall: the active scene's name, where a named object is on the page, the text of a
// named label, the value of a named slider and the game's screen size. Compiled into the browser build only.
//
// Rectangles are in CSS pixels of the canvas, origin top-left, as "x y width height"; an
// object that is not found, not active or has no shape gives "".
#include <emscripten.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/render/camera.h"
#include "platform/physics/collider.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/ui/rect_transform.h"
#include "platform/core/scene.h"
#include "platform/device/screen.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"

namespace pr {
namespace {

std::string& Answer() {
  static std::string answer;
  return answer;
}

const char* Give(std::string text) {
  Answer() = std::move(text);
  return Answer().c_str();
}

SceneObject* FindIn(SceneObject* object, const std::string& name) {
  if (!object->activeInHierarchy()) return nullptr;
  if (object->name() == name) return object;
  for (const auto& child : object->children())
    if (SceneObject* found = FindIn(child.get(), name)) return found;
  return nullptr;
}

// The active object of that name: the active scene first, then every other loaded one.
SceneObject* FindActive(const std::string& name) {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  auto search = [&](Scene* scene) -> SceneObject* {
    if (!scene) return nullptr;
    for (const auto& root : scene->roots())
      if (SceneObject* found = FindIn(root.get(), name)) return found;
    return nullptr;
  };
  if (SceneObject* found = search(engine->activeScene())) return found;
  for (const auto& scene : engine->scenes())
    if (scene.get() != engine->activeScene())
      if (SceneObject* found = search(scene.get())) return found;
  return nullptr;
}

// Screen pixels (y up) per CSS pixel of the canvas.
float PixelsPerCssPixel() {
  SDL_Window* window = SDL_GetMouseFocus();
  if (!window) window = SDL_GetKeyboardFocus();
  int w = 0, h = 0;
  if (window) SDL_GetWindowSize(window, &w, &h);
  if (w <= 0) return 1.0f;
  return static_cast<float>(Screen::width()) / static_cast<float>(w);
}

const char* GiveScreenRect(Rect r) {
  const float k = PixelsPerCssPixel();
  const float top = static_cast<float>(Screen::height()) - (r.y + r.height);
  char text[96];
  std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f", r.x / k, top / k, r.width / k,
                r.height / k);
  return Give(text);
}

// The screen bounds of a world object's collider, from its shape and the object's world
// position and scale (rotation is ignored: the box around the shape is what a tap needs).
bool ColliderScreenRect(SceneObject* object, Rect* out) {
  const Camera* camera = Camera::Main();
  auto* collider = object->GetComponent<Collider2D>();
  if (!camera || !collider) return false;
  const Vec3 scale = object->lossyScale();
  const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
  Vec2 lo{-0.5f, -0.5f}, hi{0.5f, 0.5f};
  if (auto* box = dynamic_cast<BoxCollider2D*>(collider)) {
    lo = {-0.5f * box->size.x, -0.5f * box->size.y};
    hi = {0.5f * box->size.x, 0.5f * box->size.y};
  } else if (auto* circle = dynamic_cast<CircleCollider2D*>(collider)) {
    const float r = circle->radius * std::max(sx, sy);
    lo = {-r / std::max(sx, 1e-6f), -r / std::max(sy, 1e-6f)};
    hi = {-lo.x, -lo.y};
  } else if (auto* polygon = dynamic_cast<PolygonCollider2D*>(collider)) {
    if (polygon->points.empty()) return false;
    lo = hi = polygon->points.front();
    for (Vec2 p : polygon->points) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
  }
  const Vec3 centre = object->position();
  const Vec3 a = camera->WorldToScreenPoint(
      {centre.x + (collider->offset.x + lo.x) * sx, centre.y + (collider->offset.y + lo.y) * sy,
       centre.z});
  const Vec3 b = camera->WorldToScreenPoint(
      {centre.x + (collider->offset.x + hi.x) * sx, centre.y + (collider->offset.y + hi.y) * sy,
       centre.z});
  *out = Rect::MinMax({std::min(a.x, b.x), std::min(a.y, b.y)},
                      {std::max(a.x, b.x), std::max(a.y, b.y)});
  return true;
}

}  // namespace
}  // namespace pr

extern "C" {

// The active scene's name, "" before the first one.
EMSCRIPTEN_KEEPALIVE const char* playroom_scene() {
  pr::Engine* engine = pr::Engine::Current();
  pr::Scene* scene = engine ? engine->activeScene() : nullptr;
  return pr::Give(scene ? scene->name() : "");
}

// Where the named active object is on the page: an interface element's rectangle, else a
// world object's collider bounds.
EMSCRIPTEN_KEEPALIVE const char* playroom_rect(const char* name) {
  pr::SceneObject* object = pr::FindActive(name ? name : "");
  if (!object) return pr::Give("");
  if (auto* rect = object->GetComponent<pr::RectTransform>())
    return pr::GiveScreenRect(rect->GetScreenRect());
  pr::Rect r;
  if (pr::ColliderScreenRect(object, &r)) return pr::GiveScreenRect(r);
  return pr::Give("");
}

// The text of the named label, or of the first label under the named object.
EMSCRIPTEN_KEEPALIVE const char* playroom_text(const char* name) {
  pr::SceneObject* object = pr::FindActive(name ? name : "");
  if (!object) return pr::Give("");
  auto* text = object->GetComponent<pr::Text>();
  if (!text) text = object->GetComponentInChildren<pr::Text>();
  return pr::Give(text ? text->text : "");
}

// The game's screen: "width height dpi" (drawing pixels and their density).
EMSCRIPTEN_KEEPALIVE const char* playroom_screen() {
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %.1f", pr::Screen::width(), pr::Screen::height(),
                pr::Screen::dpi());
  return pr::Give(text);
}

// The value of the named slider, or NaN.
EMSCRIPTEN_KEEPALIVE double playroom_slider(const char* name) {
  pr::SceneObject* object = pr::FindActive(name ? name : "");
  auto* slider = object ? object->GetComponent<pr::Slider>() : nullptr;
  return slider ? slider->value : __builtin_nan("");
}

}  // extern "C"
