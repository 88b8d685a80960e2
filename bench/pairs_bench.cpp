// The sock pairs window at its busiest: both drying lines full and pair after pair matched
// (socks lifted, flying together, the particle burst, dropping away). Update (everything but
// drawing) and drawing into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_app.h"
#include "framework/click.h"
#include "games/pairs/game_pairs.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "shell/app.h"

namespace pr {
namespace {

// Straight to the window: the wash is over, the washer opens and the first group is hung.
void OnTheLines(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("pairs"));
  for (int i = 0; i < 5; ++i) app.Frame();
  GamePairs* game = GamePairs::instance;
  if (!game) return;
  game->gameState = GamePairs::GameState::Finished;
  game->WasherClick();
  for (int i = 0; i < 300; ++i) app.Frame();
}

// Every 40 frames (as soon as the last comparison allows) two socks of a pair are pressed.
void MatchBurst(int frame) {
  GamePairs* game = GamePairs::instance;
  if (!game || frame % 40 != 0 || !game->isInteractable || game->hanging()) return;
  const std::vector<SceneObject*> socks = game->HangingSocks();
  for (SceneObject* a : socks)
    for (SceneObject* b : socks)
      if (a != b && a->name() == b->name()) {
        a->GetComponent<Click>()->methods.Invoke();
        b->GetComponent<Click>()->methods.Invoke();
        return;
      }
}

void BM_PairsMatchUpdate(benchmark::State& state) {
  App app;
  OnTheLines(app);
  bench::TimeUpdates(state, app, MatchBurst);
}
BENCHMARK(BM_PairsMatchUpdate)->Unit(benchmark::kMicrosecond)->Iterations(240);

void BM_PairsMatchDraw(benchmark::State& state) {
  App app;
  OnTheLines(app);
  bench::TimeDraws(state, app, MatchBurst);
}
BENCHMARK(BM_PairsMatchDraw)->Unit(benchmark::kMillisecond)->Iterations(240);

}  // namespace
}  // namespace pr
