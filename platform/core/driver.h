#pragma once
// Drivers run the engine's frames. The fixed-step driver gives every frame exactly 1/60 s
// (tests, tools, headless runs: the same inputs give the same run); the real-time driver
// measures the real clock, aims at the engine's target frame rate and sleeps between
// frames rather than spinning.
#include <chrono>
#include <cstdint>
#include <functional>

namespace pr {

class Engine;

class FixedStepDriver {
 public:
  explicit FixedStepDriver(Engine& engine) : engine_(engine) {}
  void RunFrames(uint64_t frames);
  // Frames until `seconds` of frame time have passed (rounded to whole frames).
  void RunSeconds(double seconds);
  // Frames until `done` returns true (checked before each frame) or maxFrames ran;
  // returns whether `done` became true.
  bool RunUntil(const std::function<bool()>& done, uint64_t maxFrames);

 private:
  Engine& engine_;
};

class RealTimeDriver {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RealTimeDriver(Engine& engine);
  // One frame: waits until the frame's slot begins (sleeping), then runs it with the real
  // time since the previous frame.
  void Frame();
  // Frames until the engine is asked to quit or `keepGoing` says stop.
  void Run(const std::function<bool()>& keepGoing = {});

  // The wait before the next frame given the time the last frame began and now; zero when
  // the frame is late. Separate so the pacing rule can be checked without a clock.
  static Clock::duration TimeToNextFrame(Clock::time_point lastFrameStart, Clock::time_point now,
                                         int targetFrameRate);

 private:
  Engine& engine_;
  Clock::time_point last_;
};

}  // namespace pr
