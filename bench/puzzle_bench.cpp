// The puzzle at its busiest: a 4 x 4 board with most pieces on it, four in the tray and one
// dragged in circles over the board. Update (everything but drawing) and drawing into a
// 1920x1080 software surface. And the cut of a picture into 4 x 4 pieces with their textures.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_app.h"
#include "games/puzzle/game_puzzle.h"
#include "games/puzzle/tile.h"
#include "platform/core/engine.h"
#include "platform/render/picture_cut.h"
#include "platform/render/render.h"
#include "platform/render/texture.h"
#include "shell/app.h"

namespace pr {
namespace {

// A 4 x 4 puzzle of the first picture with eleven pieces on their places; returns the piece
// to drag (one of the tray), or nullptr.
Tile* Busy(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("puzzle"));
  for (int i = 0; i < 90; ++i) app.Frame();
  GamePuzzle* game = GamePuzzle::instance;
  if (!game) return nullptr;
  game->SetPictureIndex(0);
  game->SetSize(4);
  game->RunPuzzle();
  for (int round = 0; round < 40 && game->tilesOnBoard < 11; ++round) {
    for (int i = 0; i < 60; ++i) app.Frame();
    for (const auto& ref : game->Tiles) {
      Tile* t = ref.get();
      if (!t || t->onBoard || !t->visible || !t->canDrag || game->tilesOnBoard >= 11) continue;
      t->PlaceToSlot(game->OwnSlot(*t));
    }
  }
  for (int i = 0; i < 120; ++i) app.Frame();
  for (const auto& ref : game->Tiles)
    if (Tile* t = ref.get(); t && !t->onBoard && t->canDrag) {
      // Held: as a press leaves it, at full size and in front of the others.
      t->gameObject()->SetParent(game->ItemsParent.get(), true);
      t->gameObject()->SetLocalScale({GamePuzzle::tileScale, GamePuzzle::tileScale, 1});
      t->SetSortingOrder(++GamePuzzle::sortingMax);
      t->dragStarted = true;
      return t;
    }
  return nullptr;
}

// Where the finger holds the piece at `frame`: a circle over the board.
void Follow(Tile* t, int frame) {
  if (!t) return;
  const float a = static_cast<float>(frame) * 0.05f;
  t->gameObject()->SetPosition({-1.5f + 2.5f * std::cos(a), 2.5f * std::sin(a), 0});
}

void BM_PuzzleDragUpdate(benchmark::State& state) {
  App app;
  Tile* held = Busy(app);
  bench::TimeUpdates(state, app, [held](int frame) { Follow(held, frame); });
  state.counters["onBoard"] = GamePuzzle::instance ? GamePuzzle::instance->tilesOnBoard : 0;
  state.counters["held"] = held != nullptr;
}
BENCHMARK(BM_PuzzleDragUpdate)->Unit(benchmark::kMicrosecond)->Iterations(240);

void BM_PuzzleDragDraw(benchmark::State& state) {
  App app;
  Tile* held = Busy(app);
  bench::TimeDraws(state, app, [held](int frame) { Follow(held, frame); });
  state.counters["held"] = held != nullptr;
}
BENCHMARK(BM_PuzzleDragDraw)->Unit(benchmark::kMillisecond)->Iterations(120)->Repetitions(3)->ReportAggregatesOnly(true);

// The picture rasterised once at the board's size at 1080p (as a puzzle start does); timed:
// the cut into 16 pieces and the textures made for them.
void BM_PuzzleCut4x4(benchmark::State& state) {
  Engine engine;
  RenderSystem rs(engine);
  if (!rs.InitHeadless(64, 64)) {
    state.SkipWithError("no renderer");
    return;
  }
  PicturePtr whole = LoadPicture(rs.textures(), "puzzle/farm.svg", 826);
  if (!whole) {
    state.SkipWithError("no picture");
    return;
  }
  for (auto _ : state) {
    std::vector<PicturePtr> pieces = CutPicture(*whole, 4);
    for (const PicturePtr& p : pieces) benchmark::DoNotOptimize(p->Acquire(rs.textures()));
  }
  state.counters["side"] = whole->width();
}
BENCHMARK(BM_PuzzleCut4x4)->Unit(benchmark::kMillisecond)->Iterations(30);

// The raster of the picture itself, made once per puzzle start when no raster of that size
// exists yet.
void BM_PuzzlePictureRaster(benchmark::State& state) {
  Engine engine;
  RenderSystem rs(engine);
  if (!rs.InitHeadless(64, 64)) {
    state.SkipWithError("no renderer");
    return;
  }
  int side = 800;
  for (auto _ : state) {
    // A new size each time, so nothing comes from the cache.
    benchmark::DoNotOptimize(LoadPicture(rs.textures(), "puzzle/farm.svg", side++));
  }
}
BENCHMARK(BM_PuzzlePictureRaster)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace pr
