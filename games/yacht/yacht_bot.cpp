// How the autoplay bot plays the yacht game: when a line is ready it puts the finger on the
// line's drawn end and drags it along the path in small steps to the end; now and then it
// lifts the finger early, as a child would, and carries on from where the line stands.
#include <algorithm>
#include <memory>
#include <vector>

#include "framework/bot.h"
#include "games/yacht/game_yacht.h"
#include "games/yacht/tracer.h"
#include "platform/base/random.h"

namespace pr {
namespace {

class YachtBot : public BotStrategy {
 public:
  void Act(Bot& bot) override {
    GameYacht* game = GameYacht::instance;
    if (!game || game->state == Game::State::Complete) return;
    Tracer* line = game->CurrentLine();
    if (!line || !line->_canTrace || line->_traceStarted) return;
    UiLine* ui = line->line();
    if (!ui) return;
    const Spline& spline = ui->spline();
    const float from = ui->endFraction;
    float to = 1;
    // About one stroke in four stops short; one that would end past 90 % finishes anyway.
    if (from < 0.5f && Random::Range(0, 4) == 0) to = from + Random::Range(0.2f, 0.5f);
    const Affine2 toWorld = line->LineToWorld();
    // Steps of a fifth of the touch radius keep the finger well within reach of the end.
    const float lengthWorld = spline.Length() * line->_canvasScale;
    const float stepWorld = std::max(0.02f, line->touchArea * 0.2f);
    const int steps =
        std::clamp(static_cast<int>((to - from) * lengthWorld / stepWorld) + 1, 2, 400);
    std::vector<Vec2> path;
    path.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
      const float f = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
      const Vec2 w = toWorld.Apply(spline.PointAt(f));
      path.push_back(Bot::WorldToScreen({w.x, w.y, 0}));
    }
    bot.DragAlong(path, 2);
    bot.Wait(10);
  }

  double TimeLimit() const override { return 150; }
};

const bool registered =
    BotStrategy::Register("yacht", [] { return std::make_unique<YachtBot>(); });

}  // namespace
}  // namespace pr
