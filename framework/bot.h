#pragma once
// What a game's bot strategy plays through: gestures in screen pixels (y up) that the
// shell's autoplay turns into real pointer input, and the registry of strategies by scene
// name. Games implement strategies here; the shell drives them (shell/autoplay.h).
#include <functional>
#include <string>

#include "platform/base/math.h"

namespace pr {

class Bot {
 public:
  virtual ~Bot() = default;
  virtual void Tap(Vec2 at) = 0;
  virtual void Drag(Vec2 from, Vec2 to, int frames = 24) = 0;
  virtual void Wait(int frames) = 0;
  virtual Vec2 WorldToScreen(Vec3 world) const = 0;

  // Queues gestures for the current scene's game; false when it has nothing to do now.
  using Strategy = std::function<bool(Bot&)>;
  // Registered by each game for its scene name (static registration in the game's files).
  static bool RegisterStrategy(const std::string& sceneName, Strategy strategy);
  // The strategy for `sceneName`, or none.
  static const Strategy* FindStrategy(const std::string& sceneName);
};

}  // namespace pr
