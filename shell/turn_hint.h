#pragma once
// The games are laid out for landscape (4:3 to 21:9). While the screen is narrower than 4:3 (a
// phone held upright where the browser will not lock landscape, a narrow window), the game
// pauses under a picture of a phone turning sideways and takes no input; once the screen is
// wide enough again it goes on where it was.
#include "platform/core/object.h"

namespace pr {

class Engine;

class TurnHint {
 public:
  static constexpr float kNarrowest = 4.0f / 3.0f;

  explicit TurnHint(Engine& engine) : engine_(engine) {}
  // Once a frame, before the engine's frame, with the screen's size in pixels and the real time.
  void Step(int width, int height, double realTime);
  bool showing() const { return showing_; }

 private:
  void Build();

  Engine& engine_;
  ObjectRef root_;   // an overlay canvas above every other, made the first time it is needed
  ObjectRef phone_;  // the picture, rocked by a quarter turn
  float savedTimeScale_ = 1;
  bool showing_ = false;
};

}  // namespace pr
