// How the autoplay bot plays the hammer game: it watches the holes and taps an animal that is
// up, after a child's moment of reaction; now and then it is too slow or taps the grass
// beside it.
#include <memory>
#include <vector>

#include "framework/bot.h"
#include "games/hammer/game_hammer.h"
#include "games/hammer/hole.h"
#include "platform/base/random.h"

namespace pr {

namespace {

class HammerBot : public BotStrategy {
 public:
  // The game's time, the way in from the menu and the balloons, with room to spare.
  double TimeLimit() const override {
    const GameHammer* game = GameHammer::instance;
    return (game ? game->game_time : 30) + 60;
  }

  void Act(Bot& bot) override {
    GameHammer* game = GameHammer::instance;
    if (!game || game->state != Game::State::Playing) return;
    std::vector<Hole*> up;
    for (const Ref<Hole>& ref : game->newHoles)
      if (Hole* hole = ref.get(); hole && hole->active && hole->Animal) up.push_back(hole);
    if (up.empty()) return;
    Hole* hole = up[Random::Range(0, static_cast<int>(up.size()))];
    // A child looks first; the animal may be gone by then.
    bot.Wait(Random::Range(4, 14));
    const Vec3 animal = hole->Animal->position();
    Vec3 aim{animal.x, animal.y + 0.6f, 0};
    if (Random::Value() < 0.2f) aim = aim + Vec3{Random::Range(-1.0f, 1.0f) > 0 ? 1.4f : -1.4f, -0.9f, 0};
    bot.Tap(Bot::WorldToScreen(aim));
    bot.Wait(Random::Range(6, 20));
  }
};

const bool registered =
    BotStrategy::Register("hammer", [] { return std::make_unique<HammerBot>(); });

}  // namespace

}  // namespace pr
