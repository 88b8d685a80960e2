// The halves scene at its busiest: the celebration with every balloon, confetti and
// particles. Update (everything but drawing) and drawing into a 1920x1080 software surface.
#include <benchmark/benchmark.h>


#include "shell/app.h"
#include "bench/bench_app.h"
#include "framework/game.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace pr {
namespace {

// Lays out the first set, starts the celebration and runs into it until the balloons fly.
void Celebrating(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("halves"));
  for (int i = 0; i < 150; ++i) app.Frame();
  if (Game* game = Game::Instance()) game->StartRoutine(game->CompleteGame());
  for (int i = 0; i < 90; ++i) app.Frame();
}

void BM_HalvesCelebrationUpdate(benchmark::State& state) {
  App app;
  Celebrating(app);
  bench::TimeUpdates(state, app);
}
BENCHMARK(BM_HalvesCelebrationUpdate)->Unit(benchmark::kMicrosecond)->Iterations(120);

void BM_HalvesCelebrationDraw(benchmark::State& state) {
  App app;
  Celebrating(app);
  bench::TimeDraws(state, app);
}
BENCHMARK(BM_HalvesCelebrationDraw)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
}  // namespace pr
