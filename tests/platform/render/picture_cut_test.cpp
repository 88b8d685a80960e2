// Pictures cut into pieces at run time, and the sprite that draws part of one.
#include "platform/render/picture_cut.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/render/texture.h"

namespace pr {
namespace {

// A picture whose every pixel names its place: 0xff, x, y, 0.
Picture Numbered(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = 0xff000000u | (x << 16) | (y << 8);
  return Picture(w, h, std::move(px));
}

TEST(CutPicture, PiecesAreTheBlocksOfTheCentredSquareRowByRow) {
  struct Case {
    int w, h, n;
    int side;    // of each piece
    int x0, y0;  // the square's corner
  };
  const Case cases[] = {
      {8, 8, 2, 4, 0, 0},     // square
      {9, 9, 2, 4, 0, 0},     // the odd pixel column and row stay unused
      {10, 16, 3, 3, 0, 3},   // taller than wide: the middle of it
      {20, 10, 4, 2, 5, 0},   // wider than tall: the middle of it, never outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " / " << c.n);
    const Picture pic = Numbered(c.w, c.h);
    const std::vector<PicturePtr> pieces = CutPicture(pic, c.n);
    ASSERT_EQ(pieces.size(), static_cast<size_t>(c.n * c.n));
    for (int r = 0; r < c.n; ++r)
      for (int col = 0; col < c.n; ++col) {
        const Picture& p = *pieces[static_cast<size_t>(r * c.n + col)];
        // The same block as texture coordinates of the whole picture.
        const UvRect uv = PieceUv(pic, c.n, col, r);
        EXPECT_NEAR(uv.x * c.w, c.x0 + col * c.side, 1e-3f);
        EXPECT_NEAR(uv.y * c.h, c.y0 + r * c.side, 1e-3f);
        EXPECT_NEAR(uv.w * c.w, c.side, 1e-3f);
        EXPECT_NEAR(uv.h * c.h, c.side, 1e-3f);
        ASSERT_EQ(p.width(), c.side);
        ASSERT_EQ(p.height(), c.side);
        for (int y = 0; y < c.side; ++y)
          for (int x = 0; x < c.side; ++x) {
            const int sx = c.x0 + col * c.side + x, sy = c.y0 + r * c.side + y;
            ASSERT_EQ(p.pixels()[static_cast<size_t>(y) * c.side + x],
                      0xff000000u | (sx << 16) | (sy << 8));
          }
      }
  }
}

TEST(CutPicture, NoPiecesForNoSizeOrPiecesUnderAPixel) {
  const Picture pic = Numbered(3, 3);
  EXPECT_TRUE(CutPicture(pic, 0).empty());
  EXPECT_TRUE(CutPicture(pic, -2).empty());
  EXPECT_TRUE(CutPicture(pic, 4).empty());
  EXPECT_EQ(PieceUv(pic, 4, 0, 0).w, 0);
  EXPECT_EQ(CutPicture(pic, 3).size(), 9u);
  EXPECT_TRUE(CutPicture(Picture(0, 0, {}), 2).empty());
  // Fewer pixels than the size says: an empty picture, never a read past them.
  const Picture shortOne(4, 4, std::vector<uint32_t>(3));
  EXPECT_EQ(shortOne.width(), 0);
  EXPECT_TRUE(CutPicture(shortOne, 2).empty());
}

// A 100x100 surface showing world -5..5 in both directions.
class PartSpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rs.InitHeadless(100, 100));
    camera = engine.CreateObject("camera")->AddComponent<Camera>();
    camera->orthographicSize = 5;
    camera->backgroundColor = {0, 0, 0, 1};
  }
  uint32_t At(int x, int y) {  // screen pixel, y down
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    if (!rs.ReadPixels(px, w, h)) return 0;
    return px[static_cast<size_t>(y) * w + x];
  }
  void Frame() { engine.Frame(1.0f / 60); }

  Engine engine;
  RenderSystem rs{engine};
  Camera* camera = nullptr;
};

// Left half red, right half blue.
PicturePtr TwoColours() {
  std::vector<uint32_t> px(8 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[y * 8 + x] = x < 4 ? 0xffff0000u : 0xff0000ffu;
  return std::make_shared<Picture>(8, 8, std::move(px));
}

TEST_F(PartSpriteTest, DrawsTheTexturePartItsCoordinatesName) {
  auto* sprite = engine.CreateObject("part")->AddComponent<PartSprite>();
  sprite->picture = TwoColours();
  sprite->size = {10, 10};
  sprite->uv = {0.5f, 0, 0.5f, 1};  // the right half, over the whole screen
  Frame();
  EXPECT_EQ(At(10, 50), 0xff0000ffu);
  EXPECT_EQ(At(90, 50), 0xff0000ffu);
  sprite->uv = {0, 0, 0.5f, 1};
  Frame();
  EXPECT_EQ(At(90, 50), 0xffff0000u);
}

// Hidden longer than the cache keeps undrawn textures: drawn again the moment it shows, its
// texture made anew from the pixels it keeps. The last owner gives the texture back.
TEST_F(PartSpriteTest, AHiddenPieceStillShowsItsPartWhenItComesBack) {
  SceneObject* o = engine.CreateObject("part");
  auto* sprite = o->AddComponent<PartSprite>();
  sprite->picture = TwoColours();
  sprite->size = {10, 10};
  const size_t before = rs.textures().textureCount();
  Frame();
  EXPECT_EQ(sprite->picture->texturesMade(), 1);
  EXPECT_EQ(rs.textures().textureCount(), before + 1);
  o->SetActive(false);
  for (uint64_t i = 0; i < TextureCache::kIdleFrames + 5; ++i) Frame();
  EXPECT_EQ(rs.textures().textureCount(), before);  // freed by the cache meanwhile
  o->SetActive(true);
  Frame();
  EXPECT_EQ(At(10, 50), 0xffff0000u);
  EXPECT_EQ(At(90, 50), 0xff0000ffu);
  EXPECT_EQ(sprite->picture->texturesMade(), 2);
  EXPECT_EQ(rs.textures().textureCount(), before + 1);
  sprite->picture.reset();
  EXPECT_EQ(rs.textures().textureCount(), before);
}

}  // namespace
}  // namespace pr
