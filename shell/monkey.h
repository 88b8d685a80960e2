#pragma once
// A monkey at the screen: random taps, drags, several fingers at once and fast repeats at
// random places, through the same scripted pointer input a finger produces, in whatever
// scene is showing. Used to prove the app never crashes or hangs under a child's tapping.
#include <cstdint>
#include <vector>

#include "platform/base/math.h"

namespace pr {

class InputSystem;

class Monkey {
 public:
  // `events`: how many pointer events (downs, moves and ups) to fire in all.
  explicit Monkey(uint64_t events) : budget_(events) {}

  // Fires this frame's events on a screen of the given size (pixels).
  void Step(InputSystem& input, int width, int height);
  // Every event fired and every finger lifted.
  bool done() const { return fired_ >= budget_ && fingers_.empty(); }
  uint64_t fired() const { return fired_; }

 private:
  struct Finger {
    int id;
    Vec2 at;
    Vec2 velocity;
    int framesLeft;
  };
  void Fire() { ++fired_; }

  uint64_t budget_;
  uint64_t fired_ = 0;
  std::vector<Finger> fingers_;
};

}  // namespace pr
