#include "platform/render/line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"
#include "platform/render/line_graphic.h"
#include "platform/ui/canvas.h"

namespace pr {
namespace {

// A small ARGB canvas for the stroke rasteriser.
struct Pixels {
  int w, h;
  std::vector<uint32_t> px;
  Pixels(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_), 0xff000000u) {}
  RenderContext::CpuTarget target() { return {px.data(), w, w, h}; }
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
  int red(int x, int y) const { return static_cast<int>((at(x, y) >> 16) & 0xff); }
};

TEST(LineStrokeTest, ARoundCappedStrokeHasSolidCoreSoftEdgesAndNothingBeyond) {
  Pixels p(60, 30);
  const std::vector<Vec2> line = {{10, 15.3f}, {50, 15.3f}};
  line_detail::RasterStroke(line, {.widthPixels = 8, .color = {1, 0, 0, 1}}, p.target());
  EXPECT_EQ(p.at(30, 15), 0xffff0000u);  // core
  EXPECT_EQ(p.at(30, 12), 0xffff0000u);
  EXPECT_EQ(p.red(30, 20), 0);  // 5.2 px from the axis: outside
  // Edge pixels are covered in part (anti-aliased): 4.2 and 3.8 px from the axis.
  EXPECT_NEAR(p.red(30, 19), 77, 3);
  EXPECT_NEAR(p.red(30, 11), 179, 3);
  // Round caps reach r past the end points, no further.
  EXPECT_EQ(p.red(7, 15), 255);
  EXPECT_EQ(p.red(4, 15), 0);
  EXPECT_EQ(p.red(55, 15), 0);
  // Nothing written outside the stroke's band.
  for (int x = 0; x < p.w; ++x) EXPECT_EQ(p.at(x, 0), 0xff000000u);
}

TEST(LineStrokeTest, HalfTransparentJointsAreNotBlendedTwice) {
  // Two segments meeting at a corner overlap there; each pixel takes the larger coverage once.
  Pixels p(40, 40);
  const std::vector<Vec2> corner = {{5, 20}, {20, 20}, {20, 35}};
  line_detail::RasterStroke(corner, {.widthPixels = 6, .color = {1, 1, 1, 0.5f}}, p.target());
  EXPECT_NEAR(p.red(20, 20), 128, 2);
  EXPECT_NEAR(p.red(10, 20), 128, 2);
}

TEST(LineStrokeTest, AClippedStrokeIsTheWholeOneWithinTheClip) {
  const std::vector<Vec2> line = {{4, 6}, {36, 30}, {10, 34}};
  const LineStroke stroke{.widthPixels = 5, .color = {0.2f, 0.8f, 1, 0.7f}};
  Pixels whole(40, 40), clipped(40, 40);
  line_detail::RasterStroke(line, stroke, whole.target());
  RenderContext::CpuTarget t = clipped.target();
  t.clipX0 = 12;
  t.clipY0 = 9;
  t.clipX1 = 30;
  t.clipY1 = 33;
  line_detail::RasterStroke(line, stroke, t);
  int drawn = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 12 && x < 30 && y >= 9 && y < 33;
      EXPECT_EQ(clipped.at(x, y), inside ? whole.at(x, y) : 0xff000000u) << x << "," << y;
      drawn += inside && whole.at(x, y) != 0xff000000u;
    }
  EXPECT_GT(drawn, 50);
}

TEST(LineStrokeTest, DegenerateInputIsSafe) {
  Pixels p(20, 20);
  const std::vector<Vec2> dot = {{10, 10}};
  line_detail::RasterStroke(dot, {.widthPixels = 6, .color = {0, 1, 0, 1}}, p.target());
  EXPECT_EQ(p.at(10, 10), 0xff00ff00u);  // a single point is a dot
  const std::vector<Vec2> off = {{-500, -500}, {-400, 1e9f}, {NAN, 3}, {1e30f, 1e30f}};
  line_detail::RasterStroke(off, {.widthPixels = 6, .color = {1, 0, 0, 1}}, p.target());
  line_detail::RasterStroke(dot, {.widthPixels = 0, .color = {1, 0, 0, 1}}, p.target());
  line_detail::RasterStroke({}, {.widthPixels = 6, .color = {1, 0, 0, 1}}, p.target());
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) EXPECT_EQ(p.red(x, y), 0);
}

