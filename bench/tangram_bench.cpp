// The tangram scene at its busiest: the completion, with the seven placed pieces over their
// outlines, the balloons, confetti and particles. Update (everything but drawing) and drawing
// into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"
#include "games/tangram/game_tangram.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "shell/app.h"

namespace pr {
namespace {

// Opens the first figure, snaps every piece the tray offers onto its outline until all seven
// are in, and runs into the celebration until the balloons fly.
void Completed(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("tangram"));
  for (int i = 0; i < 150; ++i) app.Frame();
  GameTangram* game = GameTangram::instance;
  if (!game) return;
  game->LevelButtonClick(0);
  for (int round = 0; round < 30 && game->completedPieces < 7; ++round) {
    for (int i = 0; i < 60; ++i) app.Frame();
    for (DragPlace* piece : game->TrayPieces()) {
      piece->gameObject()->SetPosition(piece->place->position());
      piece->StartRoutine(piece->PlaceItem());
    }
  }
  for (int i = 0; i < 90; ++i) app.Frame();
}

void BM_TangramCompletionUpdate(benchmark::State& state) {
  App app;
  Completed(app);
  bench::TimeUpdates(state, app);
  state.counters["placed"] = GameTangram::instance ? GameTangram::instance->completedPieces : 0;
}
BENCHMARK(BM_TangramCompletionUpdate)->Unit(benchmark::kMicrosecond)->Iterations(120);

void BM_TangramCompletionDraw(benchmark::State& state) {
  App app;
  Completed(app);
  bench::TimeDraws(state, app);
}
BENCHMARK(BM_TangramCompletionDraw)->Unit(benchmark::kMillisecond)->Iterations(120)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace pr
