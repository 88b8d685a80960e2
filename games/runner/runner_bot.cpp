// How the autoplay bot plays the runner game: it dresses the monster up with a few taps on the
// arrows and the dice, starts the run, and taps the jump button when an obstacle comes near,
// now and then too late, as a child would, but never with the last life. It never jumps for
// food, so the food on the road is caught.
#include <cmath>
#include <vector>

#include "framework/bot.h"
#include "games/runner/game_runner.h"
#include "games/runner/runner.h"
#include "platform/base/random.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

class RunnerBot : public BotStrategy {
 public:
  void Act(Bot& bot) override {
    GameRunner* game = GameRunner::instance;
    if (!game) return;
    if (game->state == Game::State::Animation) {
      DressUp(*game, bot);
      return;
    }
    if (!game->running()) return;
    SceneObject* player = game->player.get();
    Runner* runner = player ? player->GetComponent<Runner>() : nullptr;
    SceneObject* jump = game->JumpButton.get();
    RectTransform* button = jump ? jump->GetComponent<RectTransform>() : nullptr;
    if (!runner || runner->inAction || !button || !jump->activeInHierarchy()) return;
    // Jump about a third of a second before the obstacle meets the runner.
    const float ahead = game->speed * 0.33f + 1.6f;
    const float x = player->position().x;
    for (const ObjectRef& ref : game->RoadChunks) {
      SceneObject* chunk = ref.get();
      SceneObject* holder = chunk ? chunk->GetChild(2) : nullptr;
      if (!holder || !holder->activeInHierarchy()) continue;
      for (const auto& obstacle : holder->children()) {
        const float dx = obstacle->position().x - x;
        if (dx > 1.6f && dx < ahead) {
          // A piece only ever moves ahead, so its place names this pass of it.
          const long pass = std::lround(chunk->localPosition().x);
          if (pass != decided_) {
            decided_ = pass;
            miss_ = game->lifes > 1 && Random::Range(0, 8) == 0;
          }
          if (miss_) continue;
          bot.Tap(Bot::RectCentre(*button));
          return;
        }
      }
    }
  }

  // Runs of about two and a half minutes, the celebration and the way there and back.
  double TimeLimit() const override { return 330; }

 private:
  void DressUp(GameRunner& game, Bot& bot) {
    SceneObject* controls = game.DressUp.get();
    if (!controls || !controls->activeInHierarchy()) return;
    std::vector<SceneObject*> choices;
    SceneObject* play = nullptr;
    for (const auto& c : controls->children()) {
      if (c->name() == "Play")
        play = c.get();
      else
        choices.push_back(c.get());
    }
    if (taps_ < 0) taps_ = Random::Range(2, 6);
    if (taps_ > 0 && !choices.empty()) {
      --taps_;
      SceneObject* pick = choices[Random::Range(0, static_cast<int>(choices.size()))];
      bot.Tap(Bot::WorldToScreen(pick->position()));
      bot.Wait(Random::Range(10, 30));
      return;
    }
    if (play) {
      bot.Tap(Bot::WorldToScreen(play->position()));
      bot.Wait(30);
    }
  }

  int taps_ = -1;  // dress-up taps still to make (-1: not chosen yet)
  long decided_ = -1;  // the pass of a road piece whose obstacle has been decided on
  bool miss_ = false;  // that obstacle is met without a jump
};

const bool registered =
    BotStrategy::Register("runner", [] { return std::make_unique<RunnerBot>(); });

}  // namespace

}  // namespace pr
