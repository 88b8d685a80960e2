// The texture cache on SDL's software renderer: a texture's pixels are the renderer's own
// (what is read back is what is drawn), and behind a covered screen art is rasterised on
// worker threads, the frame answering none meanwhile, with the same pixels as a raster made
// on the main thread.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/render/texture.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

class TextureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
  }
  void TearDown() override {
    cache.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
  }
  std::string Svg(const std::string& name, const std::string& fill) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\" viewBox=\"0 0 40 "
           "20\"><rect x=\"2\" y=\"2\" width=\"36\" height=\"16\" rx=\"6\" fill=\""
        << fill << "\" stroke=\"#222\" stroke-width=\"2\"/></svg>";
    return path;
  }
  static std::vector<uint32_t> Pixels(const Texture& t) {
    const raster::ImageView v = t.image();
    std::vector<uint32_t> out;
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x) out.push_back(v.At(x, y));
    return out;
  }
  uint32_t SurfaceAt(int x, int y) const {
    return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
  }

  test::TempDataDir dir;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<TextureCache> cache;
};

TEST_F(TextureCacheTest, PixelsReadBackAreThePixelsDrawn) {
  cache = std::make_unique<TextureCache>(renderer);
  // A 3 x 2 picture of opaque and half-transparent texels, rows 4 pixels apart.
  const uint32_t argb[8] = {0xffff0000u, 0xff00ff00u, 0x800000ffu, 0,
                            0xff123456u, 0x40ffffffu, 0xff000000u, 0};
  const Texture* t = cache->Get(cache->Create(3, 2, argb, 4));
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->valid());
  const raster::ImageView v = t->image();
  ASSERT_EQ(v.width, 5);
  ASSERT_EQ(v.height, 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(v.At(x + 1, y + 1), argb[y * 4 + x]) << x << "," << y;
  // The border repeats the edge colours without alpha.
  EXPECT_EQ(v.At(0, 0), 0x00ff0000u);
  EXPECT_EQ(v.At(4, 3), 0x00000000u);
  EXPECT_EQ(v.At(4, 1), 0x000000ffu);

  // Copied unblended texel for texel, the screen gets exactly those pixels.
  SDL_SetTextureBlendMode(t->sdl(), SDL_BLENDMODE_NONE);
  const SDL_Rect src{1, 1, 3, 2}, dst{10, 20, 3, 2};
  ASSERT_EQ(SDL_RenderCopy(renderer, t->sdl(), &src, &dst), 0);
  SDL_RenderFlush(renderer);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(SurfaceAt(10 + x, 20 + y), argb[y * 4 + x]);

  // A tinted copy reads its source the same way.
  const auto tinted = Texture::Tinted(renderer, *t, Color{1, 0, 1, 1});
  EXPECT_EQ(tinted->image().At(1, 1), 0xffff0000u);
  EXPECT_EQ(tinted->image().At(2, 1), 0xff000000u);
}

