/*
 * Calls Engine::Frame in a loop, either with a constant step or paced by a steady clock that
 * sleeps out the rest of each slot. Where a loop watches for a quit request, it looks between
 * frames, so a frame that has begun is completed.
 */
#include "platform/core/driver.h"

#include <cmath>
#include <thread>

#include "platform/core/engine.h"

namespace pr {

void FixedStepDriver::RunFrames(uint64_t frames) {
  for (uint64_t i = 0; i < frames && !engine_.quitRequested(); ++i) engine_.Frame(kFixedStep);
}

void FixedStepDriver::RunSeconds(double seconds) {
  // The negated comparison turns away NaN as well as zero and negative values.
  if (!(seconds > 0)) return;
  // Rounds to the nearest frame: at 1/60 s, 0.5 s gives 30 frames and 0.005 s gives none.
  RunFrames(static_cast<uint64_t>(std::llround(seconds / static_cast<double>(kFixedStep))));
}

bool FixedStepDriver::RunUntil(const std::function<bool()>& done, uint64_t maxFrames) {
  for (uint64_t i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    engine_.Frame(kFixedStep);
  }
  // The last frame may have met the condition; with maxFrames 0 this is the only check.
  return done();
}

RealTimeDriver::RealTimeDriver(Engine& engine) : engine_(engine), last_(Clock::now()) {}

RealTimeDriver::Clock::duration RealTimeDriver::TimeToNextFrame(Clock::time_point lastFrameStart,
                                                                Clock::time_point now,
                                                                int targetFrameRate) {
  if (targetFrameRate <= 0) targetFrameRate = 60;
  const auto slot = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / targetFrameRate));
  // At 60 frames per second a slot is about 16.7 ms, so 10 ms after the last start about 6.7 ms
  // remain.
  const auto next = lastFrameStart + slot;
  return next > now ? next - now : Clock::duration::zero();
}

void RealTimeDriver::Frame() {
  const auto wait = TimeToNextFrame(last_, Clock::now(), engine_.time().targetFrameRate);
  if (wait > Clock::duration::zero()) std::this_thread::sleep_for(wait);
  // Read again after the sleep, so the delta includes the wait and any oversleep.
  const auto now = Clock::now();
  const float delta = std::chrono::duration<float>(now - last_).count();
  last_ = now;
  engine_.Frame(delta);
}

void RealTimeDriver::Run(const std::function<bool()>& keepGoing) {
  last_ = Clock::now();
  while (!engine_.quitRequested() && (!keepGoing || keepGoing())) Frame();
}

}  // namespace pr
