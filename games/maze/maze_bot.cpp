// How the autoplay bot plays the maze: on the maze choice it taps a maze; in a maze it plans
// the slides to the nearest loot with a breadth-first search over the cells where slides end,
// using the token's own sliding rule, and swipes the first of them across the screen.
#include <set>
#include <string>
#include <vector>

#include "framework/bot.h"
#include "framework/view_system.h"
#include "games/maze/game_maze.h"
#include "games/maze/maze_plan.h"
#include "games/maze/player_maze.h"
#include "platform/base/random.h"
#include "platform/device/screen.h"
#include "platform/physics/tile_grid.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

class MazeBot : public BotStrategy {
 public:
  // The first visit's six mazes in a row, each with its zooms, then the balloons.
  double TimeLimit() const override { return 260; }

  void Act(Bot& bot) override {
    GameMaze* game = GameMaze::instance;
    if (!game) return;
    if (ChooseMaze(bot, *game)) return;
    PlayerMaze* token = game->player.get();
    const TileGrid* grid = token ? token->tilemap.get() : nullptr;
    if (!game->playing() || token->moving() || !grid) return;
    std::set<maze_plan::CellKey> loot;
    for (const ObjectRef& piece : game->currentLoot)
      if (const SceneObject* o = piece.get())
        if (o->activeInHierarchy()) {
          const Vec3 p = o->position();
          const Cell c = grid->WorldToCell({p.x, p.y});
          loot.insert({c.x, c.y});
        }
    if (loot.empty()) return;
    const int d = maze_plan::FirstSlideTo(*grid, token->gameObject()->position(), loot);
    if (d < 0) return;
    // A swipe across the middle of the screen, the way a finger flicks.
    const Vec2 centre{Screen::width() * 0.5f + Random::Range(-60.0f, 60.0f),
                      Screen::height() * 0.5f + Random::Range(-60.0f, 60.0f)};
    const float reach = Screen::height() * 0.2f;
    bot.Swipe(centre - maze_plan::kDirections[d] * (reach * 0.5f), centre + maze_plan::kDirections[d] * (reach * 0.5f), 8);
    bot.Wait(6);
  }

 private:
  // On the maze choice, once it has come in: a tap on one of its buttons.
  static bool ChooseMaze(Bot& bot, GameMaze& game) {
    if (game.view() != "main") return false;
    ViewSystem* views = game.viewSystem.get();
    if (!views || views->currentView.name != "main") return true;
    CanvasGroup* root = views->currentView.canvasGroup.get();
    if (!root || !root->interactable) return true;
    const int maze = Random::Range(0, static_cast<int>(game.allLevels.size()));
    SceneObject* button = root->gameObject()->Find("Maze" + std::to_string(maze));
    RectTransform* rect = button ? button->GetComponent<RectTransform>() : nullptr;
    if (!rect) return true;
    bot.Tap(Bot::RectCentre(*rect));
    bot.Wait(30);
    return true;
  }
};

const bool registered = BotStrategy::Register("maze", [] { return std::make_unique<MazeBot>(); });

}  // namespace

}  // namespace pr
