// Random tapping with several fingers must never crash or hang the app; under the sanitizer
// build this also proves it never touches freed memory.
#include "shell/monkey.h"

#include <gtest/gtest.h>

#include "shell/app.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/random.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

TEST(Monkey, FiresItsEventsAndLiftsEveryFinger) {
  Random::Seed(3);
  Engine engine;
  InputSystem input;
  engine.AddSystem(&input);
  Monkey monkey(200);
  int frames = 0;
  while (!monkey.done() && frames < 10000) {
    monkey.Step(input, 320, 180);
    engine.Frame(kFixedStep);
    ++frames;
  }
  EXPECT_TRUE(monkey.done());
  EXPECT_GE(monkey.fired(), 200u);
  engine.Frame(kFixedStep);
  EXPECT_EQ(Input::touchCount(), 0);
  engine.RemoveSystem(&input);
}

// The splash into the menu (whose play button the monkey will hit now and then, following
// the scene changes), and the halves game with its pieces, back and restart buttons.
TEST(Monkey, ScreensSurviveRandomTapping) {
  for (const char* scene : {"", "halves"}) {
    test::TempDataDir dir;
    test::LogCapture log;
    Random::Seed(11);
    App app;
    Options o;
    o.headless = true;
    o.width = 240;
    o.height = 135;
    o.scene = scene;
    o.monkey = 2500;
    ASSERT_TRUE(app.Init(o)) << scene;
    int frames = 0;
    while (app.Frame() && frames < 20000) ++frames;
    EXPECT_LT(frames, 20000) << scene;  // ended because the events ran out, not by the limit
  }
}

}  // namespace
}  // namespace pr
