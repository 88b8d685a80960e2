// How the autoplay bot plays the sock pairs game: it taps through the washing (washer, basket,
// start button, washer again), then taps a sock and its partner on the lines, now and then a
// wrong sock first, as a child would.
#include <string>
#include <vector>

#include "framework/bot.h"
#include "framework/click.h"
#include "games/pairs/game_pairs.h"
#include "platform/base/random.h"
#include "platform/physics/collider.h"

namespace pr {

namespace {

bool TapCollider(Bot& bot, const SceneObject* o) {
  const Collider2D* c = o ? o->GetComponent<Collider2D>() : nullptr;
  if (!c || !c->enabled() || !o->activeInHierarchy()) return false;
  bot.Tap(Bot::WorldToScreen(Bot::ColliderCentre(*c)));
  return true;
}

class PairsBot : public BotStrategy {
 public:
  // The wash takes about 20 s, the two stages a minute with their wrong socks, then the
  // balloons.
  double TimeLimit() const override { return 170; }

  void Act(Bot& bot) override {
    GamePairs* game = GamePairs::instance;
    if (!game || game->state == Game::State::Complete) return;
    using S = GamePairs::GameState;
    switch (game->gameState) {
      case S::Closed:
        if (game->isInteractable && TapCollider(bot, game->washer.get())) bot.Wait(20);
        return;
      case S::Opened: {
        SceneObject* basket = game->basket.get();
        const Click* click = basket ? basket->GetComponent<Click>() : nullptr;
        if (!game->loading() && click && click->interactable && TapCollider(bot, basket))
          bot.Wait(20);
        return;
      }
      case S::Ready:
        if (game->isInteractable && TapCollider(bot, game->button.get())) bot.Wait(20);
        return;
      case S::Finished:
        if (!game->roundStarted()) {
          if (game->isInteractable && TapCollider(bot, game->washer.get())) bot.Wait(20);
          return;
        }
        TapSock(bot, *game);
        return;
      default:
        return;
    }
  }

 private:
  static void TapSock(Bot& bot, GamePairs& game) {
    if (game.hanging() || !game.isInteractable) return;
    const SceneObject* active = game.activeSock.get();
    std::vector<SceneObject*> socks;
    for (SceneObject* sock : game.HangingSocks())
      if (sock != active) socks.push_back(sock);
    if (socks.empty()) return;
    SceneObject* pick = nullptr;
    if (active) {
      // One wrong sock in five: any but the partner.
      const bool wrong = socks.size() > 1 && Random::Range(0, 5) == 0;
      for (SceneObject* sock : socks)
        if ((sock->name() == active->name()) != wrong) {
          pick = sock;
          break;
        }
    }
    if (!pick) pick = socks[Random::Range(0, static_cast<int>(socks.size()))];
    if (TapCollider(bot, pick)) bot.Wait(12);
  }
};

const bool registered = BotStrategy::Register("pairs", [] { return std::make_unique<PairsBot>(); });

}  // namespace

}  // namespace pr
