// How the autoplay bot plays the puzzle: on "main" it taps a picture, on "sizes" a size and
// then the start button; in the puzzle it drags each piece onto its own place. Now and then a
// piece goes to a wrong place first (an empty one from the tray, or a swap on the board), as a
// child would, and is put right later by a swap.
#include <cmath>
#include <memory>
#include <vector>

#include "framework/bot.h"
#include "framework/view_system.h"
#include "games/puzzle/game_puzzle.h"
#include "games/puzzle/tile.h"
#include "platform/base/random.h"
#include "platform/timing/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

// Whether the view is shown and takes taps (its pop-in is over).
bool Ready(const GamePuzzle& game, const char* name) {
  ViewSystem* views = game.viewSystem.get();
  if (!views || game.view() != name || views->currentView.name != name) return false;
  CanvasGroup* group = views->currentView.canvasGroup.get();
  return !group || group->interactable;
}

class PuzzleBot : public BotStrategy {
 public:
  void Act(Bot& bot) override {
    GamePuzzle* game = GamePuzzle::instance;
    if (!game) return;
    if (game->view() == "main") {
      if (Ready(*game, "main")) ChoosePicture(bot, *game);
      return;
    }
    if (game->view() == "sizes") {
      if (Ready(*game, "sizes")) ChooseSize(bot, *game);
      return;
    }
    if (game->puzzleRunning() && !game->boardComplete) Solve(bot, *game);
  }

  // From the menu: two view switches, at most sixteen pieces with a few detours, the picture
  // fading in and the balloons.
  double TimeLimit() const override { return 120; }

 private:
  void ChoosePicture(Bot& bot, GamePuzzle& game) {
    std::vector<RectTransform*> buttons;
    for (const Ref<RectTransform>& ref : game.PictureButtons)
      if (RectTransform* b = ref.get(); b && b->gameObject()->activeInHierarchy())
        buttons.push_back(b);
    if (buttons.empty()) return;
    bot.Wait(20);
    bot.Tap(Bot::RectCentre(*buttons[Random::Range(0, static_cast<int>(buttons.size()))]));
    bot.Wait(20);
  }

  void ChooseSize(Bot& bot, GamePuzzle& game) {
    RectTransform* start = game.StartButton.get();
    if (sizeTapped_ && start && start->gameObject()->activeInHierarchy()) {
      // Once the start button has popped in.
      if (start->gameObject()->localScale().x < 0.99f) return;
      bot.Wait(15);
      bot.Tap(Bot::RectCentre(*start));
      bot.Wait(30);
      return;
    }
    std::vector<RectTransform*> sizes;
    // The size buttons come first in sizeButtons; the preview (no button) last.
    for (size_t i = 0; i < game.sizeButtons.size() && i < 3; ++i)
      if (Image* b = game.sizeButtons[i].get())
        if (auto* rt = b->GetComponent<RectTransform>()) sizes.push_back(rt);
    if (sizes.empty()) return;
    bot.Wait(20);
    bot.Tap(Bot::RectCentre(*sizes[Random::Range(0, static_cast<int>(sizes.size()))]));
    sizeTapped_ = true;
    bot.Wait(20);
  }

  static bool AtRest(const Tile& t) { return !Tweens::IsTweening(t.gameObject()); }

  void Solve(Bot& bot, GamePuzzle& game) {
    // Nothing while a piece is still moving (it may be on its way to a place).
    for (const Ref<Tile>& ref : game.Tiles)
      if (Tile* t = ref.get(); t && t->onBoard && !AtRest(*t)) return;
    // A board piece on a wrong place first: swapped onto its own.
    for (const Ref<Tile>& ref : game.Tiles) {
      Tile* t = ref.get();
      if (!t || !t->onBoard || !t->canDrag) continue;
      SceneObject* own = game.OwnSlot(*t);
      if (!own || t->gameObject()->parent() == own) continue;
      Move(bot, *t, own->position());
      return;
    }
    for (const Ref<Tile>& ref : game.Tiles) {
      Tile* t = ref.get();
      if (!t || t->onBoard || !t->visible || !t->canDrag || !AtRest(*t)) continue;
      SceneObject* own = game.OwnSlot(*t);
      if (!own) continue;
      Vec3 goal = own->position();
      const int roll = Random::Range(0, 6);
      if (!Tried(t) && roll == 0) {
        // Dropped short of the board: it goes back to the tray.
        goal = t->gameObject()->position() + Vec3{-1.2f, 0.6f, 0};
      } else if (!Tried(t) && roll == 1) {
        // Onto another empty place.
        for (const Ref<Tile>& s : game.Slots)
          if (Tile* slot = s.get(); slot && slot->gameObject() != own &&
                                    slot->gameObject()->childCount() == 0) {
            goal = slot->gameObject()->position();
            break;
          }
      }
      tried_.push_back(t->id());
      Move(bot, *t, goal);
      return;
    }
  }

  static void Move(Bot& bot, Tile& t, Vec3 goal) {
    const Vec3 from = t.gameObject()->position();
    bot.Drag(Bot::WorldToScreen(from), Bot::WorldToScreen(goal), 24);
    bot.Wait(12);
  }

  bool Tried(const Tile* t) const {
    for (const ComponentId& id : tried_)
      if (id == t->id()) return true;
    return false;
  }

  bool sizeTapped_ = false;
  std::vector<ComponentId> tried_;
};

const bool registered =
    BotStrategy::Register("puzzle", [] { return std::make_unique<PuzzleBot>(); });

}  // namespace

}  // namespace pr
