// The memory game's 12-card level while cards turn and a found pair sparkles in front of
// them. Update (everything but drawing) and drawing into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_app.h"
#include "framework/card_turn.h"
#include "games/memo/game_memo.h"
#include "games/memo/memo_card.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "shell/app.h"

namespace pr {
namespace {

// Level 3 laid out and grown in.
std::vector<MemoCard*> TwelveCards(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("memo"));
  for (int i = 0; i < 5; ++i) app.Frame();
  std::vector<MemoCard*> cards;
  GameMemo* game = GameMemo::instance;
  if (!game) return cards;
  game->StartLevel(3);
  for (int i = 0; i < 150; ++i) app.Frame();
  for (const auto& c : game->LevelCards) cards.push_back(c.get());
  return cards;
}

// Every 24 frames (a turn takes 24) four cards start turning and two burst into sparkles,
// so each measured frame has cards on the turn and sparkles in the air.
void Animate(std::vector<MemoCard*>& cards, int frame) {
  if (cards.size() < 12 || frame % 24 != 0) return;
  const int round = frame / 24;
  for (int k = 0; k < 4; ++k)
    if (CardTurn* turn = cards[(round * 4 + k) % 12]->turn.get()) turn->Turn({});
  cards[round % 12]->Celebrate();
  cards[(round + 6) % 12]->Celebrate();
}

void BM_MemoTurnsUpdate(benchmark::State& state) {
  App app;
  std::vector<MemoCard*> cards = TwelveCards(app);
  if (cards.size() < 12) state.SkipWithError("no 12-card level");
  bench::TimeUpdates(state, app, [&](int frame) { Animate(cards, frame); });
}
BENCHMARK(BM_MemoTurnsUpdate)->Unit(benchmark::kMicrosecond)->Iterations(240);

void BM_MemoTurnsDraw(benchmark::State& state) {
  App app;
  std::vector<MemoCard*> cards = TwelveCards(app);
  if (cards.size() < 12) state.SkipWithError("no 12-card level");
  bench::TimeDraws(state, app, [&](int frame) { Animate(cards, frame); });
}
BENCHMARK(BM_MemoTurnsDraw)->Unit(benchmark::kMillisecond)->Iterations(240);

}  // namespace
}  // namespace pr
