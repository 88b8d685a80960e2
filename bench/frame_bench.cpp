// One whole frame of a busy scene: 2,000 active objects, each with a running tween and a
// waiting routine (the engine core's budget is 0.5 ms on one core, release build).
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"

namespace pr {
namespace {

struct Bobber : Component {
  int ticks = 0;
};

Routine Wait(Bobber* b, float period) {
  for (;;) {
    co_await WaitSeconds(period);
    ++b->ticks;
  }
}

void BM_FrameWithTweensAndRoutines(benchmark::State& state) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    SceneObject* o = engine.CreateObject("bobber");
    o->SetLocalPosition({static_cast<float>(i % 50), static_cast<float>(i / 50), 0});
    auto* b = o->AddComponent<Bobber>();
    b->StartRoutine(Wait(b, 0.5f + static_cast<float>(i % 100) * 0.01f));
    Tweens::Move(o, o->localPosition() + Vec3{0, 1, 0}, 1.0f + static_cast<float>(i % 7) * 0.1f)
        .SetLoops(-1, LoopType::Yoyo);
  }
  for (int i = 0; i < 60; ++i) engine.Frame(kFixedStep);
  for (auto _ : state) engine.Frame(kFixedStep);
}

BENCHMARK(BM_FrameWithTweensAndRoutines)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pr
