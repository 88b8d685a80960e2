/*
 * Checks frame pacing: the fixed-step driver runs an Engine whose time() is read back, while the
 * real-time driver is tested only through its wait calculation, fed with made-up times.
 */
#include "platform/core/driver.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace pr {
namespace {

TEST(FixedStepDriver, EveryFrameIsExactlyOneSixtieth) {
  Engine engine;
  FixedStepDriver driver(engine);
  driver.RunSeconds(2.0);
  EXPECT_EQ(engine.time().frameCount, 120u);
  EXPECT_FLOAT_EQ(engine.time().deltaTime, 1.0f / 60.0f);
  EXPECT_NEAR(engine.time().time, 2.0, 1e-4);

  // At half speed 60 frames add 0.5 to the scaled time (2.0 to 2.5) but a full second to realTime
  // (2.0 to 3.0).
  engine.time().timeScale = 0.5f;
  driver.RunFrames(60);
  EXPECT_NEAR(engine.time().time, 2.5, 1e-4);
  EXPECT_NEAR(engine.time().realTime, 3.0, 1e-4);

  int frames = 0;
  // The condition turns true on its eleventh call, well within 100 frames; the next one never does
  // and runs into its limit.
  EXPECT_TRUE(driver.RunUntil([&] { return frames++ == 10; }, 100));
  EXPECT_FALSE(driver.RunUntil([] { return false; }, 5));
}

TEST(FixedStepDriver, StopsWhenQuitIsRequested) {
  Engine engine;
  engine.RequestQuit();
  FixedStepDriver(engine).RunFrames(10);
  EXPECT_EQ(engine.time().frameCount, 0u);
}

TEST(RealTimeDriver, WaitsForTheRestOfTheFrameSlotAndNeverForALateFrame) {
  using C = RealTimeDriver::Clock;
  const C::time_point t0{};
  const auto ms = [](double v) {
    return std::chrono::duration_cast<C::duration>(std::chrono::duration<double, std::milli>(v));
  };
  const auto waitMs = [&](double nowMs, int rate) {
    return std::chrono::duration<double, std::milli>(
               RealTimeDriver::TimeToNextFrame(t0, t0 + ms(nowMs), rate))
        .count();
  };
  // A slot at 60 lasts about 16.67 ms, so 12.67 ms remain after 4 ms; at 30 ms the slot is over
  // and the wait is zero, not negative.
  EXPECT_NEAR(waitMs(4, 60), 1000.0 / 60 - 4, 0.01);
  EXPECT_EQ(waitMs(30, 60), 0.0);
  EXPECT_NEAR(waitMs(0, 0), 1000.0 / 60, 0.01);  // an unset rate falls back to 60
}

}  // namespace
}  // namespace pr
