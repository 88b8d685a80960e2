/*
 * Drives the app through its pointer input: from the menu into each game of a list, through the
 * celebration at the end and back again. Step is called once a frame; it checks the time limits,
 * plans when no gesture is queued, then carries out one frame of the gesture at the front.
 * Planning looks at the phase and the active scene and either changes the phase or queues
 * gestures, asking the game's strategy for them while playing. The outcome of a visit goes into
 * results_, from which the report is built. Times are the engine's game time.
 */
#include "shell/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/loader.h"
#include "framework/back_button.h"
#include "framework/game.h"
#include "framework/victory.h"
#include "menu/game_menu_item.h"
#include "platform/core/engine.h"
#include "platform/data/scene_manager.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

// Every T under the roots of every loaded scene, in hierarchy order.
template <class T>
void CollectLoaded(const Engine& engine, std::vector<T*>& out) {
  for (const auto& scene : engine.scenes())
    if (scene->isLoaded())
      for (const auto& root : scene->roots()) root->GetComponentsInChildren(out);
}

// Indexed by the value of Phase, so the names must stay in the order of its enumerators.
const char* PhaseName(int phase) {
  static const char* names[] = {"waiting for the menu", "opening the game", "playing",
                                "popping balloons", "going back to the menu", "done"};
  return names[phase];
}

std::string GameState() {
  const Game* g = Game::Instance();
  return g ? "game state " + std::to_string(static_cast<int>(g->state)) : "no game";
}

}  // namespace

Autoplay::Autoplay(Engine& engine, InputSystem& input, SceneManager& scenes, Setup setup)
    : engine_(engine), input_(input), scenes_(scenes), setup_(std::move(setup)) {
  // Without named games the list stays unknown until the menu is open and Plan reads it from
  // there.
  games_ = setup_.games;
  gamesKnown_ = !games_.empty();
  phaseStart_ = now();
}

Autoplay::~Autoplay() = default;

double Autoplay::now() const { return engine_.time().time; }

// Past the last game this is a static empty string, so callers can compare it with a scene name
// without checking next_ first.
const std::string& Autoplay::target() const {
  static const std::string none;
  return next_ < games_.size() ? games_[next_] : none;
}

// A run without results counts as failed, as does one stopped by a problem or holding an
// unfinished game.
bool Autoplay::succeeded() const {
  if (!done() || !problem_.empty() || results_.empty()) return false;
  for (const Result& r : results_)
    if (!r.finished) return false;
  return true;
}

std::vector<std::string> Autoplay::BuiltGamesOfMenu() const {
  std::vector<GameMenuItem*> items;
  CollectLoaded(engine_, items);
  // Left to right by position, so the games are visited in the order the menu shows them.
  std::sort(items.begin(), items.end(), [](GameMenuItem* a, GameMenuItem* b) {
    return a->gameObject()->position().x < b->gameObject()->position().x;
  });
  std::vector<std::string> games;
  for (GameMenuItem* item : items)
    if (SceneManager::SceneExists(item->codeName)) games.push_back(item->codeName);
  return games;
}

// ---- gestures ----

void Autoplay::Press(Vec2 at) { queue_.push_back({Act::Kind::Down, at, 1}); }
void Autoplay::MoveTo(Vec2 at, int frames) { queue_.push_back({Act::Kind::Move, at, frames}); }
void Autoplay::Release() { queue_.push_back({Act::Kind::Up, {}, 1}); }
void Autoplay::Wait(int frames) { queue_.push_back({Act::Kind::Wait, {}, frames}); }

// Clearing the queue also drops a Release still waiting in it, so a held pointer is lifted here;
// otherwise the press would outlive its gesture.
void Autoplay::Interrupt() {
  queue_.clear();
  if (down_) input_.PointerUp(0, pointer_);
  down_ = false;
}

// ---- visits ----

void Autoplay::BeginVisit() {
  strategy_.reset();
  if (next_ >= games_.size()) {
    phase_ = Phase::Done;
    return;
  }
  visitStart_ = phaseStart_ = now();
  visitFinished_ = false;
  visitNote_.clear();
  idleFrames_ = 0;
  backTaps_ = 0;
  phase_ = Phase::Opening;
  // Both failures below return at once: EndVisit has by then moved on to the next visit, and
  // carrying on would overwrite its strategy and limit.
  if (!SceneManager::SceneExists(target())) {
    EndVisit(false, "no such game in this build");
    return;
  }
  strategy_ = setup_.strategies ? setup_.strategies(target()) : nullptr;
  if (!strategy_) {
    EndVisit(false, "no bot strategy for this game");
    return;
  }
  visitLimit_ = strategy_->TimeLimit();
}

