#pragma once
// Frame time. Only the frame loop advances it; everything else reads it.
#include <cstdint>

namespace pr {

struct Time {
  float deltaTime = 0;          // scaled step of this frame
  float unscaledDeltaTime = 0;  // real step of this frame (after the stall clamp)
  double time = 0;              // scaled time since start
  double realTime = 0;          // real time since start, ignores the scale
  float timeScale = 1;
  uint64_t frameCount = 0;
  // A longer real step (resume from background, a debugger stop) is dropped, not replayed.
  float maxDeltaTime = 0.1f;
  int targetFrameRate = 60;
  bool vSync = false;
};

constexpr float kFixedStep = 1.0f / 60.0f;

}  // namespace pr
