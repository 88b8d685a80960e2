/*
 * Draws tiny images into canvases held in memory and compares the resulting pixels, covering
 * stretching, mirroring, blending, tinting and clipping. An Image supplies the source through its
 * view, Blit fills in a request that a test may then adjust, and a Canvas lends its pixels as the
 * target and is read back with at. Results are compared exactly where a colour should pass through
 * unchanged or two drawings should agree, and within one level where half alpha is rounded.
 */
#include "platform/render/cpu_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace pr::raster {
namespace {

constexpr uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu, kGreen = 0xff00ff00u,
                   kGrey = 0xff808080u, kWhite = 0xffffffffu;

// Alpha is at shift 24, red at 16, green at 8 and blue at 0.
int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xffu); }

// A target filled with one colour.
struct Canvas {
  int w, h;
  std::vector<uint32_t> px;
  // The cast comes before the multiplication, so the product is computed as size_t and not as int.
  Canvas(int width, int height, uint32_t fill) : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}
  // Borrows the pixels, so the canvas must outlive the target. Rows are packed without padding,
  // row y starting at y * w, which is why w is passed twice.
  PixelTarget target() { return {px.data(), w, w, h}; }
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

struct Image {
  int w, h;
  std::vector<uint32_t> px;
  ImageView view() const { return {px.data(), w, h, w}; }
  IntRect all() const { return {0, 0, w, h}; }
};

// Starts with the whole image marked visible, so nothing is culled unless a test narrows it. Flips
// and tint are left at their defaults.
StretchBlit Blit(const Image& img, IntRect dest, IntRect clip) {
  StretchBlit b;
  b.source = img.all();
  b.visible = img.all();
  b.dest = dest;
  b.clip = clip;
  return b;
}

struct StretchCase {
  const char* name;
  IntRect dest;
  bool flipX, flipY;
};

class StretchOfOneColour : public ::testing::TestWithParam<StretchCase> {};

