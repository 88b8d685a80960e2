// Frame cost of routines: 2,000 active objects, each with one routine in a wait loop.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/timing/routine.h"

namespace pr {
namespace {

struct Blinker : Component {
  int blinks = 0;
};

Routine BlinkLoop(Blinker* b, float period) {
  for (;;) {
    co_await WaitSeconds(period);
    ++b->blinks;
  }
}

Routine EveryFrame(Blinker* b) {
  for (;;) {
    co_await NextFrame();
    ++b->blinks;
  }
}

enum class Load { None, WaitSeconds, NextFrame };

void RunFrames(benchmark::State& state, Load load) {
  Engine engine;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    auto* b = engine.CreateObject("blinker")->AddComponent<Blinker>();
    // Periods spread over 0.2 .. 1.2 s so that a few routines resume in every frame.
    if (load == Load::WaitSeconds)
      b->StartRoutine(BlinkLoop(b, 0.2f + static_cast<float>(i % 100) * 0.01f));
    if (load == Load::NextFrame) b->StartRoutine(EveryFrame(b));
  }
  for (int i = 0; i < 120; ++i) engine.Frame(kFixedStep);  // settle into the steady state
  for (auto _ : state) engine.Frame(kFixedStep);
  state.counters["routines"] = static_cast<double>(engine.routines().runningCount());
}

// The whole frame without routines: the baseline to subtract.
void BM_RoutineFrameBaseline(benchmark::State& state) { RunFrames(state, Load::None); }
void BM_RoutineFrameWaitSeconds(benchmark::State& state) { RunFrames(state, Load::WaitSeconds); }
// Worst case: every routine resumes in every frame.
void BM_RoutineFrameNextFrame(benchmark::State& state) { RunFrames(state, Load::NextFrame); }

BENCHMARK(BM_RoutineFrameBaseline)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutineFrameWaitSeconds)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutineFrameNextFrame)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pr