// Records the current game, then lets BeginVisit start the next, which may in turn end that one
// straight away. target() has to be read before next_ advances. A finished visit drops its note.
// With stop set, the remaining games are recorded as not played and the run is done.
void Autoplay::EndVisit(bool finished, const std::string& note, bool stop) {
  Interrupt();
  results_.push_back({target(), finished, now() - visitStart_, finished ? "" : note});
  strategy_.reset();
  ++next_;
  if (stop) {
    for (; next_ < games_.size(); ++next_)
      results_.push_back({games_[next_], false, 0, "not played: the bot was stuck in the game before"});
    phase_ = Phase::Done;
    return;
  }
  BeginVisit();
}

// One limit covers opening, playing and celebrating together, counted from visitStart_: with a
// limit of 300 s, a game that took 20 s to open has 280 s left. Waiting for the menu and leaving a
// game are timed from phaseStart_ instead. Time also runs while gestures are queued or a scene is
// loading.
void Autoplay::CheckTime() {
  const double t = now();
  switch (phase_) {
    case Phase::Starting:
      if (t - phaseStart_ <= kMenuWait) return;
      Interrupt();
      problem_ = "the menu did not show within " + std::to_string(static_cast<int>(kMenuWait)) +
                 " s (scene \"" + scenes_.activeSceneName() + "\")";
      phase_ = Phase::Done;
      return;
    case Phase::Opening:
    case Phase::Playing:
    case Phase::Celebrating: {
      if (t - visitStart_ <= visitLimit_) return;
      Interrupt();
      char limit[32];
      std::snprintf(limit, sizeof limit, "%.0f", visitLimit_);
      // Written before phase_ changes, so the note names the phase that ran out. visitFinished_ is
      // still false here, so the game is reported as not finished even if the bot then gets back
      // to the menu.
      visitNote_ = std::string("out of time (") + limit + " s) while " +
                   PhaseName(static_cast<int>(phase_)) + ", " + GameState();
      phase_ = Phase::Leaving;
      phaseStart_ = t;
      return;
    }
    case Phase::Leaving:
      if (t - phaseStart_ <= kLeaveWait) return;
      // Without the menu no further game can be opened, so the rest are given up too. The visit
      // counts as not finished even when its celebration had ended.
      EndVisit(false,
               (visitNote_.empty() ? "" : visitNote_ + "; ") + "back did not lead to the menu",
               true);
      return;
    case Phase::Done:
      return;
  }
}

// ---- the menu ----

void Autoplay::OpenFromMenu() {
  if (++idleFrames_ < 30) return;  // let the menu settle (and the row stop gliding)
  std::vector<GameMenuItem*> items;
  CollectLoaded(engine_, items);
  GameMenuItem* item = nullptr;
  for (GameMenuItem* i : items)
    if (i->codeName == target()) item = i;
  if (!item) {
    EndVisit(false, "no button for it in the menu");
    return;
  }
  auto* drag = item->GetComponent<RowDrag>();
  ScrollRect* row = drag ? drag->scrollRect.get() : nullptr;
  if (row && (row->dragging() || row->velocity().x != 0)) return;
  // The phase stays Opening until the scene changes, so a tap or drag that did not open the game
  // is followed by another try after 30 more frames.
  idleFrames_ = 0;
  const Vec2 at = WorldToScreen(item->gameObject()->position());
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  // The whole button on screen, or the row is dragged towards it.
  const Camera* cam = Camera::Main();
  // Half the button's width in pixels, taking it as one world unit wide at scale 1. Without a
  // camera a tenth of the screen width stands in.
  const float half =
      cam ? 0.5f * item->gameObject()->lossyScale().x * cam->pixelsPerUnit() : 0.1f * w;
  if (row && (at.x - half < 0 || at.x + half > w)) {
    // Drag the row on the background below it, towards the button's side.
    const float shift = std::min(std::fabs(at.x - 0.5f * w), 0.6f * w);
    // With w = 1000 and the button at x = 1200, shift is min(700, 600) = 600 and dir is -1, so the
    // drag runs from x = 800 to x = 200 and pulls the row left. The cap of 0.6 w keeps both ends
    // on the screen.
    const float dir = at.x > 0.5f * w ? -1.0f : 1.0f;
    const float y = 0.1f * h;
    Drag({0.5f * w - dir * shift * 0.5f, y}, {0.5f * w + dir * shift * 0.5f, y}, 30);
    Wait(20);
    return;
  }
  Tap(at);
}

