/*
 * Plays a scene by feeding queued pointer acts to the input system, one act or one frame of an act
 * per Step. Only when the queue is empty does Step call Plan, which looks at the scene, the loader
 * and the game state, then moves the phase on or queues a gesture, itself or through the scene's
 * strategy. Each decision therefore sees the state after the last gesture has played out. Phases
 * only move forward, from Opening to Done.
 */
#include "app/autoplay.h"

#include <map>
#include <vector>

#include "app/loader.h"
#include "framework/game.h"
#include "framework/victory.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/rect_transform.h"
#include "platform/scene_manager.h"
#include "platform/screen.h"
#include "platform/tween.h"

namespace pr {

namespace {
// A static inside a function is built on first call, so strategies registered during static
// initialisation find the map ready whatever the order of the source files.
std::map<std::string, Autoplay::Strategy>& Strategies() {
  static std::map<std::string, Autoplay::Strategy> strategies;
  return strategies;
}

Vec2 ScreenCentre(RectTransform* rect) { return rect ? rect->GetScreenRect().center() : Vec2{}; }
}  // namespace

// A second registration for the same scene replaces the first. The constant result lets the call
// initialise a static variable.
bool Autoplay::RegisterStrategy(const std::string& sceneName, Strategy strategy) {
  Strategies()[sceneName] = std::move(strategy);
  return true;
}

Autoplay::Autoplay(Engine& engine, InputSystem& input, SceneManager& scenes, std::string gameScene)
    : engine_(engine), input_(input), scenes_(scenes), gameScene_(std::move(gameScene)) {}

// Takes 1 + 3 + 1 + 6 = 11 steps. The closing wait gives the game time to react before Plan looks
// again.
void Autoplay::Tap(Vec2 at) {
  queue_.push_back({Act::Kind::Down, at, 1});
  queue_.push_back({Act::Kind::Wait, at, 3});
  queue_.push_back({Act::Kind::Up, at, 1});
  queue_.push_back({Act::Kind::Wait, at, 6});
}

// With the default 24 frames this takes 1 + 4 + 24 + 3 + 1 + 10 = 43 steps.
void Autoplay::Drag(Vec2 from, Vec2 to, int frames) {
  queue_.push_back({Act::Kind::Down, from, 1});
  queue_.push_back({Act::Kind::Wait, from, 4});
  queue_.push_back({Act::Kind::Move, to, frames});
  queue_.push_back({Act::Kind::Wait, to, 3});
  queue_.push_back({Act::Kind::Up, to, 1});
  queue_.push_back({Act::Kind::Wait, to, 10});
}

void Autoplay::Wait(int frames) { queue_.push_back({Act::Kind::Wait, pointer_, frames}); }

Vec2 Autoplay::WorldToScreen(Vec3 world) const {
  const Camera* cam = Camera::Main();
  if (!cam) return {};
  const Vec3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

std::string Autoplay::where() const {
  // Indexed by the phase's number, so the names must stay in the order of the Phase enumerators.
  static const char* names[] = {"opening the game", "playing", "popping balloons",
                                "going back to the menu", "done"};
  std::string s = std::string(names[static_cast<int>(phase_)]) + " in scene \"" +
                  scenes_.activeSceneName() + "\"";
  if (const Game* g = Game::Instance())
    s += ", game state " + std::to_string(static_cast<int>(g->state));
  return s;
}

bool Autoplay::PopABalloon() {
  std::vector<Balloon*> balloons;
  for (const auto& scene : engine_.scenes()) {
    if (!scene->isLoaded()) continue;
    for (const auto& root : scene->roots()) root->GetComponentsInChildren(balloons);
  }
  for (Balloon* b : balloons) {
    if (b->_poped || !b->_rectT) continue;
    const Vec2 at = ScreenCentre(b->_rectT.get());
    // Only balloons on screen, a little inside the edges.
    if (at.x < 10 || at.y < 10 || at.x > static_cast<float>(Screen::width()) - 10 ||
        at.y > static_cast<float>(Screen::height()) - 10)
      continue;
    // Plan runs with an empty queue, so Step sends this press in the same call, while the
    // balloon's position is still current. One balloon per call: the next search uses fresh
    // positions.
    Tap(at);
    return true;
  }
  return false;
}

void Autoplay::Plan() {
  Loader* loader = Loader::Instance();
  const bool transition = loader && loader->loading;
  const std::string scene = scenes_.activeSceneName();
  switch (phase_) {
    case Phase::Opening:
      if (transition) return;
      if (scene == gameScene_) {
        phase_ = Phase::Playing;
        return;
      }
      // In the menu: tap the button that opens the game.
      if (scene == "menu" && ++idleFrames_ > 30) {
        // Starting the count again repeats the tap after another 31 planning passes if the game
        // has not opened by then.
        idleFrames_ = 0;
        if (Scene* menu = engine_.activeScene())
          if (SceneObject* button = menu->FindDeep("PlayButton"))
            if (auto* rect = button->GetComponent<RectTransform>()) Tap(ScreenCentre(rect));
      }
      return;
    case Phase::Playing: {
      Game* game = Game::Instance();
      if (!game || transition) return;
      // The celebration: balloons rising (some games keep their state while it runs).
      if (game->state == Game::State::Complete || PopABalloon()) {
        // Coming here through PopABalloon, a tap is already queued; in state Complete the short
        // circuit skipped the search.
        phase_ = Phase::Celebrating;
        return;
      }
      if (game->state != Game::State::Playing) return;
      auto it = Strategies().find(scene);
      // The result is not needed: if the strategy queued nothing, the queue stays empty and the
      // next Step asks again.
      if (it != Strategies().end()) it->second(*this);
      return;
    }
    case Phase::Celebrating: {
      Game* game = Game::Instance();
      if (!game) return;
      if (game->IsInvoking("RunAfterBalloons") || ++idleFrames_ > 60 * 20) {
        idleFrames_ = 0;
        phase_ = Phase::Leaving;
        Wait(90);
        return;
      }
      if (!PopABalloon()) Wait(10);
      return;
    }
    case Phase::Leaving: {
      // Tested before the game is looked up, since reaching the menu ends the run whether or not a
      // Game exists there.
      if (scene == "menu" && !transition) {
        phase_ = Phase::Done;
        return;
      }
      Game* game = Game::Instance();
      // At most two taps go out, and none during a transition; after that this phase just waits
      // for the menu.
      if (transition || !game || backTaps_ >= 2) return;
      Tap(ScreenCentre(game->ButtonBack.get()));
      ++backTaps_;
      Wait(12);
      return;
    }
    case Phase::Done:
      return;
  }
}

void Autoplay::Step() {
  if (queue_.empty()) Plan();
  // Plan may change the phase or find nothing to do without queuing an act, so the queue is tested
  // again.
  if (queue_.empty()) return;
  Act& a = queue_.front();
  switch (a.kind) {
    case Act::Kind::Down:
      pointer_ = a.at;
      input_.PointerDown(0, pointer_);
      queue_.pop_front();
      break;
    case Act::Kind::Move: {
      const int frames = std::max(1, a.frames);
      // Dividing the remaining way by the remaining frames gives even speed and lands on the
      // target: from 0 to 30 in 3 frames, 30/3 leads to 10, 20/2 to 20, 10/1 to 30. The lower
      // bound of 1 avoids a division by zero.
      pointer_ = pointer_ + (a.at - pointer_) * (1.0f / static_cast<float>(frames));
      input_.PointerMove(0, pointer_);
      if (--a.frames <= 0) queue_.pop_front();
      break;
    }
    case Act::Kind::Up:
      input_.PointerUp(0, pointer_);
      queue_.pop_front();
      break;
    case Act::Kind::Wait:
      // The count drops before it is tested, so a wait of 0 takes one step, like a wait of 1.
      if (--a.frames <= 0) queue_.pop_front();
      break;
  }
}

}  // namespace pr
