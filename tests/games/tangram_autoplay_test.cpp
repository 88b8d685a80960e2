// The bot opens the tangram game from the menu, picks a figure, plays it to the celebration and
// goes back to the menu, through the same pointer input a finger produces.
#include <gtest/gtest.h>

#include "platform/base/random.h"
#include "platform/data/scene_manager.h"
#include "shell/app.h"
#include "shell/autoplay.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

TEST(TangramAutoplay, PlaysFromTheMenuToTheCelebrationAndBack) {
  for (const uint64_t seed : {3u, 8u}) {
    test::TempDataDir dir;
    test::LogCapture log;
    Random::Seed(seed);
    Options o;
    o.headless = true;
    o.width = 320;
    o.height = 180;
    o.scene = "menu";
    o.autoplay = true;
    o.autoplayGames = {"tangram"};
    o.seconds = 600;  // a cap in case the bot's own limits fail
    App app;
    ASSERT_TRUE(app.Init(o));
    ASSERT_NE(app.autoplay(), nullptr);
    while (app.Frame()) {
    }
    EXPECT_TRUE(app.autoplay()->succeeded()) << "seed " << seed << ": " << app.autoplay()->where();
    ASSERT_EQ(app.autoplay()->results().size(), 1u);
    EXPECT_EQ(app.autoplay()->results()[0].game, "tangram");
    EXPECT_EQ(app.scenes().activeSceneName(), "menu");
  }
}

}  // namespace
}  // namespace pr
