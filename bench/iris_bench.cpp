// The loader's iris: drawing whole frames of a change of scene (menu to the halves game and
// back, over and over), the iris drawn into the software target's pixels or, for comparison,
// as triangles through SDL. Draws only; the scene moves on one frame between them, untimed.
#include <benchmark/benchmark.h>

#include "app/iris.h"
#include "app/loader.h"
#include "bench/bench_app.h"

namespace pr {
namespace {

using bench::Headless;
using bench::QuietDataDir;

// range(0) x range(1): the size; range(2): 1 on the CPU, 0 as triangles.
void BM_DrawIrisTransition(benchmark::State& state) {
  QuietDataDir();
  App app;
  if (!app.Init(Headless("menu", static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))))
    state.SkipWithError("init failed");
  for (int i = 0; i < 30; ++i) app.Frame();
  SetIrisOnCpu(state.range(2) != 0);
  bool toGame = true;
  bench::TimeDraws(state, app, [&](int) {
    Loader* loader = Loader::Instance();
    if (loader && !loader->loading) {
      loader->StartLoadScene(toGame ? "halves" : "menu");
      toGame = !toGame;
    }
  });
  SetIrisOnCpu(true);
}
BENCHMARK(BM_DrawIrisTransition)
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 1})
    ->Args({1280, 720, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(480);

}  // namespace
}  // namespace pr
