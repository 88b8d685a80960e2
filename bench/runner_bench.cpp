// The runner at its busiest: the run under way, the road and both background layers
// scrolling, obstacles and food on the road, the monster running and jumping. Update
// (everything but drawing) and drawing into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"
#include "games/runner/game_runner.h"
#include "games/runner/runner.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "shell/app.h"

namespace pr {
namespace {

void Running(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("runner"));
  for (int i = 0; i < 30; ++i) app.Frame();
  if (GameRunner* game = GameRunner::instance) game->StartGame();
  // The camera has moved over and two pieces of road have been filled.
  for (int i = 0; i < 240; ++i) app.Frame();
}

// Every 50 frames a jump; the lives are topped up so that the run goes on.
void Step(int frame) {
  GameRunner* game = GameRunner::instance;
  if (!game) return;
  game->lifes = 5;
  if (frame % 50 == 0)
    if (SceneObject* p = game->player.get())
      if (Runner* runner = p->GetComponent<Runner>()) runner->Action("Jump");
}

void BM_RunnerRunUpdate(benchmark::State& state) {
  App app;
  Running(app);
  bench::TimeUpdates(state, app, Step);
}
BENCHMARK(BM_RunnerRunUpdate)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_RunnerRunDraw(benchmark::State& state) {
  App app;
  Running(app);
  bench::TimeDraws(state, app, Step);
}
BENCHMARK(BM_RunnerRunDraw)->Unit(benchmark::kMillisecond)->Iterations(240);

}  // namespace
}  // namespace pr
