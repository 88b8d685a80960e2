/*
 * Tests vector shapes at two levels. The Rasteriser tests call the raster functions directly and
 * compare row-major coverage, from 0 to 1 per pixel, with areas worked out by hand. The
 * VectorShapeTest fixture draws shapes through whole frames of a headless engine, so rasterising,
 * colour, masking and raster reuse are seen together. A fixture test makes a shape, calls Frame to
 * draw it and refresh the pixel copy, then probes that copy with At. After direct edits to a
 * shape's fields, Rebuild has to come before the next Frame.
 */
#include "platform/render/vector_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/render/raster.h"
#include "platform/render/sprite.h"

namespace pr {
namespace {

using raster::Contour;

std::vector<float> Fill(std::vector<Contour> contours, int w, int h) {
  std::vector<float> out;
  raster::FillContours(contours, w, h, out);
  return out;
}

// The corners run round the box in one direction; reversed walks them the other way, which flips
// the winding but not the area.
Contour Box(float x0, float y0, float x1, float y1, bool reversed = false) {
  Contour c{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  if (reversed) std::reverse(c.begin(), c.end());
  return c;
}

float Sum(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0f); }

TEST(Rasteriser, CoverageIsExactOnPixelAndHalfPixelEdges) {
  const auto whole = Fill({Box(1, 1, 3, 3)}, 4, 4);
  EXPECT_FLOAT_EQ(whole[1 * 4 + 1], 1);
  EXPECT_FLOAT_EQ(whole[2 * 4 + 2], 1);
  EXPECT_FLOAT_EQ(whole[0], 0);
  EXPECT_FLOAT_EQ(whole[3 * 4 + 3], 0);
  EXPECT_FLOAT_EQ(Sum(whole), 4);

  const auto half = Fill({Box(0.5f, 0.5f, 2.5f, 2.5f)}, 3, 3);
  EXPECT_FLOAT_EQ(half[0], 0.25f);         // corner
  EXPECT_FLOAT_EQ(half[1], 0.5f);          // edge
  EXPECT_FLOAT_EQ(half[1 * 3 + 1], 1.0f);  // inside
  EXPECT_FLOAT_EQ(half[2 * 3 + 2], 0.25f);
  // Four corners at 0.25, four edges at 0.5 and a full centre make 1 + 2 + 1 = 4, the area of the
  // box.
  EXPECT_FLOAT_EQ(Sum(half), 4);

  // Outside the target: clipped, never written out of bounds.
  const auto clipped = Fill({Box(-5, -5, 2, 10)}, 4, 4);
  EXPECT_FLOAT_EQ(Sum(clipped), 8);
  EXPECT_TRUE(Fill({Box(1, 1, 2, 2)}, 0, 5).empty());
}

TEST(Rasteriser, TotalCoverageIsThePolygonArea) {
  Contour circle;
  for (int i = 0; i < 200; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 200;
    circle.push_back({25 + 20 * std::cos(a), 25 + 20 * std::sin(a)});
  }
  // The shape is a regular 200-gon, so its area is n / 2 * r * r * sin(2 pi / n), where 400 is the
  // square of the radius 20.
  const float circleArea = 0.5f * 200 * 400 * std::sin(6.2831853f / 200);
  struct Case {
    Contour shape;
    float area;
  };
  // The triangle's area is half the cross product of two edges leaving its first point. The
  // diamond has two diagonals of length 9, so 9 * 9 / 2 = 40.5.
  const Case cases[] = {
      {{{0.3f, 0.2f}, {9.7f, 1.1f}, {4.4f, 8.9f}},
       0.5f * std::fabs((9.7f - 0.3f) * (8.9f - 0.2f) - (4.4f - 0.3f) * (1.1f - 0.2f))},
      {{{5, 0.5f}, {9.5f, 5}, {5, 9.5f}, {0.5f, 5}}, 40.5f},
      {circle, circleArea},
  };
  for (const Case& c : cases) {
    const auto cov = Fill({c.shape}, 50, 50);
    EXPECT_NEAR(Sum(cov), c.area, c.area * 0.005f);
    // Catches errors that cancel out in the sum, such as a pixel above 1 beside one below 0. NaN
    // fails too, as both comparisons are then false.
    for (float v : cov) ASSERT_TRUE(v >= 0 && v <= 1);
  }
}

TEST(Rasteriser, NonZeroWinding) {
  // Overlapping squares wound the same way: the overlap is covered once.
  const auto overlap = Fill({Box(0, 0, 4, 4), Box(2, 2, 6, 6)}, 6, 6);
  EXPECT_FLOAT_EQ(overlap[3 * 6 + 3], 1);
  // 16 + 16 less the shared 2 x 2 gives 28; counting the overlap twice would give 32.
  EXPECT_FLOAT_EQ(Sum(overlap), 28);
  // An inner square wound the other way is a hole; wound the same way it stays filled.
  const auto hole = Fill({Box(0, 0, 6, 6), Box(2, 2, 4, 4, true)}, 6, 6);
  EXPECT_FLOAT_EQ(hole[3 * 6 + 3], 0);
  EXPECT_FLOAT_EQ(Sum(hole), 32);
  const auto same = Fill({Box(0, 0, 6, 6), Box(2, 2, 4, 4)}, 6, 6);
  EXPECT_FLOAT_EQ(same[3 * 6 + 3], 1);
  // A pentagram's centre has winding two: filled under non-zero (even-odd would leave a hole).
  Contour star;
  // Stepping two fifths of a turn joins every second point, so the outline crosses itself and goes
  // round the centre twice. The first point is (20, 2).
  for (int i = 0; i < 5; ++i) {
    const float a = 1.5707963f + 6.2831853f * static_cast<float>(i * 2) / 5;
    star.push_back({20 + 18 * std::cos(a), 20 - 18 * std::sin(a)});
  }
  const auto pentagram = Fill({star}, 40, 40);
  EXPECT_FLOAT_EQ(pentagram[20 * 40 + 20], 1);
}

TEST(Rasteriser, StrokeHasRoundJoinsAndAnEmptyMiddle) {
  std::vector<Contour> stroke;
  const std::vector<Vec2> square{{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  // The stroke is 4 wide in all, 2 to each side of the path: it reaches out to 8 and 32 and leaves
  // 12 to 28 empty.
  raster::StrokeContours(square, 4, 0.5f, stroke);
  const auto cov = Fill(stroke, 40, 40);
  EXPECT_FLOAT_EQ(cov[10 * 40 + 20], 1);  // on the edge
  EXPECT_FLOAT_EQ(cov[9 * 40 + 20], 1);   // its outer half
  EXPECT_FLOAT_EQ(cov[20 * 40 + 20], 0);  // the middle
  EXPECT_FLOAT_EQ(cov[9 * 40 + 9], 1);
  // Pixel (8, 8) lies 1.41 to 2.83 away from the path corner (10, 10), so a round join of radius 2
  // covers only about 0.32 of it. Pixel (9, 9) is at most 1.41 away and therefore full. The total
  // below is 576 - 3.43 - 256, about 316.6.
  EXPECT_LT(cov[8 * 40 + 8], 0.5f);  // a mitred corner would fill this pixel
  // A 24-wide square with corners rounded by 2, less the 16-wide hole.
  EXPECT_NEAR(Sum(cov), 24 * 24 - 4 * (4 - 3.14159f) - 16 * 16, 0.5f);
}

// The target is reused without being cleared, so a pixel the mask rejects must be overwritten, not
// skipped: dst[1] is still opaque green from the first call when the Inside call has to bring its
// alpha to 0.
TEST(Rasteriser, ResampleCopiesAndMasks) {
  const uint32_t src[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
  const raster::ImageView img{src, 2, 2, 2};
  uint32_t dst[4] = {};
  raster::ResampleAffine(img, {0, 0, 2, 2}, {}, dst, 2, 2, {}, raster::MaskMode::None);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dst[i], src[i]);
  // A mask opaque on its left column only.
  const uint32_t maskPx[4] = {0xff000000u, 0, 0xff000000u, 0};
  const raster::MaskLayer mask{{maskPx, 2, 2, 2}, {}, 0.5f};
  raster::ResampleAffine(img, {0, 0, 2, 2}, {}, dst, 2, 2, {&mask, 1}, raster::MaskMode::Inside);
  EXPECT_EQ(dst[0], src[0]);
  EXPECT_EQ(dst[1] >> 24, 0u);
  raster::ResampleAffine(img, {0, 0, 2, 2}, {}, dst, 2, 2, {&mask, 1}, raster::MaskMode::Outside);
  EXPECT_EQ(dst[0] >> 24, 0u);
  EXPECT_EQ(dst[3], src[3]);
}

TEST(Rasteriser, ShiftedCopiesAndMeasuredMaskCoverageMatchSampling) {
  // A 6x5 picture with soft and empty texels, and a mask placed turned and scaled.
  std::vector<uint32_t> src(30);
  // Alpha runs from 60 to 240 in steps of 30, with indices 3, 10, 17 and 24 empty. The product is
  // taken before the &, which then keeps it within the 24 colour bits.
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = i % 7 == 3 ? 0u : (static_cast<uint32_t>(60 + 30 * (i % 7)) << 24) |
                                   static_cast<uint32_t>(i * 0x0a1b2cu & 0xffffffu);
  const raster::ImageView img{src.data(), 6, 5, 6};
  const uint32_t maskPx[4] = {0xff000000u, 0x80000000u, 0x20000000u, 0};
  const raster::MaskLayer mask{{maskPx, 2, 2, 2}, {0.3f, 0.1f, -0.1f, 0.3f, 0.2f, 0.1f}, 0.5f};
  const int w = 5, h = 4;
  // Texel for pixel, shifted by (1, 1), against the general sampler at almost the same map.
  const Affine2 shift{1, 0, 0, 1, 1, 1}, nearly{1.0000001f, 0, 0, 1, 1, 1};
  // 1.0000001f is stored as the next float above 1, so the second map differs from the exact shift
  // yet moves a sample by less than a millionth of a texel over 5 pixels.
  for (raster::MaskMode mode : {raster::MaskMode::None, raster::MaskMode::Inside}) {
    std::vector<uint32_t> fast(w * h), sampled(w * h), measured(w * h);
    raster::ResampleAffine(img, {0, 0, 6, 5}, shift, fast.data(), w, h, {&mask, 1}, mode);
    raster::ResampleAffine(img, {0, 0, 6, 5}, nearly, sampled.data(), w, h, {&mask, 1}, mode);
    std::vector<float> coverage(w * h);
    raster::MeasureCoverage({&mask, 1}, 0, 0, w, h, coverage.data());
    const raster::CoverageView view{coverage.data(), 0, 0, w, h};
    raster::ResampleAffine(img, {0, 0, 6, 5}, shift, measured.data(), w, h, {&mask, 1}, mode,
                           &view);
    for (int i = 0; i < w * h; ++i) {
      // Colour counts where there is alpha.
      const int channels = (fast[i] >> 24) == 0 && (sampled[i] >> 24) == 0 ? 1 : 4;
      // With one channel c starts at 24 and only alpha is compared; with four it starts at 0 and
      // also takes blue, green and red.
      for (int c = 32 - 8 * channels; c < 32; c += 8)
        EXPECT_NEAR(static_cast<int>((fast[i] >> c) & 0xff),
                    static_cast<int>((sampled[i] >> c) & 0xff), 1)
            << "pixel " << i << " channel " << c;
      EXPECT_EQ(measured[i], fast[i]) << "pixel " << i;
    }
  }
}

struct Rgb {
  int r, g, b;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}
bool Near(Rgb a, Rgb b, int tol = 4) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Ten pixels per unit on a 160x90 surface; black background.
class VectorShapeTest : public ::testing::Test {
 protected:
  // The orthographic size is half the view height, so 90 rows span 9 units and 160 columns span
  // 16.
  void SetUp() override {
    ASSERT_TRUE(rs.InitHeadless(160, 90));
    rs.SetArtRoot(std::string(PLAYROOM_TEST_DATA) + "/art");
    camera = engine.CreateObject("camera")->AddComponent<Camera>();
    camera->orthographicSize = 4.5f;
    camera->backgroundColor = Color::Black();
  }
  VectorShape* Shape(std::vector<Vec2> points, Color fill) {
    auto* v = engine.CreateObject("shape")->AddComponent<VectorShape>();
    v->points = std::move(points);
    v->fillColor = fill;
    return v;
  }
  // Steps the engine n times but reads the pixels once, after the last step. It also fills w and
  // h, so At has nothing to index before the first call.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(kFixedStep);
    ASSERT_TRUE(rs.ReadPixels(pixels, w, h));
  }
  // The pixel whose square spans world [x, x + 0.1) x [y, y + 0.1).
  Rgb At(float x, float y) const {
    // World 0 is column 80. The 1e-3 keeps a product that rounds to just under a whole number in
    // the intended pixel.
    const int px = static_cast<int>(std::floor(x * 10 + 80 + 1e-3f));
    // World y points up while rows count down: At(0, 0) reads row 89 - 45 = 44. Nothing checks the
    // range, so x has to stay in [-8, 8) and y in [-4.5, 4.5).
    const int row = 89 - static_cast<int>(std::floor(y * 10 + 45 + 1e-3f));
    const uint32_t p = pixels[static_cast<size_t>(row) * w + px];
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
  }

  Engine engine;
  RenderSystem rs{engine};
  Camera* camera = nullptr;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
};

TEST_F(VectorShapeTest, SolidFillHasAntiAliasedEdges) {
  // The side edges at 2.05 cut a pixel in half, giving 255 / 2 = 128 over black. Top and bottom at
  // 1 fall on a pixel border and stay sharp.
  Shape({{-2.05f, -1}, {2.05f, -1}, {2.05f, 1}, {-2.05f, 1}}, {1, 0, 0, 1});
  Frame();
  EXPECT_TRUE(Near(At(0, 0), {255, 0, 0}));
  EXPECT_TRUE(Near(At(1.9f, 0), {255, 0, 0}));
  EXPECT_TRUE(Near(At(2.0f, 0), {128, 0, 0}, 6)) << At(2.0f, 0);  // half covered
  EXPECT_TRUE(Near(At(-2.1f, 0), {128, 0, 0}, 6)) << At(-2.1f, 0);
  EXPECT_TRUE(Near(At(2.1f, 0), {0, 0, 0}));
  EXPECT_TRUE(Near(At(0, 1.0f), {0, 0, 0}));
  EXPECT_TRUE(Near(At(0, 0.9f), {255, 0, 0}));
}

TEST_F(VectorShapeTest, GradientRunsAlongItsDirection) {
  VectorShape* v = Shape(VectorShape::Rectangle({4, 4}), {1, 0, 0, 1});
  v->fillType = VectorShape::Fill::Gradient;
  v->fillColor2 = {0, 0, 1, 1};
  Frame();
  // The centre of the lowest pixel row is 0.05 above the bottom of a 4-unit shape, so the gradient
  // is at 0.0125 and red is 255 * 0.9875 = 252.
  EXPECT_TRUE(Near(At(0, -2), {252, 0, 3}, 6)) << At(0, -2);
  EXPECT_TRUE(Near(At(0, 1.9f), {3, 0, 252}, 6)) << At(0, 1.9f);
  EXPECT_TRUE(Near(At(0, 0), {121, 0, 134}, 6)) << At(0, 0);
  v->gradientOffset = 0.25f;
  v->gradientDirection = {1, 0};
  v->Rebuild();
  Frame();
  EXPECT_TRUE(Near(At(0, 0), {57, 0, 198}, 6)) << At(0, 0);
  // The offset starts the left edge a quarter of the way along: red is 255 * 0.75 = 191 and blue
  // 64.
  EXPECT_TRUE(Near(At(-2, 1), {191, 0, 64}, 6)) << At(-2, 1);
  // A gradient's first colour is its Colored colour; changing it re-rasterises.
  v->SetColor({0, 1, 0, 1});
  Frame();
  EXPECT_TRUE(Near(At(-2, 1), {0, 191, 64}, 6)) << At(-2, 1);
}

TEST_F(VectorShapeTest, OutlineIsCentredOnTheEdges) {
  VectorShape* v = Shape(VectorShape::Rectangle({4, 2}), {1, 1, 1, 1});
  v->outlineColor = {1, 0, 0, 1};
  v->outlineWidth = 0.4f;
  Frame();
  EXPECT_TRUE(Near(At(0, 0), {255, 255, 255}));
  EXPECT_TRUE(Near(At(2.0f, 0), {255, 0, 0}));
  EXPECT_TRUE(Near(At(1.8f, 0), {255, 0, 0}));
  EXPECT_TRUE(Near(At(2.1f, 0), {255, 0, 0}));
  EXPECT_TRUE(Near(At(1.7f, 0), {255, 255, 255}));
  EXPECT_TRUE(Near(At(2.2f, 0), {0, 0, 0}));
  // Colour changes of a solid fill need no new raster.
  const Vec2 scale = v->rasterScale();
  const size_t textures = rs.textures().textureCount();
  v->SetColor({0, 0, 1, 1});
  Frame();
  EXPECT_TRUE(Near(At(0, 0), {0, 0, 255}));
  EXPECT_EQ(v->rasterScale(), scale);
  EXPECT_EQ(rs.textures().textureCount(), textures);
}

TEST_F(VectorShapeTest, TextureFillTilesTheArt) {
  VectorShape* v = Shape(VectorShape::Rectangle({4, 4}), {1, 1, 1, 1});
  v->fillType = VectorShape::Fill::Texture;
  v->fillTexture = "quadrants.svg";  // red, blue over green, yellow
  v->textureTileSize = 2;
  Frame();
  // Tile borders lie at 0 and 2, so each quadrant is 1 unit wide. The probe at (1.5, -0.5) is in
  // the tile below this one, in its upper right, hence blue.
  EXPECT_TRUE(Near(At(0.5f, 1.5f), {255, 0, 0}));
  EXPECT_TRUE(Near(At(0.5f, 0.5f), {0, 255, 0}));
  EXPECT_TRUE(Near(At(1.5f, -0.5f), {0, 0, 255}));
  EXPECT_TRUE(Near(At(-0.5f, -1.5f), {255, 255, 0}));
  v->fillType = VectorShape::Fill::TextureWithColor;
  v->fillColor = {1, 0, 0, 1};
  v->Rebuild();
  Frame();
  // Texture and fill colour are multiplied: yellow times red leaves red, green times red leaves
  // black.
  EXPECT_TRUE(Near(At(-0.5f, -1.5f), {255, 0, 0}));
  EXPECT_TRUE(Near(At(0.5f, 0.5f), {0, 0, 0}));
}

TEST_F(VectorShapeTest, RebuildAndScaleChangesRasteriseAgain) {
  VectorShape* v = Shape(VectorShape::Rectangle({4, 4}), {1, 0, 0, 1});
  Frame();
  EXPECT_EQ(v->rasterScale(), (Vec2{10, 10}));
  // x = 1.5 is inside the 4-wide square but outside the 2-wide one, so that probe tells which
  // raster is on screen.
  v->points = VectorShape::Rectangle({2, 2});
  Frame();
  EXPECT_TRUE(Near(At(1.5f, 0), {255, 0, 0}));  // edits show after Rebuild only
  v->Rebuild();
  Frame();
  EXPECT_TRUE(Near(At(1.5f, 0), {0, 0, 0}));

  v->gameObject()->SetLocalRotation(45);  // rotation keeps the raster
  Frame();
  EXPECT_EQ(v->rasterScale(), (Vec2{10, 10}));
  v->gameObject()->SetLocalScale({2, 2, 1});  // doubling: at once
  Frame();
  EXPECT_EQ(v->rasterScale(), (Vec2{20, 20}));
  v->gameObject()->SetLocalScale({2.2f, 2.2f, 1});  // a small change waits until it settles
  Frame();
  EXPECT_EQ(v->rasterScale(), (Vec2{20, 20}));
  Frame(8);
  EXPECT_NEAR(v->rasterScale().x, 22, 1e-3);
}

TEST_F(VectorShapeTest, ShapeAsMaskLimitsOptedInSprites) {
  // Ellipse takes radii, while Rectangle takes full sizes: the far corner of the pixel at (1.3,
  // 1.3) is 1.98 from the centre and still visible. The red fill would show at the origin if the
  // mask were drawn.
  VectorShape* m = Shape(VectorShape::Ellipse({2, 2}), {1, 0, 0, 1});
  m->mask = true;
  auto* s = engine.CreateObject("sprite")->AddComponent<SpriteRenderer>();
  s->sprite = "white_square.svg";
  s->size = {6, 6};
  s->color = {0, 1, 0, 1};
  s->maskInteraction = MaskInteraction::VisibleInsideMask;
  Frame();
  EXPECT_TRUE(Near(At(0, 0), {0, 255, 0}));
  EXPECT_TRUE(Near(At(1.3f, 1.3f), {0, 255, 0}));
  EXPECT_TRUE(Near(At(2.5f, 2.5f), {0, 0, 0}));
  s->maskInteraction = MaskInteraction::None;
  s->SetEnabled(false);
  Frame();
  EXPECT_TRUE(Near(At(0, 0), {0, 0, 0}));  // the mask itself is never drawn
}

TEST_F(VectorShapeTest, DegenerateShapesDrawNothing) {
  Shape({}, {1, 1, 1, 1});
  Shape({{0, 0}, {1, 1}}, {1, 1, 1, 1});
  Shape({{0, 0}, {1, 0}, {2, 0}}, {1, 1, 1, 1});
  Shape({{0, 0}, {NAN, 1}, {1, 1}}, {1, 1, 1, 1});
  Frame();
  for (uint32_t p : pixels) ASSERT_EQ(p & 0xffffffu, 0u);
}

}  // namespace
}  // namespace pr
