#pragma once
// A bot that plays the current scene the way a child would, through the same pointer input
// a finger produces (never by calling game code): each game registers a strategy that, while
// the game lets the child act, queues the next gesture (drag a piece, tap a card). After the
// celebration starts the bot pops balloons until the follow-up runs, then taps back twice.
// From the menu it opens the game under test.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/math.h"

namespace pr {

class Engine;
class InputSystem;
class SceneManager;

class Autoplay {
 public:
  // One gesture step: press, move, release or wait, in screen pixels (y up).
  struct Act {
    enum class Kind { Down, Move, Up, Wait } kind = Kind::Wait;
    Vec2 at;
    int frames = 1;  // for Wait; a Move glides over this many frames
  };

  // Queues gestures for the current scene's game while it is playing; false when it has
  // nothing to do this frame.
  using Strategy = std::function<bool(Autoplay&)>;
  // Registered by each game for its scene name (static registration in the game's files).
  static bool RegisterStrategy(const std::string& sceneName, Strategy strategy);

  Autoplay(Engine& engine, InputSystem& input, SceneManager& scenes, std::string gameScene);

  // Feeds this frame's pointer events; call before each engine frame.
  void Step();
  // The game was played to its celebration, the follow-up ran and back led to the menu.
  bool done() const { return phase_ == Phase::Done; }
  // Where the bot stands, for a message when it runs out of time.
  std::string where() const;

  // Gesture helpers for strategies.
  void Tap(Vec2 at);
  void Drag(Vec2 from, Vec2 to, int frames = 24);
  void Wait(int frames);
  Vec2 WorldToScreen(Vec3 world) const;

 private:
  enum class Phase { Opening, Playing, Celebrating, Leaving, Done };
  void Plan();
  bool PopABalloon();

  Engine& engine_;
  InputSystem& input_;
  SceneManager& scenes_;
  std::string gameScene_;
  Phase phase_ = Phase::Opening;
  std::deque<Act> queue_;
  Vec2 pointer_;
  int idleFrames_ = 0;
  int backTaps_ = 0;
};

}  // namespace pr