// Every covered pixel takes the colour exactly (no fade at the held edges, whatever the
// scale), nothing outside the destination or the target changes.
TEST_P(StretchOfOneColour, CoversExactlyItsDestination) {
  const StretchCase& c = GetParam();
  Image img{7, 5, std::vector<uint32_t>(35, kRed)};
  Canvas canvas(40, 30, kGrey);
  CpuScratch scratch;
  StretchBlit b = Blit(img, c.dest, {0, 0, 40, 30});
  b.flipX = c.flipX;
  b.flipY = c.flipY;
  DrawStretched(img.view(), b, canvas.target(), scratch);
  for (int y = 0; y < canvas.h; ++y)
    for (int x = 0; x < canvas.w; ++x) {
      // Tested for canvas pixels only, so a destination hanging over the edge is cut off by the
      // loop itself: "off the target" spans x from -13 to 27, and columns 0 to 27 are expected red
      // in every row.
      const bool inside = x >= c.dest.x && x < c.dest.x + c.dest.w && y >= c.dest.y &&
                          y < c.dest.y + c.dest.h;
      ASSERT_EQ(canvas.at(x, y), inside ? kRed : kGrey) << c.name << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StretchOfOneColour,
    ::testing::Values(StretchCase{"magnified", {3, 2, 23, 17}, false, false},
                      StretchCase{"shrunk", {5, 5, 4, 3}, false, false},
                      StretchCase{"one pixel", {9, 9, 1, 1}, false, false},
                      StretchCase{"mirrored", {1, 1, 30, 11}, true, true},
                      StretchCase{"off the target", {-13, -4, 41, 50}, false, false},
                      StretchCase{"wholly off", {50, 2, 10, 10}, false, false}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "one pixel"
      // becomes "one_pixel".
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST(DrawStretched, EdgesAreHeldAndMirroringSwapsThem) {
  Image img{2, 1, {kRed, kBlue}};
  for (bool flip : {false, true}) {
    Canvas canvas(8, 1, kGreen);
    CpuScratch scratch;
    StretchBlit b = Blit(img, {0, 0, 8, 1}, {0, 0, 8, 1});
    b.flipX = flip;
    DrawStretched(img.view(), b, canvas.target(), scratch);
    EXPECT_EQ(canvas.at(0, 0), flip ? kBlue : kRed);
    EXPECT_EQ(canvas.at(7, 0), flip ? kRed : kBlue);
    // Above the largest channel value, so the first pixel passes.
    int lastRed = 256;
    for (int x = 0; x < 8; ++x) {
      // Walks from the red end in both directions of flip, so one falling-off check serves both.
      const uint32_t p = canvas.at(flip ? 7 - x : x, 0);
      EXPECT_EQ(Channel(p, 8), 0) << "the green under it shows at " << x;
      EXPECT_LE(Channel(p, 16), lastRed) << "red falls off towards blue";
      lastRed = Channel(p, 16);
    }
  }
}

TEST(DrawStretched, TransparentTexelsDoNotDarkenTheRim) {
  // White beside transparent black, magnified over grey: the rim mixes white into grey.
  // (Straight-alpha mixing would pull it towards black.)
  Image img{2, 1, {kWhite, 0x00000000u}};
  Canvas canvas(8, 1, kGrey);
  CpuScratch scratch;
  DrawStretched(img.view(), Blit(img, {0, 0, 8, 1}, {0, 0, 8, 1}), canvas.target(), scratch);
  // A blend of white and grey cannot go below grey. With a quarter of the white texel,
  // premultiplied mixing gives about 0.25 * 255 + 0.75 * 128 = 160, while straight mixing would
  // first darken the colour to 64 and give 112.
  for (int x = 0; x < 8; ++x)
    for (int shift : {0, 8, 16}) EXPECT_GE(Channel(canvas.at(x, 0), shift), 0x80) << x;
  EXPECT_EQ(canvas.at(0, 0), kWhite);
  EXPECT_EQ(canvas.at(7, 0), kGrey);
}

TEST(DrawStretched, HalfAlphaBlendsAndTintMultiplies) {
  Image img{1, 1, {0x80ff0000u}};
  Canvas canvas(4, 4, kBlue);
  CpuScratch scratch;
  DrawStretched(img.view(), Blit(img, {0, 0, 2, 2}, {0, 0, 4, 4}), canvas.target(), scratch);
  const uint32_t p = canvas.at(1, 1);
  // Alpha 0x80 is 128 / 255, about 0.502: red becomes 255 * 0.502 = 128 and the blue below keeps
  // 127.
  EXPECT_NEAR(Channel(p, 16), 128, 1);
  EXPECT_NEAR(Channel(p, 0), 127, 1);
  EXPECT_EQ(Channel(p, 24), 255);
  // Inside the clip but outside the 2 by 2 destination, so the clip does not widen what is drawn.
  EXPECT_EQ(canvas.at(2, 2), kBlue);
  // Tinted half transparent: white through a green half-alpha tint over blue.
  Image white{1, 1, {kWhite}};
  StretchBlit b = Blit(white, {0, 0, 4, 4}, {0, 0, 4, 4});
  b.tint = 0x8000ff00u;
  DrawStretched(white.view(), b, canvas.target(), scratch);
  EXPECT_NEAR(Channel(canvas.at(3, 3), 8), 128, 1);
  EXPECT_NEAR(Channel(canvas.at(3, 3), 0), 127, 1);
  // The tint has no red, so the red of the white texel is multiplied away.
  EXPECT_EQ(Channel(canvas.at(3, 3), 16), 0);
}

// Pixels are the same however the destination is split by clips and whatever the visible
// part says about the empty rest: the SIMD pairs and the single pixels at the ends, and the
// culling of empty rows and columns, agree.
TEST(DrawStretched, ClipsAndCullingDoNotChangePixels) {
  Image img{9, 6, std::vector<uint32_t>(54, 0)};
  // Fills the inner 5 by 4 texels and leaves an empty rim to cull. Colour and alpha change from
  // texel to texel, so a sample taken from a wrong place shows. Alpha runs from 70 at (2, 1) to
  // 220 at (6, 4) and stays within its byte.
  for (int y = 1; y < 5; ++y)
    for (int x = 2; x < 7; ++x)
      img.px[static_cast<size_t>(y) * 9 + x] =
          (static_cast<uint32_t>(30 * x + 10 * y) << 24) | (static_cast<uint32_t>(30 * x) << 16) |
          (static_cast<uint32_t>(40 * y) << 8) | static_cast<uint32_t>(255 - 25 * x);
  const IntRect dest{1, 2, 29, 17};
  Canvas whole(32, 22, kGrey);
  CpuScratch scratch;
  StretchBlit b = Blit(img, dest, {0, 0, 32, 22});
  DrawStretched(img.view(), b, whole.target(), scratch);
  // The step of 3 makes the split alternate between odd and even columns, so pairs of pixels start
  // at both.
  for (int split = 1; split < 31; split += 3) {
    Canvas parts(32, 22, kGrey);
    StretchBlit left = b, right = b;
    // The three clips cover the 32 by 22 canvas without overlapping: two side by side in the top
    // 13 rows, one across the last 9. An overlap would blend the half-transparent pixels twice and
    // break the comparison.
    left.clip = {0, 0, split, 13};
    right.clip = {split, 0, 32 - split, 13};
    StretchBlit bottom = b;
    bottom.clip = {0, 13, 32, 9};
    bottom.visible = {2, 1, 5, 4};  // the exact visible part
    for (const StretchBlit& part : {left, right, bottom})
      DrawStretched(img.view(), part, parts.target(), scratch);
    ASSERT_EQ(parts.px, whole.px) << "split at " << split;
  }
  // Nothing visible draws nothing.
  Canvas none(32, 22, kGrey);
  b.visible = {};
  DrawStretched(img.view(), b, none.target(), scratch);
  EXPECT_EQ(none.px, std::vector<uint32_t>(none.px.size(), kGrey));
}

TEST(DrawImage, BlendsTexelForTexelWithinTheClip) {
  Image img{3, 2, {kRed, 0x80ff0000u, 0x00ff0000u, kWhite, kWhite, kWhite}};
  Canvas canvas(6, 5, kBlue);
  CpuScratch scratch;
  // The image starts at (2, 1) and the clip ends before x = 4, so columns 2 and 3 are drawn and
  // the third texel of each row is cut off.
  DrawImage(img.view(), 2, 1, {0, 0, 4, 5}, 0xffffffffu, canvas.target(), scratch);
  EXPECT_EQ(canvas.at(2, 1), kRed);
  EXPECT_NEAR(Channel(canvas.at(3, 1), 16), 128, 1);
  EXPECT_NEAR(Channel(canvas.at(3, 1), 0), 127, 1);
  EXPECT_EQ(canvas.at(4, 1), kBlue);  // clipped (and transparent)
  EXPECT_EQ(canvas.at(3, 2), kWhite);
  EXPECT_EQ(canvas.at(4, 2), kBlue);  // clipped
  EXPECT_EQ(canvas.at(1, 1), kBlue);
  EXPECT_EQ(canvas.at(2, 3), kBlue);
  // Off the target's corner: only the part on it is drawn.
  DrawImage(img.view(), -2, -1, {0, 0, 6, 5}, 0xff00ff00u, canvas.target(), scratch);
  // Shifted by (-2, -1), texel (2, 1) is the one that lands on the target. It is white, so the
  // opaque green tint turns it into pure green.
  EXPECT_EQ(canvas.at(0, 0), kGreen);
}

}  // namespace
}  // namespace pr::raster