// ---- in the game ----

bool Autoplay::CelebrationRunning() const {
  std::vector<VictorySystem*> systems;
  CollectLoaded(engine_, systems);
  for (VictorySystem* v : systems)
    if (v->Running()) return true;
  return false;
}

// Taps the first balloon that qualifies and reports whether there was one. The next is looked for
// once that tap has left the queue, so positions are fresh for each tap.
bool Autoplay::PopABalloon() {
  std::vector<Balloon*> balloons;
  CollectLoaded(engine_, balloons);
  for (Balloon* b : balloons) {
    if (b->_poped || !b->_rectT || !b->gameObject()->activeInHierarchy()) continue;
    const Vec2 at = RectCentre(*b->_rectT);
    // Only balloons on screen, a little inside the edges.
    if (at.x < 10 || at.y < 10 || at.x > static_cast<float>(Screen::width()) - 10 ||
        at.y > static_cast<float>(Screen::height()) - 10)
      continue;
    Tap(at);
    return true;
  }
  return false;
}

void Autoplay::TapBack() {
  // A tap while the button ignores taps (a view switching) would be lost.
  if (!BackButton::Interactable) {
    // Waiting here does not use up one of the kMaxBackTaps tries.
    Wait(10);
    return;
  }
  RectTransform* rect = nullptr;
  if (Game* game = Game::Instance()) rect = game->ButtonBack.get();
  if (!rect)
    if (auto* back = engine_.FindObjectOfType<BackButton>())
      rect = back->GetComponent<RectTransform>();
  // Counted even when no button is found, so the number of tries stays bounded.
  ++backTaps_;
  if (rect) Tap(RectCentre(*rect));
  // Long enough for a view to start switching, short enough for two taps to confirm.
  Wait(45);
}

// Called with an empty queue. It decides one thing and returns: a new phase is acted on in a later
// frame, and queued gestures play out before the next decision. While the loader is busy most
// phases wait, since the active scene is about to change.
void Autoplay::Plan() {
  Loader* loader = Loader::Instance();
  const bool transition = loader && loader->loading;
  const std::string scene = scenes_.activeSceneName();
  switch (phase_) {
    case Phase::Starting:
      if (transition) return;
      if (gamesKnown_ && scene == target()) {
        // Started inside the game: the visit begins here.
        BeginVisit();
        if (phase_ == Phase::Opening) phase_ = Phase::Playing;
        return;
      }
      if (scene != "menu") return;
      if (!gamesKnown_) {
        // BeginVisit sets this counter back to 0, so OpenFromMenu then counts its own 30 frames.
        if (++idleFrames_ < 30) return;
        games_ = BuiltGamesOfMenu();
        gamesKnown_ = true;
        if (games_.empty()) {
          problem_ = "the menu shows no game of this build";
          phase_ = Phase::Done;
          return;
        }
      }
      BeginVisit();
      return;
    case Phase::Opening:
      if (transition) return;
      if (scene == target()) {
        phase_ = Phase::Playing;
        phaseStart_ = now();
        return;
      }
      if (scene == "menu") OpenFromMenu();
      return;
    case Phase::Playing:
      if (transition) return;
      if (scene == "menu") {
        EndVisit(false, "back at the menu before the celebration");
        return;
      }
      // The celebration itself, whatever state the game keeps meanwhile.
      if (CelebrationRunning()) {
        phase_ = Phase::Celebrating;
        phaseStart_ = now();
        return;
      }
      // Asked again whenever its earlier gestures have run out, so a strategy can plan one move at
      // a time.
      if (strategy_) strategy_->Act(*this);
      return;
    case Phase::Celebrating: {
      Game* game = Game::Instance();
      // The pending call marks the end of the balloons, and this is the one place where a visit
      // becomes finished. The string has to match the name the game schedules the call under.
      if (game && game->IsInvoking("RunAfterBalloons")) {
        visitFinished_ = true;
        phase_ = Phase::Leaving;
        phaseStart_ = now();
        // At 60 frames a second this is 1.5 s, and it already counts towards kLeaveWait because
        // phaseStart_ is set above.
        Wait(90);  // the follow-up runs
        return;
      }
      if (!PopABalloon()) Wait(10);
      return;
    }
    case Phase::Leaving:
      if (transition) return;
      if (scene == "menu") {
        EndVisit(visitFinished_, visitNote_.empty() ? "left before the end" : visitNote_);
        return;
      }
      // After the last allowed tap the bot waits for the menu until CheckTime gives up.
      if (backTaps_ < kMaxBackTaps) TapBack();
      return;
    case Phase::Done:
      return;
  }
}

