// The snowman scene at its busiest: the finished snowman dancing during the celebration, with
// every balloon, the confetti and the success burst. Update (everything but drawing) and
// drawing into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"
#include "games/snowman/game_snowman.h"
#include "games/snowman/snowball.h"
#include "platform/core/engine.h"
#include "platform/timing/animator.h"
#include "platform/timing/tween.h"
#include "shell/app.h"

namespace pr {
namespace {

// Puts the three balls and one piece of each set in place through the game's own handlers,
// then runs into the dance until the balloons fly.
void Dancing(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("snowman"));
  for (int i = 0; i < 60; ++i) app.Frame();
  GameSnowman* game = GameSnowman::instance;
  if (!game) return;
  for (int i = 0; i < 3; ++i) {
    Snowball* ball = game->CurrentBall();
    if (!ball) return;
    SceneObject* o = ball->gameObject();
    Tweens::Kill(o);
    o->SetLocalScale({ball->maxScale, ball->maxScale, 0});
    ball->scaled = true;
    ball->ReadyToPlace();
    ball->StartRoutine(ball->PlaceItem());
    for (int f = 0; f < 45; ++f) app.Frame();
  }
  for (int k = 0; k < 7; ++k) {
    const auto pieces = game->SetPieces(game->completed);
    if (pieces.empty()) return;
    pieces[k % pieces.size()]->StartRoutine(pieces[k % pieces.size()]->PlaceItem());
    for (int f = 0; f < 45; ++f) app.Frame();
  }
  for (int i = 0; i < 90; ++i) app.Frame();
}

bool IsDancing() {
  GameSnowman* game = GameSnowman::instance;
  return game && game->a_controller && game->a_controller->currentStateName() == "Dance";
}

void BM_SnowmanDanceUpdate(benchmark::State& state) {
  App app;
  Dancing(app);
  if (!IsDancing()) state.SkipWithError("the snowman does not dance");
  bench::TimeUpdates(state, app);
}
BENCHMARK(BM_SnowmanDanceUpdate)->Unit(benchmark::kMicrosecond)->Iterations(120);

void BM_SnowmanDanceDraw(benchmark::State& state) {
  App app;
  Dancing(app);
  if (!IsDancing()) state.SkipWithError("the snowman does not dance");
  bench::TimeDraws(state, app);
}
BENCHMARK(BM_SnowmanDanceDraw)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
}  // namespace pr
