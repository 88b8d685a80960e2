// Particle systems on the software surface: five systems of 200 live particles each, simulated
// and drawn every frame (one DrawTriangles call per system), against the same frame without
// them, and the simulation alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/render/particles.h"
#include "platform/base/random.h"
#include "platform/render/render.h"

namespace pr {
namespace {

// Times a whole engine frame with or without five particle systems, and the particle simulation on
// its own. Both benchmarks build the same stage and warm it up before the timed loop, so setup
// stays out of the figures. The cost of the particles is the difference between two frame runs of
// equal size.
constexpr int kSystems = 5;
constexpr int kParticles = 200;

struct Stage {
  Engine engine;
  // Built from the engine, so it must stay declared after it; members are destroyed in reverse
  // order.
  RenderSystem rs{engine};
  // Entries stay null on a stage without systems.
  ParticleSystem* systems[kSystems] = {};

  Stage(int width, int height, bool withSystems) {
    // A fixed seed makes runs draw the same random sequence.
    Random::Seed(1);
    rs.InitHeadless(width, height);
    auto* camera = engine.CreateObject("camera")->AddComponent<Camera>();
    camera->orthographicSize = 4.5f;
    if (!withSystems) return;
    const ParticleLook looks[kSystems] = {ParticleLook::Rectangle, ParticleLook::Star,
                                          ParticleLook::Sparkle, ParticleLook::Circle,
                                          ParticleLook::Soft};
    for (int i = 0; i < kSystems; ++i) {
      // Open until the end of this pass, so every field below is set inside it.
      Engine::ConstructionScope scope(engine);
      SceneObject* o = engine.CreateObject("particles");
      o->SetLocalPosition({-6.0f + 3.0f * static_cast<float>(i), -2, 0});
      auto* ps = o->AddComponent<ParticleSystem>();
      ps->maxParticles = kParticles;
      // 200 a second living 1.2 s would make 240, so the cap of 200 is what limits the count.
      ps->rateOverTime = kParticles;  // a second's lifetime: the pool stays full
      ps->startLifetime = {1.2f, 1.2f};
      ps->startSpeed = {3, 6};
      ps->startSize = {0.2f, 0.5f};
      ps->startRotation = {0, 360};
      ps->angularVelocity = {-180, 180};
      ps->startColors = {{1, 0.3f, 0.4f, 1}, {1, 0.8f, 0.1f, 1}, {0.2f, 0.7f, 1, 1}};
      ps->gravityModifier = 0.5f;
      ps->drag = 1;
      ps->flutterSpeed = {1, 2};
      ps->colorOverLifetime.end = {1, 1, 1, 0};
      ps->sizeOverLifetime.keys = {{0, 0.5f}, {0.2f, 1}, {1, 0.3f}};
      ps->look = looks[i];
      systems[i] = ps;
    }
  }
  void Warm() {
    for (int i = 0; i < 90; ++i) engine.Frame(kFixedStep);
  }
};

void BM_ParticleFrame(benchmark::State& state) {
  Stage stage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
              state.range(2) != 0);
  stage.Warm();
  for (auto _ : state) stage.engine.Frame(kFixedStep);
  int live = 0;
  // Null entries count as zero, which covers the runs without systems.
  for (ParticleSystem* ps : stage.systems) live += ps ? ps->particleCount() : 0;
  state.counters["particles"] = live;
  state.counters["draws"] = stage.rs.stats().draws;
}
// Width, height, with (1) or without (0) the particle systems.
BENCHMARK(BM_ParticleFrame)
    ->Args({320, 180, 0})
    ->Args({320, 180, 1})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_ParticleSimulateOnly(benchmark::State& state) {
  Stage stage(320, 180, true);
  stage.Warm();
  for (auto _ : state)
    for (ParticleSystem* ps : stage.systems) ps->Simulate(kFixedStep);
  // Scales up the first system's count, as the five differ only in look and position.
  state.counters["particles"] = stage.systems[0]->particleCount() * kSystems;
}
BENCHMARK(BM_ParticleSimulateOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pr