// The time check comes first, so a visit that has just run out has its gestures dropped and Plan
// can start leaving in the same frame. At most one queued act is advanced per call.
void Autoplay::Step() {
  CheckTime();
  if (queue_.empty()) Plan();
  if (queue_.empty()) return;
  Act& a = queue_.front();
  switch (a.kind) {
    case Act::Kind::Down:
      // A press while the pointer is still down lifts it first, so presses and releases stay
      // paired.
      if (down_) input_.PointerUp(0, pointer_);
      pointer_ = a.at;
      down_ = true;
      input_.PointerDown(0, pointer_);
      queue_.pop_front();
      break;
    case Act::Kind::Move: {
      const int frames = std::max(1, a.frames);
      // Covers the remaining distance divided by the remaining frames, which gives even steps that
      // end on the target: 90 pixels in 3 frames go 90/3, 60/2, 30/1, that is 30 each time. The
      // lower bound of 1 above avoids a division by zero.
      pointer_ = pointer_ + (a.at - pointer_) * (1.0f / static_cast<float>(frames));
      input_.PointerMove(0, pointer_);
      if (--a.frames <= 0) queue_.pop_front();
      break;
    }
    case Act::Kind::Up:
      if (down_) input_.PointerUp(0, pointer_);
      down_ = false;
      queue_.pop_front();
      break;
    case Act::Kind::Wait:
      // A wait of 0 frames still takes one.
      if (--a.frames <= 0) queue_.pop_front();
      break;
  }
}

// ---- the report ----

std::string Autoplay::where() const {
  std::string s = PhaseName(static_cast<int>(phase_));
  if (!target().empty()) s += " \"" + target() + "\"";
  // next_ counts from 0 and equals the list's size after the last visit; the minimum then gives "3
  // of 3" instead of "4 of 3".
  if (games_.size() > 1)
    s += " (game " + std::to_string(std::min(next_ + 1, games_.size())) + " of " +
         std::to_string(games_.size()) + ")";
  s += " in scene \"" + scenes_.activeSceneName() + "\", " + GameState();
  return s;
}

std::vector<std::string> AutoplayTable(const std::vector<Autoplay::Result>& results) {
  // The length of the heading "game", so the column fits it even when the names are shorter.
  size_t width = 4;
  for (const Autoplay::Result& r : results) width = std::max(width, r.game.size());
  std::vector<std::string> lines;
  char line[256];
  std::snprintf(line, sizeof line, "autoplay: %-*s  %-17s  %9s", static_cast<int>(width), "game",
                "result", "game time");
  lines.emplace_back(line);
  int finished = 0;
  double total = 0;
  for (const Autoplay::Result& r : results) {
    std::snprintf(line, sizeof line, "autoplay: %-*s  %-17s  %7.1f s", static_cast<int>(width),
                  r.game.c_str(), r.finished ? "played to the end" : "not finished", r.seconds);
    // The note is appended outside the fixed buffer, so a long one is not cut off by snprintf.
    lines.emplace_back(std::string(line) + (r.note.empty() ? "" : "  (" + r.note + ")"));
    finished += r.finished ? 1 : 0;
    total += r.seconds;
  }
  std::snprintf(line, sizeof line, "autoplay: %d of %zu games to the end, %.1f s of game time",
                finished, results.size(), total);
  lines.emplace_back(line);
  return lines;
}

std::vector<std::string> Autoplay::Table() const {
  // A run cut short lists the game under way and those after it as not finished.
  std::vector<Result> results = results_;
  // While starting, no visit has begun and visitStart_ has nothing to measure; once done, no game
  // is under way.
  if (!done() && phase_ != Phase::Starting && next_ < games_.size()) {
    results.push_back({target(), false, now() - visitStart_,
                       std::string("cut short while ") + PhaseName(static_cast<int>(phase_))});
    for (size_t i = next_ + 1; i < games_.size(); ++i)
      results.push_back({games_[i], false, 0, "not played"});
  }
  std::vector<std::string> lines = AutoplayTable(results);
  if (!problem_.empty()) lines.push_back("autoplay: stopped: " + problem_);
  return lines;
}

}  // namespace pr
