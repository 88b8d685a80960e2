// The loader tells the texture cache when the iris is closed, which lets a new scene's art be
// rasterised aside: from the frame the iris has closed, through the new scene's first frames,
// to the last frame before the hole starts to open, and never while any of a scene shows.
#include <gtest/gtest.h>

#include "app/loader.h"
#include "platform/data/scene_manager.h"
#include "platform/render/render.h"
#include "platform/render/texture.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class LoaderCoverTest : public test::GameFixture {};

TEST_F(LoaderCoverTest, TheScreenCountsAsCoveredOnlyWhileTheIrisIsClosed) {
  ASSERT_TRUE(Start({.scene = "menu"}));
  Run(0.5);
  TextureCache& textures = app().render().textures();
  EXPECT_FALSE(textures.screenCovered());
  Tap("Game_halves");
  Loader* loader = Loader::Instance();
  ASSERT_NE(loader, nullptr);
  ASSERT_TRUE(loader->loading);
  SceneObject* hole = loader->elements.at(0).get();
  ASSERT_NE(hole, nullptr);

  int covered = 0;
  bool opened = false, firstFrameOfGame = false;
  for (int frame = 0; frame < 5 * 60 && loader->loading; ++frame) {
    const bool wasGame = app().scenes().activeSceneName() == "halves";
    Frames(1);
    const bool game = app().scenes().activeSceneName() == "halves";
    const float holeScale = hole->localScale().x;
    SCOPED_TRACE("frame " + std::to_string(frame) + ", hole " + std::to_string(holeScale));
    if (textures.screenCovered()) {
      ++covered;
      EXPECT_EQ(holeScale, 0.0f);  // nothing of either scene shows
      EXPECT_FALSE(opened);
    }
    if (game && !wasGame) firstFrameOfGame = textures.screenCovered();
    if (game && holeScale > 0) opened = true;
  }
  EXPECT_FALSE(loader->loading);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(firstFrameOfGame);  // the new scene's first frame is behind the iris
  EXPECT_GT(covered, 10);
  EXPECT_FALSE(textures.screenCovered());
}

}  // namespace
}  // namespace pr
