// How the autoplay bot drives: on the car choice it taps one of the cars; on the road it
// plans a few seconds ahead. Every bot drifts towards the child's car at its own steady pace,
// so the bot knows when each lane is blocked; it searches the moves (stay, or one lane up or
// down) for the plan that keeps clear longest and catches a speed-up token on the way, and
// swipes up or down across the screen for the plan's first lane change. Out of lives, it
// taps the restart button.
#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/bot.h"
#include "games/driving/car.h"
#include "games/driving/game_driver.h"
#include "platform/base/random.h"
#include "platform/device/screen.h"
#include "platform/physics/collider.h"
#include "platform/timing/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

class DrivingBot : public BotStrategy {
 public:
  // Filling the bar takes several minutes of game time at these speeds.
  double TimeLimit() const override { return 1000; }

  void Act(Bot& bot) override {
    GameDriver* game = GameDriver::instance;
    if (!game) return;
    if (!game->player.get()) {
      ChooseCar(bot, *game);
      return;
    }
    Car* car = game->playerCar();
    if (car && game->lifes == 0 && !game->complete) {
      Restart(bot, *game);
      return;
    }
    if (!car || !game->driving()) return;
    const Vec3 at = car->gameObject()->position();
    // Still crossing into the last lane asked for.
    if (std::fabs(at.y - Car::LaneY(car->line)) > 0.3f) return;
    // The car moves right as it speeds up: plan from where it is going.
    const int move = Plan(*game, std::max(at.x, GameDriver::PlayerXFor(game->speed)), car->line);
    if (move == 0) return;
    const Vec2 centre{Screen::width() * (0.45f + Random::Range(-0.05f, 0.05f)),
                      Screen::height() * (0.5f + Random::Range(-0.05f, 0.05f))};
    const float reach = Screen::height() * 0.2f;
    const Vec2 dir{0, move < 0 ? 1.0f : -1.0f};  // a lane up is a swipe up
    bot.Swipe(centre - dir * (reach * 0.5f), centre + dir * (reach * 0.5f), 8);
    bot.Wait(4);
  }

 private:
  static constexpr float kStep = 0.1f;    // seconds per planning step
  static constexpr int kSteps = 140;      // 14 s ahead
  // A lane change leaves the old lane's cars behind after about 0.15 s and is in the new
  // lane's reach from about 0.14 s on.
  static constexpr int kChangeSteps = 4;  // and the car is at its new lane after 0.4 s
  static constexpr int kLeaveSteps = 2;
  static constexpr float kReach = 2.4f;   // centre distance at which two cars touch, with a little room

  // The first move of the best plan: -1 a lane up, +1 down, 0 stay.
  static int Plan(const GameDriver& game, float playerX, int lane) {
    bool blocked[3][kSteps + 1] = {};
    for (const Ref<Car>& ref : game.tempCars) {
      const Car* bot = ref.get();
      if (!bot || !bot->gameObject()->activeInHierarchy()) continue;
      const Collider2D* c = bot->collider();
      if (!c || !c->enabled()) continue;
      const Vec3 p = bot->gameObject()->position();
      const int l = static_cast<int>(std::lround(-p.y / 2));
      if (l < 0 || l > 2) continue;
      const float v = std::max(0.05f, bot->speed * game.car_speed_k);
      const float ahead = p.x - playerX;
      // Blocked while the bot is within reach, widened by a step either side.
      const float from = (ahead - kReach) / v - kStep / 2, to = (ahead + kReach) / v + kStep / 2;
      for (int k = 0; k <= kSteps; ++k) {
        const float t = k * kStep;
        if (t >= from && t <= to) blocked[l][k] = true;
      }
    }
    float bonus[3][kSteps + 1] = {};
    if (const SceneObject* token = game.SpeedUp.get())
      // Faster means denser traffic: tokens only while the speed is moderate.
      if (token->activeInHierarchy() && game.speed < 13) {
        const Vec3 p = token->position();
        const int l = static_cast<int>(std::lround(-p.y / 2));
        const float v = 44.0f / (180.0f / std::max(1.0f, game.speed));
        for (int k = 0; k <= kSteps && l >= 0 && l <= 2; ++k) {
          const float x = p.x - v * k * kStep;
          // Worth it only where the lane stays clear for a while after (the car moves
          // right as it speeds up).
          bool stays = true;
          for (int j = k; j <= std::min(kSteps, k + 15); ++j) stays = stays && !blocked[l][j];
          if (std::fabs(x - playerX) < 1.2f && stays) bonus[l][k] = 0.8f;
        }
      }
    // value[l][k]: the best a plan can do from lane l at step k (steps kept clear, tokens).
    float value[3][kSteps + 2] = {};
    int first[3][kSteps + 2] = {};
    for (int k = kSteps; k >= 0; --k)
      for (int l = 0; l < 3; ++l) {
        if (blocked[l][k]) {
          value[l][k] = 0;
          continue;
        }
        float best = 1 + bonus[l][k] + (k + 1 <= kSteps ? value[l][k + 1] : 0);
        int choice = 0;
        for (int d : {-1, 1}) {
          const int m = l + d;
          if (m < 0 || m > 2) continue;
          bool clear = true;
          for (int j = 1; j <= kChangeSteps && k + j <= kSteps; ++j)
            clear = clear && !blocked[m][k + j] && (j > kLeaveSteps || !blocked[l][k + j]);
          if (!clear) continue;
          const int land = std::min(k + kChangeSteps, kSteps + 1);
          // Changing lanes costs a little, so staying wins a tie.
          const float v = kChangeSteps - 0.3f + value[m][land];
          if (v > best) {
            best = v;
            choice = d;
          }
        }
        value[l][k] = best;
        first[l][k] = choice;
      }
    return first[lane][0];
  }

  // Out of lives: a tap on the restart button once it has come in, for a fresh drive.
  void Restart(Bot& bot, GameDriver& game) {
    RectTransform* restart = game.ButtonRestart.get();
    if (!restart || Tweens::IsTweening(restart->gameObject()) || restarted_ == &game) return;
    restarted_ = &game;
    bot.Wait(60);
    bot.Tap(Bot::RectCentre(*restart));
    bot.Wait(30);
  }

  static void ChooseCar(Bot& bot, GameDriver& game) {
    RectTransform* items = game.CarItemsParent.get();
    if (!items) return;
    auto* group = items->GetComponent<CanvasGroup>();
    if (group && !group->interactable) return;
    SceneObject* parent = items->gameObject();
    if (parent->childCount() == 0) return;
    const size_t pick = static_cast<size_t>(Random::Range(0, static_cast<int>(parent->childCount())));
    SceneObject* button = parent->GetChild(pick);
    // Wait until the buttons have grown in.
    if (button->localScale().x < 0.9f) return;
    RectTransform* rect = button->GetComponent<RectTransform>();
    if (!rect) return;
    bot.Tap(Bot::RectCentre(*rect));
    bot.Wait(30);
  }

  const GameDriver* restarted_ = nullptr;
};

const bool registered = BotStrategy::Register("driving", [] { return std::make_unique<DrivingBot>(); });

}  // namespace

}  // namespace pr
