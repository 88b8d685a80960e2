// How the autoplay bot plays the bugs game: it watches the running insect come onto the
// screen, waits a moment as a child would and taps it where it will be a frame later; now
// and then it lets one run away (it comes back in a later turn).
#include "framework/bot.h"
#include "games/bugs/bug.h"
#include "games/bugs/game_bugs.h"
#include "platform/base/random.h"
#include "platform/core/time.h"
#include "platform/device/screen.h"
#include "platform/timing/path_follower.h"

namespace pr {

namespace {

constexpr int kMaxSpared = 2;  // escapes allowed per visit, so that the visit ends in time

class BugsBot : public BotStrategy {
 public:
  void Act(Bot& bot) override {
    GameBugs* game = GameBugs::instance;
    if (!game || game->state == Game::State::Complete) return;
    Bug* insect = game->CurrentBug();
    if (!insect || insect->splashed || !insect->gameObject()->activeInHierarchy()) return;
    PathFollower* path = game->CurrentPath();
    // A new turn: another insect, another path, or the same insect back at a path's start
    // (one that got away comes back, and is chosen afresh).
    const ComponentId pathId = path ? path->id() : ComponentId{};
    const float pathTime = path ? path->time() : 0;
    const bool newTurn = insect->id() != current_ || !(pathId == path_) || pathTime + 1e-3f < pathTime_;
    path_ = pathId;
    pathTime_ = pathTime;
    if (newTurn) {
      current_ = insect->id();
      spare_ = spared_ < kMaxSpared && Random::Range(0, 4) == 0;
      if (spare_) ++spared_;
      watched_ = 0;
      patience_ = Random::Range(8, 40);
    }
    if (spare_) return;
    const Vec3 ahead = path && insect->gameObject()->parent() == path->gameObject()
                           ? path->WorldPointAhead(kFixedStep)
                           : insect->gameObject()->position();
    const Vec2 at = Bot::WorldToScreen(ahead);
    // Only an insect well inside the screen (clear of the corner buttons' row) is tapped.
    const float margin = Screen::height() * 0.12f;
    if (at.x < margin || at.x > Screen::width() - margin || at.y < margin ||
        at.y > Screen::height() - 1.6f * margin)
      return;
    if (++watched_ < patience_) return;
    bot.Tap(at);
    bot.Wait(6);
  }

  double TimeLimit() const override { return 150; }

 private:
  ComponentId current_;
  ComponentId path_;
  float pathTime_ = 0;
  bool spare_ = false;
  int spared_ = 0;
  int watched_ = 0;
  int patience_ = 0;
};

const bool registered = BotStrategy::Register("bugs", [] { return std::make_unique<BugsBot>(); });

}  // namespace

}  // namespace pr