TEST(LineStrokeTest, SamplingStopsAtTheEndFraction) {
  const Spline s({{0, 0}, {100, 0}});
  const Affine2 twice{2, 0, 0, 2, 10, 0};
  std::vector<Vec2> out;
  line_detail::Sample(s, 0.25f, twice, 5, out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_NEAR(out.front().x, 10, 1e-3f);
  EXPECT_NEAR(out.back().x, 60, 0.2f);  // a quarter of 100 units, twice as wide, shifted 10
  for (size_t i = 1; i < out.size(); ++i) EXPECT_LE(out[i].x - out[i - 1].x, 5.01f);
  line_detail::Sample(s, 0, twice, 5, out);
  EXPECT_TRUE(out.empty());
  line_detail::Sample(s, 7, twice, 5, out);  // past the end: the whole line
  EXPECT_NEAR(out.back().x, 210, 0.2f);
  line_detail::Sample(Spline(), 1, twice, 5, out);
  EXPECT_TRUE(out.empty());
}

// Lines in a headless frame: a 160x90 surface showing world x -8..8, y -4.5..4.5.
class LineDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rs.InitHeadless(160, 90));
    Screen::SetSize(160, 90);
    camera = engine.CreateObject("camera")->AddComponent<Camera>();
    camera->orthographicSize = 4.5f;
    camera->backgroundColor = {0, 0, 0, 1};
  }
  uint32_t At(Vec2 world) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!rs.ReadPixels(pixels, w, h)) return 0;
    const Vec3 s = camera->WorldToScreenPoint(world);
    return pixels[static_cast<size_t>(h - 1 - static_cast<int>(s.y)) * w + static_cast<int>(s.x)];
  }
  void TearDown() override { Screen::SetSize(1920, 1080); }
  void Frame() { engine.Frame(1.0f / 60); }

  Engine engine;
  RenderSystem rs{engine};
  Camera* camera = nullptr;
};

TEST_F(LineDrawTest, AWorldLineIsDrawnUpToItsEndFractionAndFollowsItsPoints) {
  SceneObject* o = engine.CreateObject("line");
  o->SetLocalPosition({0, 1, 0});
  auto* line = o->AddComponent<LineRenderer>();
  line->points = {{-6, 0}, {6, 0}};
  line->width = 1;
  line->color = {1, 0, 0, 1};
  line->endFraction = 0.5f;
  Frame();
  EXPECT_EQ(At({-5, 1}), 0xffff0000u);
  EXPECT_EQ(At({-0.5f, 1}), 0xffff0000u);
  EXPECT_EQ(At({3, 1}), 0xff000000u);  // past the drawn half
  EXPECT_EQ(At({-5, 2}), 0xff000000u);  // beyond its width
  // Points changed in place: the curve follows.
  line->points = {{-6, -3}, {6, -3}};
  line->endFraction = 1;
  Frame();
  EXPECT_EQ(At({3, -2}), 0xffff0000u);
  EXPECT_EQ(At({3, 1}), 0xff000000u);
}

TEST_F(LineDrawTest, ACanvasLineScalesWithItsCanvasAndTakesNoPointer) {
  // A world-space canvas at 0.01 world units per canvas unit.
  SceneObject* c = engine.CreateObject("canvas");
  c->AddComponent<RectTransform>()->sizeDelta = {1600, 900};
  c->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  c->SetLocalScale({0.01f, 0.01f, 1});
  SceneObject* o = engine.CreateObject("line", c);
  o->AddComponent<RectTransform>();
  auto* line = o->AddComponent<UiLine>();
  line->points = {{-400, -200}, {400, -200}};
  line->width = 60;
  line->color = {0, 0, 1, 1};
  EXPECT_FALSE(line->raycastTarget);
  Frame();
  EXPECT_EQ(At({0, -2}), 0xff0000ffu);
  EXPECT_EQ(At({0, -1.75f}), 0xff0000ffu);  // 0.3 wide on each side
  EXPECT_EQ(At({0, -1.5f}), 0xff000000u);
  EXPECT_EQ(At({5, -2}), 0xff000000u);
}

TEST_F(LineDrawTest, TheTrianglePathDrawsTheSameStroke) {
  // What renderers without CPU pixels draw: a solid core, soft edges, round ends.
  const std::vector<Vec2> pts = {{20, 40}, {80, 40}, {120, 70}};
  OverlayHandle h = rs.AddOverlay([&](RenderContext& ctx) {
    line_detail::StrokeTriangles(ctx, pts, {.widthPixels = 10, .color = {0, 1, 0, 1}});
  });
  Frame();
  std::vector<uint32_t> px;
  int w = 0, hgt = 0;
  ASSERT_TRUE(rs.ReadPixels(px, w, hgt));
  auto at = [&](int x, int yUp) { return px[static_cast<size_t>((hgt - 1 - yUp) * w + x)]; };
  EXPECT_EQ(at(50, 40), 0xff00ff00u);
  EXPECT_EQ(at(50, 43), 0xff00ff00u);
  EXPECT_EQ(at(80, 40), 0xff00ff00u);   // the joint
  EXPECT_EQ(at(17, 40), 0xff00ff00u);   // the round start
  EXPECT_EQ(at(50, 48), 0xff000000u);   // beyond the rim
  EXPECT_EQ(at(10, 40), 0xff000000u);
  EXPECT_EQ(at(100, 40), 0xff000000u);
  // Translucent: the joints and ends are blended once, like the rest.
  h.Reset();
  OverlayHandle half = rs.AddOverlay([&](RenderContext& ctx) {
    line_detail::StrokeTriangles(ctx, pts, {.widthPixels = 10, .color = {0, 1, 0, 0.5f}});
  });
  Frame();
  ASSERT_TRUE(rs.ReadPixels(px, w, hgt));
  for (Vec2 p : std::vector<Vec2>{{50, 40}, {80, 40}, {79, 41}, {20, 40}, {100, 55}})
    EXPECT_NEAR(static_cast<int>((at(static_cast<int>(p.x), static_cast<int>(p.y)) >> 8) & 0xff),
                128, 3) << p.x << "," << p.y;
}

}  // namespace
}  // namespace pr
