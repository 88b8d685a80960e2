// How the autoplay bot plays the tangram game: on the figure choice it taps one figure's
// button; in the level it drags the tray's pieces onto their outlines one by one, now and
// then dropping one far from the figure first (it flies back), as a child would.
#include <cmath>
#include <memory>
#include <vector>

#include "framework/bot.h"
#include "framework/view_system.h"
#include "games/tangram/game_tangram.h"
#include "platform/base/random.h"
#include "platform/physics/collider.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

class TangramBot : public BotStrategy {
 public:
  void Act(Bot& bot) override {
    GameTangram* game = GameTangram::instance;
    if (!game) return;
    if (game->currentLevel < 0) {
      ChooseFigure(bot, *game);
      return;
    }
    if (game->state != Game::State::Playing) return;
    for (DragPlace* piece : game->TrayPieces()) {
      SceneObject* o = piece->gameObject();
      // Pieces grow into the tray; one still growing or flying home waits.
      if (Distance(o->position(), piece->startPos) > 0.01f) continue;
      if (std::abs(o->localScale().x) < std::abs(game->pieceScale) * 0.95f) continue;
      SceneObject* target = piece->place.get();
      if (!target) continue;
      const Vec3 from = GripPoint(*piece);
      Vec3 goal = target->position();
      if (!Tried(piece) && Random::Range(0, 4) == 0) {
        // A drop far from the figure: the tray's other end of the screen, low down.
        goal = {from.x > 0 ? -6.0f : 6.0f, -4.0f, 0};
      }
      tried_.push_back(piece->id());
      bot.Drag(Bot::WorldToScreen(from),
               Bot::WorldToScreen(from + (goal - o->position())), 30);
      bot.Wait(20);
      return;
    }
  }

  // Opening from the menu, a figure's set-up (about 4 s), seven drags with a few misses and
  // the balloons: well under a minute and a half.
  double TimeLimit() const override { return 90; }

 private:
  void ChooseFigure(Bot& bot, GameTangram& game) {
    ViewSystem* views = game.viewSystem.get();
    // The buttons take taps once "main" has popped in.
    if (!views || views->currentView.name != "main") return;
    if (CanvasGroup* group = views->currentView.canvasGroup.get())
      if (!group->interactable) return;
    std::vector<RectTransform*> buttons;
    for (const Ref<RectTransform>& ref : game.FigureButtons)
      if (RectTransform* b = ref.get(); b && b->gameObject()->activeInHierarchy())
        buttons.push_back(b);
    if (buttons.empty()) return;
    bot.Wait(30);
    bot.Tap(Bot::RectCentre(*buttons[Random::Range(0, static_cast<int>(buttons.size()))]));
    bot.Wait(30);
  }

  // Where a finger takes the piece: the middle of its collider (its centre of area).
  static Vec3 GripPoint(const DragPlace& piece) {
    if (const auto* collider = piece.GetComponent<Collider2D>())
      return Bot::ColliderCentre(*collider);
    return piece.gameObject()->position();
  }

  bool Tried(const DragPlace* piece) const {
    for (const ComponentId& id : tried_)
      if (id == piece->id()) return true;
    return false;
  }

  std::vector<ComponentId> tried_;  // pieces dragged at least once in this visit
};

const bool registered =
    BotStrategy::Register("tangram", [] { return std::make_unique<TangramBot>(); });

}  // namespace

}  // namespace pr
