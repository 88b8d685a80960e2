// How the autoplay bot plays the halves game: it drags each loose right half onto its
// picture, now and then onto a wrong picture first (it flies back), as a child would.
#include <vector>

#include "framework/bot.h"
#include "games/halves/game_halfs.h"
#include "games/halves/halfs_item.h"
#include "platform/base/random.h"

namespace pr {

namespace {

class HalvesBot : public BotStrategy {
 public:
  void Act(Bot& bot) override {
    GameHalfs* game = GameHalfs::instance;
    if (!game || game->state != Game::State::Playing) return;
    for (const Ref<HalfsItem>& ref : game->dragItems) {
      HalfsItem* piece = ref.get();
      if (!piece || piece->complete || piece->placed || !piece->canDrag || piece->dragStarted)
        continue;
      // Halves grow in after a set is laid out; at scale 0 nothing can be pressed.
      if (piece->gameObject()->localScale().x < 0.79f) continue;
      SceneObject* target = piece->place.get();
      if (!target || !piece->gameObject()->activeInHierarchy()) continue;
      const Vec3 grip = piece->GripPoint();
      const Vec3 from = piece->gameObject()->position();
      Vec3 goal = target->position();
      // One wrong try at most per piece; a piece of a later set is a new piece (a new id).
      if (!Tried(ref)) {
        tried_.push_back(ref.id());
        if (Random::Range(0, 4) == 0)
          for (const Ref<HalfsItem>& other : game->visibleItems)
            if (other && other->gameObject() != target) {
              goal = other->gameObject()->position();
              break;
            }
      }
      bot.Drag(Bot::WorldToScreen(grip), Bot::WorldToScreen(grip + (goal - from)), 30);
      bot.Wait(40);
      return;
    }
  }

 private:
  bool Tried(const Ref<HalfsItem>& piece) const {
    for (const ComponentId& id : tried_)
      if (id == piece.id()) return true;
    return false;
  }

  std::vector<ComponentId> tried_;  // the pieces dragged at least once in this visit
};

const bool registered =
    BotStrategy::Register("halves", [] { return std::make_unique<HalvesBot>(); });

}  // namespace

}  // namespace pr