TEST_F(TextureCacheTest, BehindACoveredScreenArtIsMadeAsideWithTheSamePixels) {
  const std::string red = Svg("red.svg", "#e33"), blue = Svg("blue.svg", "#33e");
  // The reference: rasters made on the main thread.
  std::vector<uint32_t> wantRed, wantBlue, wantStretched;
  {
    TextureCache main(renderer);
    main.SetRasteriseOnMainThread(true);
    main.SetScreenCovered(true);  // no effect where rasters stay on the main thread
    ASSERT_NE(main.Art(red, 30), nullptr);
    EXPECT_EQ(main.pendingRasters(), 0u);
    wantRed = Pixels(*main.Art(red, 30));
    wantBlue = Pixels(*main.Art(blue, 50));
    wantStretched = Pixels(*main.Art(red, 30, 0, 90));
  }
  cache = std::make_unique<TextureCache>(renderer);
  cache->SetScreenCovered(true);
  Vec2 natural;
  ASSERT_TRUE(cache->ArtSize(red, natural));  // the size is known at once
  EXPECT_EQ(natural.x, 40);
  // (A worker may finish before the next call, which then takes its raster in.)
  auto requested = [&] { return cache->pendingRasters() + cache->textureCount(); };
  EXPECT_EQ(cache->Art(red, 30), nullptr);
  EXPECT_EQ(requested(), 1u);
  cache->Art(red, 31, 0.25f);  // near enough to the one on its way, or made already
  EXPECT_EQ(requested(), 1u);
  EXPECT_EQ(cache->Art(blue, 50), nullptr);
  EXPECT_EQ(cache->Art(red, 30, 0, 90), nullptr);
  EXPECT_EQ(requested(), 3u);

  // Uncovered, a raster still being made is waited for, not made again.
  cache->SetScreenCovered(false);
  const Texture* r = cache->Art(red, 30);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Pixels(*r), wantRed);
  // Its alpha was analysed aside, as it would be here.
  const raster::AlphaLayout here = raster::AnalyseAlpha(r->image(), r->contentRect());
  EXPECT_EQ(r->layout().visible.w, here.visible.w);
  EXPECT_EQ(r->layout().core.h, here.core.h);
  EXPECT_GT(here.core.h, 0);
  cache->FinishPendingRasters();
  EXPECT_EQ(cache->pendingRasters(), 0u);
  const size_t count = cache->textureCount();
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(Pixels(*cache->Art(blue, 50)), wantBlue);
  EXPECT_EQ(Pixels(*cache->Art(red, 30, 0, 90)), wantStretched);
  EXPECT_EQ(cache->textureCount(), count);
}

TEST_F(TextureCacheTest, AStandInIsDrawnWhileTheExactRasterIsMadeAside) {
  const std::string red = Svg("red.svg", "#e33");
  cache = std::make_unique<TextureCache>(renderer);
  const Texture* small = cache->Art(red, 20);
  ASSERT_NE(small, nullptr);
  // A zoom to four times the size: the 20 px raster is drawn at once, the 80 px one is made aside.
  const Texture* now = cache->Art(red, 80, 0, 0, 1000.0f);
  EXPECT_EQ(now, small);
  cache->FinishPendingRasters();
  const Texture* exact = cache->Art(red, 80, 0, 0, 1000.0f);
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->height(), 80);
  // Without a stand-in near enough (none at all here), the raster is made at once.
  const std::string blue = Svg("blue.svg", "#33e");
  const Texture* first = cache->Art(blue, 40, 0, 0, 1000.0f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->height(), 40);
  // Where rasters stay on the main thread, the exact one is made at once too.
  TextureCache main(renderer);
  main.SetRasteriseOnMainThread(true);
  ASSERT_NE(main.Art(red, 20), nullptr);
  EXPECT_EQ(main.Art(red, 80, 0, 0, 1000.0f)->height(), 80);
}

TEST_F(TextureCacheTest, ArtThatCannotLoadIsStillRefusedBehindACoveredScreen) {
  test::LogCapture log;
  const std::string missing = dir.File("missing.svg");
  const std::string broken = dir.File("broken.svg");
  std::ofstream(broken, std::ios::binary) << "<svg width=\"10\" height=\"10\"><rect";
  cache = std::make_unique<TextureCache>(renderer);
  cache->SetScreenCovered(true);
  Vec2 natural;
  EXPECT_FALSE(cache->ArtSize(missing, natural));
  EXPECT_EQ(cache->Art(missing, 10), nullptr);
  EXPECT_FALSE(cache->ArtSize(broken, natural));
  EXPECT_EQ(cache->pendingRasters(), 0u);
  cache->SetScreenCovered(false);
  EXPECT_EQ(cache->Art(broken, 10), nullptr);
  EXPECT_EQ(log.Count("cannot load art"), 2);
}

}  // namespace
}  // namespace pr
