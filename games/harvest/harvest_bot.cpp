// How the autoplay bot plays the harvest game: it taps the bear when it stands at a stop, then
// drags each item that lies still into its bucket, now and then into a wrong bucket first (it
// is thrown up and falls back), as a child would.
#include <vector>

#include "framework/bot.h"
#include "framework/click.h"
#include "games/harvest/game_harvest.h"
#include "games/harvest/harvest_item.h"
#include "platform/base/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"

namespace pr {

namespace {

class HarvestBot : public BotStrategy {
 public:
  double TimeLimit() const override { return 150; }

  void Act(Bot& bot) override {
    GameHarvest* game = GameHarvest::instance;
    if (!game || game->state == Game::State::Complete) return;
    Click* bear = game->bearButton.get();
    if (bear && bear->enabled() && bear->interactable && !game->moving && !game->bearJumped) {
      if (const auto* box = bear->GetComponent<Collider2D>()) {
        bot.Tap(Bot::WorldToScreen(Bot::ColliderCentre(*box)));
        bot.Wait(20);
      }
      return;
    }
    if (!game->bucketsUp()) return;
    for (HarvestItem* item : game->LooseItems()) {
      if (item->dragStarted || item->thrown() || !item->canDrag || !item->OnTop()) continue;
      const RigidBody2D* body = item->body();
      if (body && body->Velocity().Length() > 0.6f) continue;
      SceneObject* bucket = item->place.get();
      if (!bucket || !OnScreen(item->gameObject()->position())) continue;
      const Vec3 from = item->gameObject()->position();
      const Vec3 grip = item->GripPoint();
      Vec3 goal = bucket->position();
      if (!Tried(item) && Random::Range(0, 5) == 0) {
        for (const ObjectRef& other : game->buckets)
          if (other && other.get() != bucket) {
            goal = other->position();
            break;
          }
      }
      tried_.emplace_back(item);
      bot.Drag(Bot::WorldToScreen(grip), Bot::WorldToScreen(grip + (goal - from)), 30);
      bot.Wait(12);
      return;
    }
  }

 private:
  static bool OnScreen(Vec3 p) {
    const Camera* cam = Camera::Main();
    if (!cam) return false;
    const Vec2 c = cam->viewCenter();
    const Vec2 half = cam->viewSize() * 0.5f;
    return p.x > c.x - half.x + 0.3f && p.x < c.x + half.x - 0.3f && p.y > c.y - half.y + 0.3f &&
           p.y < c.y + half.y - 0.3f;
  }
  bool Tried(const HarvestItem* item) const {
    for (const Ref<HarvestItem>& t : tried_)
      if (t.get() == item) return true;
    return false;
  }

  std::vector<Ref<HarvestItem>> tried_;  // items dragged at least once in this visit
};

const bool registered =
    BotStrategy::Register("harvest", [] { return std::make_unique<HarvestBot>(); });

}  // namespace

}  // namespace pr
