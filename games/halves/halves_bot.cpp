// How the autoplay bot plays the halves game: it drags each loose right half onto its
// picture, now and then onto a wrong picture first (it flies back), as a child would.
#include <map>

#include "framework/bot.h"
#include "games/halves/game_halfs.h"
#include "games/halves/halfs_item.h"
#include "platform/physics/collider.h"
#include "platform/base/random.h"

namespace pr {

namespace {

bool PlayHalves(Bot& bot) {
  GameHalfs* game = GameHalfs::instance;
  if (!game) return false;
  static std::map<uint32_t, int> wrongTries;  // per piece: one wrong try at most
  for (const Ref<HalfsItem>& ref : game->dragItems) {
    HalfsItem* piece = ref.get();
    if (!piece || piece->complete || piece->placed || !piece->canDrag || piece->dragStarted) continue;
    // Halves grow in after a set is laid out; at scale 0 nothing can be pressed.
    if (piece->gameObject()->localScale().x < 0.79f) continue;
    SceneObject* target = piece->place.get();
    if (!target || !piece->gameObject()->activeInHierarchy()) continue;
    const Vec3 grip = piece->GripPoint();
    const Vec3 from = piece->gameObject()->position();
    Vec3 goal = target->position();
    int& tries = wrongTries[piece->id().index];
    if (tries == 0 && Random::Range(0, 4) == 0) {
      // A wrong picture first: another picture of the set.
      for (const Ref<HalfsItem>& other : game->visibleItems)
        if (other && other->gameObject() != target) {
          goal = other->gameObject()->position();
          break;
        }
    }
    ++tries;
    const Vec2 start = bot.WorldToScreen(grip);
    const Vec2 end = bot.WorldToScreen(grip + (goal - from));
    bot.Drag(start, end, 30);
    bot.Wait(40);
    return true;
  }
  return false;
}

const bool registered = Bot::RegisterStrategy("halves", PlayHalves);

}  // namespace

}  // namespace pr
