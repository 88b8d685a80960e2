#include "shell/autoplay.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/loader.h"
#include "framework/game.h"
#include "framework/victory.h"
#include "menu/game_menu_item.h"
#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/random.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/scene_manager.h"
#include "platform/device/screen.h"
#include "platform/timing/tween.h"
#include "platform/ui/controls.h"

namespace pr {

namespace {
Vec2 ScreenCentre(RectTransform* rect) { return rect ? rect->GetScreenRect().center() : Vec2{}; }

// Every T under the scene's roots, in hierarchy order.
template <class T>
void CollectIn(const Scene& scene, std::vector<T*>& out) {
  for (const auto& root : scene.roots()) root->GetComponentsInChildren(out);
}
}  // namespace

Autoplay::Autoplay(Engine& engine, InputSystem& input, SceneManager& scenes, std::string gameScene)
    : engine_(engine),
      input_(input),
      scenes_(scenes),
      gameScene_(std::move(gameScene)),
      tour_(gameScene_.empty()) {}

const std::string& Autoplay::target() const {
  static const std::string none;
  if (!tour_) return gameScene_;
  return next_ < games_.size() ? games_[next_] : none;
}

std::vector<std::string> Autoplay::BuiltGamesOfMenu() const {
  std::vector<GameMenuItem*> items;
  if (Scene* menu = engine_.activeScene()) CollectIn(*menu, items);
  std::sort(items.begin(), items.end(), [](GameMenuItem* a, GameMenuItem* b) {
    return a->gameObject()->position().x < b->gameObject()->position().x;
  });
  std::vector<std::string> games;
  for (GameMenuItem* item : items) {
    const std::string& code = item->codeName;
    if (SceneManager::SceneExists(code)) games.push_back(code);
  }
  return games;
}

void Autoplay::OpenFromMenu() {
  if (++idleFrames_ < 30) return;  // let the menu settle (and the row stop gliding)
  Scene* menu = engine_.activeScene();
  if (!menu) return;
  if (tour_ && games_.empty()) {
    games_ = BuiltGamesOfMenu();
    next_ = 0;
    if (games_.empty()) {
      phase_ = Phase::Done;
      return;
    }
  }
  std::vector<GameMenuItem*> items;
  CollectIn(*menu, items);
  GameMenuItem* item = nullptr;
  for (GameMenuItem* i : items)
    if (i->codeName == target()) item = i;
  if (!item) return;
  auto* drag = item->GetComponent<RowDrag>();
  ScrollRect* row = drag ? drag->scrollRect.get() : nullptr;
  if (row && (row->dragging() || row->velocity().x != 0)) return;
  idleFrames_ = 0;
  const Vec2 at = WorldToScreen(item->gameObject()->position());
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  // The whole button on screen, or the row is dragged towards it.
  const Camera* cam = Camera::Main();
  const float half =
      cam ? 0.5f * item->gameObject()->lossyScale().x * cam->pixelsPerUnit() : 0.1f * w;
  if (row && (at.x - half < 0 || at.x + half > w)) {
    // Drag the row on the background below it, towards the button's side.
    const float shift = std::min(std::fabs(at.x - 0.5f * w), 0.6f * w);
    const float dir = at.x > 0.5f * w ? -1.0f : 1.0f;
    const float y = 0.1f * h;
    Drag({0.5f * w - dir * shift * 0.5f, y}, {0.5f * w + dir * shift * 0.5f, y}, 30);
    Wait(20);
    return;
  }
  Tap(at);
}

void Autoplay::Tap(Vec2 at) {
  queue_.push_back({Act::Kind::Down, at, 1});
  queue_.push_back({Act::Kind::Wait, at, 3});
  queue_.push_back({Act::Kind::Up, at, 1});
  queue_.push_back({Act::Kind::Wait, at, 6});
}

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
  static const char* names[] = {"opening the game", "playing", "popping balloons",
                                "going back to the menu", "done"};
  std::string s = std::string(names[static_cast<int>(phase_)]);
  if (!target().empty()) s += " \"" + target() + "\"";
  if (tour_ && !games_.empty())
    s += " (game " + std::to_string(std::min(next_ + 1, games_.size())) + " of " +
         std::to_string(games_.size()) + ")";
  s += " in scene \"" + scenes_.activeSceneName() + "\"";
  if (const Game* g = Game::Instance())
    s += ", game state " + std::to_string(static_cast<int>(g->state));
  return s;
}

bool Autoplay::PopABalloon() {
  std::vector<Balloon*> balloons;
  for (const auto& scene : engine_.scenes())
    if (scene->isLoaded()) CollectIn(*scene, balloons);
  for (Balloon* b : balloons) {
    if (b->_poped || !b->_rectT) continue;
    const Vec2 at = ScreenCentre(b->_rectT.get());
    // Only balloons on screen, a little inside the edges.
    if (at.x < 10 || at.y < 10 || at.x > static_cast<float>(Screen::width()) - 10 ||
        at.y > static_cast<float>(Screen::height()) - 10)
      continue;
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
      if (!target().empty() && scene == target()) {
        phase_ = Phase::Playing;
        idleFrames_ = 0;
        return;
      }
      if (scene == "menu") OpenFromMenu();
      return;
    case Phase::Playing: {
      Game* game = Game::Instance();
      if (!game || transition) return;
      // The celebration: balloons rising (some games keep their state while it runs).
      if (game->state == Game::State::Complete || PopABalloon()) {
        phase_ = Phase::Celebrating;
        return;
      }
      if (game->state != Game::State::Playing) return;
      if (const Strategy* strategy = FindStrategy(scene)) (*strategy)(*this);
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
      if (scene == "menu" && !transition) {
        backTaps_ = 0;
        idleFrames_ = 0;
        phase_ = tour_ && ++next_ < games_.size() ? Phase::Opening : Phase::Done;
        return;
      }
      Game* game = Game::Instance();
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
      if (--a.frames <= 0) queue_.pop_front();
      break;
  }
}

}  // namespace pr
