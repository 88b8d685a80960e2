// The largest maze while the token slides over loot and the camera moves: the tiles of a
// 29 x 13 grid, pulsing loot, the token with its eyes. Update (everything but drawing) and
// drawing into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include <cmath>
#include <set>

#include "bench/bench_app.h"
#include "games/maze/game_maze.h"
#include "games/maze/maze_plan.h"
#include "games/maze/player_maze.h"
#include "platform/core/engine.h"
#include "platform/device/prefs.h"
#include "platform/physics/tile_grid.h"
#include "platform/render/camera.h"
#include "shell/app.h"

namespace pr {
namespace {

// A size-3 maze chosen on a later visit, zoomed out and taking moves.
GameMaze* BigMaze(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("maze"));
  Prefs::SetInt(GameMaze::kLandedKey, 1);
  for (int i = 0; i < 5; ++i) app.Frame();
  GameMaze* game = GameMaze::instance;
  if (!game) return nullptr;
  game->LevelButtonClick(4);
  for (int i = 0; i < 400 && !game->playing(); ++i) app.Frame();
  return game->playing() ? game : nullptr;
}

// Each frame: the token slides toward the nearest loot whenever it rests (the loot all comes
// back before the last piece goes, so the maze never ends), and the camera drifts around
// the maze; with `zoom` its half-height breathes too, as in the opening and closing zooms,
// so no art keeps its size on screen.
void Animate(GameMaze* game, int frame, bool zoom) {
  PlayerMaze* token = game->player.get();
  const TileGrid* grid = token->tilemap.get();
  if (game->lootLeft <= 1) {
    for (const ObjectRef& piece : game->currentLoot) piece->SetActive(true);
    game->lootLeft = static_cast<int>(game->currentLoot.size());
  }
  if (!token->moving()) {
    std::set<maze_plan::CellKey> loot;
    for (const ObjectRef& piece : game->currentLoot)
      if (piece->activeSelf()) {
        const Cell c = grid->WorldToCell({piece->position().x, piece->position().y});
        loot.insert({c.x, c.y});
      }
    const int d = maze_plan::FirstSlideTo(*grid, token->gameObject()->position(), loot);
    if (d >= 0) token->MoveTo(maze_plan::kDirections[d]);
  }
  if (Camera* cam = Camera::Main()) {
    const float t = static_cast<float>(frame) / 60.0f;
    cam->gameObject()->SetPosition({std::sin(t) * 0.8f, std::cos(t * 0.7f) * 0.4f, -10});
    if (zoom) cam->orthographicSize = game->camSize * (0.9f + 0.1f * std::sin(t * 1.3f));
  }
}

void BM_MazeSlideUpdate(benchmark::State& state) {
  App app;
  GameMaze* game = BigMaze(app);
  if (!game) {
    state.SkipWithError("the maze did not start");
    return;
  }
  bench::TimeUpdates(state, app, [&](int frame) { Animate(game, frame, true); });
}
BENCHMARK(BM_MazeSlideUpdate)->Unit(benchmark::kMicrosecond)->Iterations(600);

void Draws(benchmark::State& state, bool zoom) {
  App app;
  GameMaze* game = BigMaze(app);
  if (!game) {
    state.SkipWithError("the maze did not start");
    return;
  }
  bench::TimeDraws(state, app, [&](int frame) { Animate(game, frame, zoom); });
}
void BM_MazeSlidePanDraw(benchmark::State& state) { Draws(state, false); }
BENCHMARK(BM_MazeSlidePanDraw)->Unit(benchmark::kMillisecond)->Iterations(300);
void BM_MazeSlideZoomDraw(benchmark::State& state) { Draws(state, true); }
BENCHMARK(BM_MazeSlideZoomDraw)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace pr
