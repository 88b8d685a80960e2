// Draws that change every frame (a zoom, a turn) go straight into the software target's
// pixels; once they rest they go through the cached composites and SDL as before. What shows
// at rest must not depend on how it came there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"

namespace pr {
namespace {

// A 160x90 software surface showing world x -8..8, y -4.5..4.5 at first.
struct World {
  Engine engine;
  RenderSystem rs{engine};
  Camera* camera = nullptr;
  std::vector<uint32_t> pixels;

  World() {
    EXPECT_TRUE(rs.InitHeadless(160, 90));
    rs.SetArtRoot(std::string(PLAYROOM_TEST_DATA) + "/art");
    camera = engine.CreateObject("camera")->AddComponent<Camera>();
    camera->orthographicSize = 4.5f;
    camera->backgroundColor = {20 / 255.0f, 30 / 255.0f, 40 / 255.0f, 1};
  }
  SpriteRenderer* Sprite(const std::string& art, Vec2 at, Vec2 size, float degrees,
                         bool flipX = false) {
    SceneObject* o = engine.CreateObject(art);
    o->SetLocalPosition(at);
    o->SetLocalRotation(degrees);
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sprite = art;
    s->size = size;
    s->flipX = flipX;
    return s;
  }
  // A turned picture, a mirrored one and a plain one.
  void Scene() {
    Sprite("quadrants.svg", {-4, 0}, {4, 4}, 30);
    Sprite("quadrants.svg", {1, 1}, {3, 3}, 0, true);
    Sprite("disc.svg", {5, -1}, {2.5f, 2.5f}, 0);
  }
  const std::vector<uint32_t>& Frame(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(kFixedStep);
    int w = 0, h = 0;
    EXPECT_TRUE(rs.ReadPixels(pixels, w, h));
    return pixels;
  }
};

// Enough frames at rest for the art to be rasterised at its size and the turned draws to be
// kept as composites.
constexpr int kRest = ArtRaster::kSettleFrames + 4;

int MaxChannelDifference(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16})
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xffu) -
                             static_cast<int>((b >> shift) & 0xffu)));
  return d;
}

TEST(MotionDraw, AZoomThatComesToRestShowsTheExactPicture) {
  std::vector<uint32_t> zoomed, midZoom;
  float midSize = 0;
  {
    World w;
    w.Scene();
    w.Frame(kRest);
    int stretches = 0, composites = 0;
    for (int i = 1; i <= 24; ++i) {
      w.camera->orthographicSize = 4.5f - 0.05f * static_cast<float>(i);
      w.Frame();
      stretches += w.rs.stats().stretches;
      composites += w.rs.stats().composites;
      if (i == 12) {
        midZoom = w.pixels;
        midSize = w.camera->orthographicSize;
      }
    }
    EXPECT_GT(stretches, 0);
    EXPECT_GE(composites, 24);  // the turned picture, every frame
    zoomed = w.Frame(kRest);
    // At rest nothing is stretched or resampled any more.
    EXPECT_EQ(w.rs.stats().stretches, 0);
    EXPECT_EQ(w.rs.stats().composites, 0);
  }
  {
    World fresh;
    fresh.Scene();
    fresh.camera->orthographicSize = 4.5f - 0.05f * 24;
    EXPECT_EQ(fresh.Frame(kRest), zoomed) << "the zoom left its traces at rest";
  }
  // Mid-zoom the art is drawn stretched from rasters of other sizes: close to the picture
  // of art rasterised at that size, apart from the edges.
  World exact;
  exact.Scene();
  exact.camera->orthographicSize = midSize;
  const std::vector<uint32_t>& e = exact.Frame(kRest);
  ASSERT_EQ(e.size(), midZoom.size());
  size_t far = 0;
  for (size_t i = 0; i < e.size(); ++i)
    if (MaxChannelDifference(e[i], midZoom[i]) > 96) ++far;
  EXPECT_LT(far, e.size() / 50) << far << " pixels far from the exact picture";
}

TEST(MotionDraw, ACompositeTextureReusedForAnotherPictureShowsOnlyThatPicture) {
  std::vector<uint32_t> after;
  {
    World w;
    SpriteRenderer* big = w.Sprite("quadrants.svg", {0, 0}, {6, 6}, 20);
    w.Frame(4);
    w.engine.Destroy(big->gameObject());
    w.Frame(3);  // its composite's texture is put aside
    w.Sprite("disc.svg", {1, 0}, {3, 3}, 45);
    w.Sprite("quadrants.svg", {-3, 1}, {2, 2}, -15);
    after = w.Frame(kRest);
  }
  World fresh;
  fresh.Sprite("disc.svg", {1, 0}, {3, 3}, 45);
  fresh.Sprite("quadrants.svg", {-3, 1}, {2, 2}, -15);
  EXPECT_EQ(fresh.Frame(kRest), after);
}

TEST(MotionDraw, AStretchChangingEveryFrameStaysInsideTheClip) {
  World w;
  const uint32_t red = 0xffff0000u;
  TextureId id = w.rs.textures().Create(2, 2, std::vector<uint32_t>(4, red).data());
  float size = 50;
  const raster::IntRect clip{30, 20, 40, 30};  // SDL pixels, y down
  OverlayHandle h = w.rs.AddOverlay([&](RenderContext& ctx) {
    DrawOptions o;
    o.space = Space::Screen;
    o.pivot = {0, 0};
    ctx.SetClipRect(&clip);
    ctx.DrawTexture(ctx.textures().Get(id), {1, 0, 0, 1, 10, 10}, {size, size}, o);
    ctx.SetClipRect(nullptr);
  });
  const uint32_t background = w.Frame()[0];
  for (int i = 0; i < 4; ++i) {
    size += 7;
    const std::vector<uint32_t>& px = w.Frame();
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 160; ++x) {
        const bool inClip = x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
        // The quad covers x 10..10+size, rows from the bottom 10..10+size.
        const bool inQuad = x >= 10 && x < 10 + size && 89 - y >= 10 && 89 - y < 10 + size;
        ASSERT_EQ(px[static_cast<size_t>(y) * 160 + x] | 0xff000000u,
                  inClip && inQuad ? red : background)
            << "frame " << i << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace pr
