// Frame cost of the renderer on a 1920x1080 software surface: a full-screen backdrop, a wide
// ground strip, 38 sprites of assorted art and sizes (some rotated, some tinted) and 20 vector
// shapes (outlined, some with gradients), with two masked sprites. "Static" holds the scene
// still (caches hit); "Moving" moves and spins a third of it every frame (rotated and masked
// draws are resampled again each frame). Reported: median milliseconds per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/render/sorting.h"
#include "platform/render/sprite.h"
#include "platform/render/vector_shape.h"

namespace pr {
namespace {

std::string ArtFolder() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/bench/")) + "/tests/data/art";
}

struct Scene {
  Engine engine;
  RenderSystem rs{engine};
  std::vector<SceneObject*> moving;

  Scene() {
    rs.InitHeadless(1920, 1080);
    rs.SetArtRoot(ArtFolder());
    engine.CreateObject("camera")->AddComponent<Camera>()->orthographicSize = 5;
    Sprite("backdrop.svg", {0, 0}, {17.8f, 10}, 0, -10)->sortingLayer = "Background";
    Sprite("backdrop.svg", {0, -4}, {17.8f, 0}, 0, -9)->pivot = {0.5f, 0.8f};
    const char* art[] = {"sun.svg",   "house.svg", "balloon.svg",
                         "cloud.svg", "disc.svg",  "quadrants.svg"};
    for (int i = 0; i < 38; ++i) {
      const float x = -8 + static_cast<float>((i * 37) % 160) / 10,
                  y = -4 + static_cast<float>((i * 53) % 80) / 10;
      const float height = 0.8f + static_cast<float>(i % 5) * 0.5f;
      SpriteRenderer* s =
          Sprite(art[i % 6], {x, y}, {0, height}, (i % 4 == 0) ? static_cast<float>(i * 7) : 0, i);
      if (i % 7 == 0) s->color = {1, 0.8f, 0.8f, 1};
      if (i % 3 == 0) moving.push_back(s->gameObject());
      if (i == 5 || i == 11) s->maskInteraction = MaskInteraction::VisibleInsideMask;
    }
    auto* mask = engine.CreateObject("mask")->AddComponent<SpriteMask>();
    mask->sprite = "disc.svg";
    mask->size = {4, 4};
    for (int i = 0; i < 20; ++i) {
      auto* v = engine.CreateObject("shape")->AddComponent<VectorShape>();
      v->gameObject()->SetLocalPosition(
          {-7 + static_cast<float>(i % 10) * 1.5f, i < 10 ? -2.5f : 2.5f, 0});
      v->points = i % 3 == 0   ? VectorShape::Star(5, 0.7f, 0.35f)
                  : i % 3 == 1 ? VectorShape::Ellipse({0.6f, 0.45f})
                               : VectorShape::Rectangle({1.2f, 0.8f}, 0.2f);
      v->fillColor = {0.3f + 0.03f * static_cast<float>(i), 0.6f, 0.9f, 1};
      v->outlineWidth = 0.08f;
      v->outlineColor = {0.15f, 0.15f, 0.2f, 1};
      if (i % 4 == 0) {
        v->fillType = VectorShape::Fill::Gradient;
        v->fillColor2 = {1, 0.9f, 0.3f, 1};
      }
      v->sortingOrder = 50 + i;
      if (i % 3 == 0) moving.push_back(v->gameObject());
    }
    for (int i = 0; i < 12; ++i) engine.Frame(kFixedStep);  // rasters settle
  }

  SpriteRenderer* Sprite(const char* art, Vec2 at, Vec2 size, float rotation, int order) {
    SceneObject* o = engine.CreateObject(art);
    o->SetLocalPosition(at);
    o->SetLocalRotation(rotation);
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sprite = art;
    s->size = size;
    s->sortingOrder = order;
    return s;
  }
};

void RenderStatic(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.engine.Frame(kFixedStep);
  state.counters["draws"] = scene.rs.stats().draws;
}

void RenderMoving(benchmark::State& state) {
  Scene scene;
  float t = 0;
  for (auto _ : state) {
    t += kFixedStep;
    for (SceneObject* o : scene.moving) {
      o->SetLocalPosition(o->localPosition() + Vec3{0.013f, 0.007f, 0});
      o->SetLocalRotation(o->localRotation() + 1.5f);
    }
    scene.engine.Frame(kFixedStep);
  }
  state.counters["composites"] = scene.rs.stats().composites;
}

BENCHMARK(RenderStatic)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(RenderMoving)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace pr
