// Frame cost of tweens: 2,000 objects, each with a looping position tween. The tween step
// alone is what the frame budget cares about; the whole frame is shown beside it.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/timing/tween.h"

namespace pr {
namespace {

void Populate(Engine& engine, int count, SceneObject* parent) {
  for (int i = 0; i < count; ++i) {
    SceneObject* o = engine.CreateObject("o", parent);
    o->SetLocalPosition({static_cast<float>(i % 50), static_cast<float>(i / 50), 0});
    Tweens::Move(o, {static_cast<float>(i % 50) + 3, static_cast<float>(i / 50) - 2, 0},
                 0.5f + 0.01f * static_cast<float>(i % 37))
        .SetLoops(-1, LoopType::Yoyo)
        .SetEase(static_cast<Ease>(i % kEaseCount));
  }
}

// The frame's tween step for `count` tweens; one iteration is one frame.
void BM_TweenStep(benchmark::State& state) {
  Engine engine;
  // With a parent the world position goes through its transform, as in a real scene.
  SceneObject* parent = state.range(1) ? engine.CreateObject("parent") : nullptr;
  Populate(engine, static_cast<int>(state.range(0)), parent);
  Time time;
  time.deltaTime = time.unscaledDeltaTime = kFixedStep;
  engine.tweens().Tick(time);  // the first step reads the start values
  for (auto _ : state) engine.tweens().Tick(time);
  state.counters["ns_per_tween"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TweenStep)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMicrosecond);

// A whole engine frame with the same load (updates walk the objects too).
void BM_TweenFrame(benchmark::State& state) {
  Engine engine;
  Populate(engine, static_cast<int>(state.range(0)), nullptr);
  engine.Frame(kFixedStep);
  for (auto _ : state) engine.Frame(kFixedStep);
}
BENCHMARK(BM_TweenFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Creating and finishing short tweens: the pool's reuse path.
void BM_TweenChurn(benchmark::State& state) {
  Engine engine;
  SceneObject* o = engine.CreateObject("o");
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) Tweens::MoveX(o, static_cast<float>(i), kFixedStep);
    engine.Frame(kFixedStep);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_TweenChurn)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pr
