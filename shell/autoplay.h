#pragma once
// A bot that plays the current scene the way a child would, through the same pointer input
// a finger produces (never by calling game code): each game registers a strategy that, while
// the game lets the child act, queues the next gesture (drag a piece, tap a card). After the
// celebration starts the bot pops balloons until the follow-up runs, then taps back twice.
// With a game named it plays that game once (opening it from the menu when it starts there).
// Without one it tours the menu: it scrolls the row to each game of this build in turn, taps
// its button, plays it, comes back, and is done after the last.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/bot.h"
#include "platform/base/math.h"

namespace pr {

class Engine;
class InputSystem;
class SceneManager;

class Autoplay : public Bot {
 public:
  // One gesture step: press, move, release or wait, in screen pixels (y up).
  struct Act {
    enum class Kind { Down, Move, Up, Wait } kind = Kind::Wait;
    Vec2 at;
    int frames = 1;  // for Wait; a Move glides over this many frames
  };


  // An empty `gameScene` tours every built game of the menu.
  Autoplay(Engine& engine, InputSystem& input, SceneManager& scenes, std::string gameScene);

  // Feeds this frame's pointer events; call before each engine frame.
  void Step();
  // Every game of the run was played to its celebration, the follow-up ran and back led to
  // the menu.
  bool done() const { return phase_ == Phase::Done; }
  // Where the bot stands, for a message when it runs out of time.
  std::string where() const;

  // Gesture helpers for strategies.
  void Tap(Vec2 at) override;
  void Drag(Vec2 from, Vec2 to, int frames = 24) override;
  void Wait(int frames) override;
  Vec2 WorldToScreen(Vec3 world) const override;

 private:
  enum class Phase { Opening, Playing, Celebrating, Leaving, Done };
  void Plan();
  bool PopABalloon();
  // In the menu: brings the current game's button into view and taps it.
  void OpenFromMenu();
  // The games of the menu row whose scenes are in this build, left to right.
  std::vector<std::string> BuiltGamesOfMenu() const;
  // The game being played or opened now.
  const std::string& target() const;

  Engine& engine_;
  InputSystem& input_;
  SceneManager& scenes_;
  std::string gameScene_;
  bool tour_ = false;
  std::vector<std::string> games_;  // the tour, once the menu was seen
  size_t next_ = 0;                 // index into games_
  Phase phase_ = Phase::Opening;
  std::deque<Act> queue_;
  Vec2 pointer_;
  int idleFrames_ = 0;
  int backTaps_ = 0;
};

}  // namespace pr
