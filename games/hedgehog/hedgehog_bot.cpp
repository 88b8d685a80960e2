// How the autoplay bot plays the hedgehog game: at each stop, once the camera has settled, it
// drags the stop's pictures onto their silhouettes, now and then onto a wrong one first (the
// picture flies back), as a child would.
#include <vector>

#include "framework/bot.h"
#include "games/hedgehog/game_hedgehog.h"
#include "platform/base/random.h"

namespace pr {

namespace {

class HedgehogBot : public BotStrategy {
 public:
  void Act(Bot& bot) override {
    GameHedgehog* game = GameHedgehog::instance;
    if (!game || game->state != Game::State::Playing || game->moving || game->zooming()) return;
    const std::vector<DragPlace*> pieces = game->StopPieces();
    for (DragPlace* piece : pieces) {
      if (piece->placed || !piece->canDrag || piece->dragStarted) continue;
      SceneObject* spot = piece->place.get();
      if (!spot) continue;
      Vec3 goal = spot->position();
      if (!Tried(piece)) {
        tried_.push_back(Ref<DragPlace>(piece).id());
        if (Random::Range(0, 4) == 0)
          for (DragPlace* other : pieces)
            if (other != piece && other->place && !other->placed) {
              goal = other->place->position();
              break;
            }
      }
      bot.Drag(Bot::WorldToScreen(piece->gameObject()->position()), Bot::WorldToScreen(goal),
               30);
      bot.Wait(40);
      return;
    }
  }

  // Four walks and twelve drags take well under a minute; a stuck game should not hold the
  // tour for the default three.
  double TimeLimit() const override { return 120; }

 private:
  bool Tried(DragPlace* piece) const {
    const ComponentId id = Ref<DragPlace>(piece).id();
    for (const ComponentId& t : tried_)
      if (t == id) return true;
    return false;
  }

  std::vector<ComponentId> tried_;
};

const bool registered =
    BotStrategy::Register("hedgehog", [] { return std::make_unique<HedgehogBot>(); });

}  // namespace

}  // namespace pr
