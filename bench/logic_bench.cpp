// The logic game's level change: the solved row bounces and sparkles, the answers drop away,
// the row shrinks and turns away, and the next level's rows grow and rise in. Update
// (everything but drawing) and drawing into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"
#include "games/logic/game_logic.h"
#include "platform/core/engine.h"
#include "shell/app.h"

namespace pr {
namespace {

// The first level laid out, its answers taking drags.
GameLogic* FirstLevel(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("logic"));
  for (int i = 0; i < 400; ++i) {
    app.Frame();
    if (GameLogic::instance && GameLogic::instance->takesInput()) return GameLogic::instance;
  }
  return nullptr;
}

// Whenever a level takes drags again, it is solved at once: every measured frame is part of a
// level change (about 4 s of frames each).
void Solve(GameLogic* game) {
  if (game && game->takesInput()) game->LevelCompleteTween();
}

void BM_LogicLevelChangeUpdate(benchmark::State& state) {
  App app;
  GameLogic* game = FirstLevel(app);
  if (!game) state.SkipWithError("no level took drags");
  bench::TimeUpdates(state, app, [&](int) { Solve(game); });
}
BENCHMARK(BM_LogicLevelChangeUpdate)->Unit(benchmark::kMicrosecond)->Iterations(480);

void BM_LogicLevelChangeDraw(benchmark::State& state) {
  App app;
  GameLogic* game = FirstLevel(app);
  if (!game) state.SkipWithError("no level took drags");
  bench::TimeDraws(state, app, [&](int) { Solve(game); });
}
BENCHMARK(BM_LogicLevelChangeDraw)->Unit(benchmark::kMillisecond)->Iterations(480);

}  // namespace
}  // namespace pr
