// How the autoplay bot plays the snowman game, with the finger only: it presses on the small
// ball and sweeps it left and right over the snow until it is full size, then carries it onto
// its pulsing spot in the same stroke; for each decoration set it drags one piece, chosen at
// random, onto the snowman, now and then dropping one beside the snowman first (it flies back).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "framework/bot.h"
#include "games/snowman/game_snowman.h"
#include "games/snowman/snowball.h"
#include "platform/base/random.h"
#include "platform/device/screen.h"

namespace pr {

namespace {

class SnowmanBot : public BotStrategy {
 public:
  void Act(Bot& bot) override {
    GameSnowman* game = GameSnowman::instance;
    if (!game || game->state != Game::State::Playing) return;
    if (game->completed < 0)
      PlayBall(bot, *game);
    else
      Decorate(bot, *game);
  }

  // Three balls of about 5000 pixels of sweeping each (a small window needs many sweeps),
  // seven drags and the balloons.
  double TimeLimit() const override { return 150; }

 private:
  void PlayBall(Bot& bot, GameSnowman& game) {
    Snowball* ball = game.CurrentBall();
    if (!ball || ball->placed || !ball->canDrag) return;
    SceneObject* o = ball->gameObject();
    // A new ball grows in first.
    if (Tweens::IsTweening(o) || o->localScale().x < 0.99f) return;
    const Vec2 at = Bot::WorldToScreen(o->position());
    const SceneObject* spot = ball->place.get();
    // The hill settles after a ball is placed; the spot moves with it.
    if (!spot || (game.Hill && Tweens::IsTweening(game.Hill.get()))) return;
    const Vec2 goal = Bot::WorldToScreen(spot->position());
    if (ball->scaled) {
      bot.Drag(at, goal, 36);
      bot.Wait(40);
      return;
    }
    // Rolling: sweeps across most of the screen until the ball is full size.
    const float width = static_cast<float>(std::max(Screen::width(), 64));
    const float left = width * 0.12f, right = width * 0.88f;
    const float span = right - left;
    const float perPixel = (ball->maxScale - 1) / Snowball::kRollPixels;
    float needed = (ball->maxScale - o->localScale().x) / perPixel + 40;
    bot.Press(at);
    bot.Wait(3);
    float x = at.x;
    bool toRight = x < width / 2;
    const int frames = 26;
    while (needed > 0) {
      const float goal = toRight ? right : left;
      needed -= std::abs(goal - x);
      bot.MoveTo({goal, at.y}, std::max(4, static_cast<int>(frames * std::abs(goal - x) / span)));
      x = goal;
      toRight = !toRight;
    }
    // Full size by now: the ball follows the finger onto its spot. If the sweeps fell short,
    // it rolls there and the next turn sweeps again.
    bot.MoveTo(goal, 30);
    bot.Wait(3);
    bot.Release();
    bot.Wait(40);
  }

  void Decorate(Bot& bot, GameSnowman& game) {
    const std::vector<DragPlace*> pieces = game.SetPieces(game.completed);
    std::vector<DragPlace*> free;
    for (DragPlace* piece : pieces) {
      SceneObject* o = piece->gameObject();
      if (!piece->canDrag || piece->placed || piece->dragStarted) continue;
      // The set grows in; a piece still growing or flying home waits.
      if (Tweens::IsTweening(o) || o->localScale().x < 0.99f) return;
      if (Distance(o->localPosition(), piece->startLocalPos) > 0.01f) return;
      free.push_back(piece);
    }
    if (free.empty()) return;
    DragPlace* piece = free[Random::Range(0, static_cast<int>(free.size()))];
    const SceneObject* spot = piece->place.get();
    if (!spot) return;
    const Vec3 from = piece->gameObject()->position();
    Vec3 goal = spot->position();
    if (tried_ != game.completed) {
      tried_ = game.completed;
      // A drop in the open snow beside the snowman, now and then.
      if (Random::Range(0, 5) == 0) goal = goal + Vec3{goal.x > 0 ? -3.5f : 3.5f, -1.5f, 0};
    }
    bot.Drag(Bot::WorldToScreen(from), Bot::WorldToScreen(goal), 30);
    bot.Wait(30);
  }

  int tried_ = -1;  // the last set that had its chance of a miss
};

const bool registered =
    BotStrategy::Register("snowman", [] { return std::make_unique<SnowmanBot>(); });

}  // namespace

}  // namespace pr
