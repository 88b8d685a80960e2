// Cost of one physics frame (sync, one 1/60 s step, write-back, events) with N dynamic boxes
// and balls tumbling in a walled pit, and one kinematic trigger sweeping through them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"

namespace pr {
namespace {

void Wall(Engine& engine, Vec3 at, Vec2 size) {
  SceneObject* o = engine.CreateObject("wall");
  o->SetPosition(at);
  o->AddComponent<BoxCollider2D>()->size = size;
}

void BM_PhysicsFrame(benchmark::State& state) {
  Engine engine;
  PhysicsSystem physics(engine);
  Wall(engine, {0, -1}, {24, 2});
  Wall(engine, {-12, 8}, {2, 20});
  Wall(engine, {12, 8}, {2, 20});
  const int count = static_cast<int>(state.range(0));
  std::vector<SceneObject*> items;
  auto start = [](int i) { return Vec3{-10 + (i % 20) * 1.0f, 1 + (i / 20) * 1.1f, 0}; };
  for (int i = 0; i < count; ++i) {
    SceneObject* o = engine.CreateObject("item" + std::to_string(i));
    items.push_back(o);
    o->SetPosition(start(i));
    if (i % 2) o->AddComponent<BoxCollider2D>()->size = {0.8f, 0.8f};
    else o->AddComponent<CircleCollider2D>()->radius = 0.4f;
    o->AddComponent<RigidBody2D>()->bounciness = 0.2f;
  }
  SceneObject* sweeper = engine.CreateObject("sweeper");
  auto* zone = sweeper->AddComponent<BoxCollider2D>();
  zone->size = {1, 30};
  zone->isTrigger = true;
  sweeper->AddComponent<RigidBody2D>()->bodyType = BodyType::Kinematic;
  engine.Frame(PhysicsSystem::kStep);  // sets the frame time that Physics() reads below
  float x = -11;
  int frame = 0;
  for (auto _ : state) {
    // Every 3 s the pile is lifted again, so the bodies fall and tumble rather than sleep.
    if (++frame % 180 == 0) {
      state.PauseTiming();
      for (int i = 0; i < count; ++i) {
        items[i]->SetPosition(start(i));
        items[i]->SetRotation(0);
        items[i]->GetComponent<RigidBody2D>()->SetVelocity({0, 0});
      }
      state.ResumeTiming();
    }
    x = x > 11 ? -11 : x + 0.05f;
    sweeper->SetPosition({x, 8});
    physics.Physics(engine);
  }
  state.counters["steps"] = static_cast<double>(physics.steps());
}

BENCHMARK(BM_PhysicsFrame)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pr
