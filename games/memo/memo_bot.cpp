// How the autoplay bot plays the memory game: on the level choice it taps a level; in a level
// it turns a card, then its partner, and now and then a wrong card first, as a child would.
#include <string>
#include <vector>

#include "framework/bot.h"
#include "framework/view_system.h"
#include "games/memo/game_memo.h"
#include "games/memo/memo_card.h"
#include "platform/base/random.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

// A card the finger can turn now: closed, taking taps, grown in and not under a locked view.
bool Turnable(const MemoCard* card) {
  if (!card || !card->closed || !card->active) return false;
  const SceneObject* o = card->gameObject();
  return o->activeInHierarchy() && o->localScale().x > 0.99f && CanvasGroup::InteractableOf(o);
}

class MemoBot : public BotStrategy {
 public:
  // Three levels with a wrong card now and then, the view changes and the balloons.
  double TimeLimit() const override { return 150; }

  void Act(Bot& bot) override {
    GameMemo* game = GameMemo::instance;
    if (!game) return;
    if (ChooseLevel(bot, *game)) return;
    std::vector<MemoCard*> closed;
    for (const Ref<MemoCard>& ref : game->LevelCards)
      if (Turnable(ref.get())) closed.push_back(ref.get());
    if (closed.empty()) return;
    MemoCard* pick = nullptr;
    if (const MemoCard* first = game->card_1.get()) {
      const std::string& name = first->gameObject()->name();
      // One wrong card in four: any closed card but the partner.
      const bool wrong = closed.size() > 1 && Random::Range(0, 4) == 0;
      for (MemoCard* card : closed)
        if ((card->gameObject()->name() == name) != wrong) {
          pick = card;
          break;
        }
    }
    if (!pick) pick = closed[Random::Range(0, static_cast<int>(closed.size()))];
    if (RectTransform* rect = pick->GetComponent<RectTransform>()) bot.Tap(Bot::RectCentre(*rect));
    bot.Wait(20);
  }

 private:
  // On the level choice, once it has come in: a tap on one of its level buttons.
  static bool ChooseLevel(Bot& bot, GameMemo& game) {
    if (game.view() != "main") return false;
    ViewSystem* views = game.viewSystem.get();
    if (!views || views->currentView.name != "main") return true;
    CanvasGroup* root = views->currentView.canvasGroup.get();
    if (!root || !root->interactable) return true;
    const int level = Random::Range(1, GameMemo::kLevels + 1);
    SceneObject* button = root->gameObject()->Find("Level" + std::to_string(level));
    RectTransform* rect = button ? button->GetComponent<RectTransform>() : nullptr;
    if (!rect) return true;
    bot.Tap(Bot::RectCentre(*rect));
    bot.Wait(30);
    return true;
  }
};

const bool registered = BotStrategy::Register("memo", [] { return std::make_unique<MemoBot>(); });

}  // namespace

}  // namespace pr
