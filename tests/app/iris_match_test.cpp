// The iris drawn straight into the software target's pixels looks as the same iris drawn as
// triangles through SDL (the way every other target draws it): through a change of scene the
// two pictures differ only along the shapes' edges, and there almost everywhere by at most a
// pixel. (SDL truncates each triangle's corners to whole pixels and texels, so its edges
// step by up to a texel from one triangle to the next; no single mapping follows that.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/iris.h"
#include "app/loader.h"
#include "platform/render/render.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

struct Picture {
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  int Channel(int x, int y, int shift) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return static_cast<int>((argb[static_cast<size_t>(y) * width + x] >> shift) & 255);
  }
};

// How far a channel of `a` at (x, y) lies outside the range of that channel in `b` around
// (x, y) (the pixel and its eight neighbours): zero where `b` has the value within a pixel.
int OutsideNeighbourhood(const Picture& a, const Picture& b, int x, int y) {
  int worst = 0;
  for (int shift : {0, 8, 16}) {
    int lo = 255, hi = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int v = b.Channel(x + dx, y + dy, shift);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    const int v = a.Channel(x, y, shift);
    worst = std::max({worst, lo - v, v - hi});
  }
  return worst;
}

class IrisMatchTest : public test::GameFixture {
 protected:
  void TearDown() override { SetIrisOnCpu(true); }
  Picture Draw(bool onCpu) {
    SetIrisOnCpu(onCpu);
    Picture p;
    app().render().DrawFrame();
    EXPECT_TRUE(app().render().ReadPixels(p.argb, p.width, p.height));
    return p;
  }
};

TEST_F(IrisMatchTest, TheIrisOnTheCpuLooksAsTheTriangleIris) {
  ASSERT_TRUE(Start({.scene = "menu", .width = 480, .height = 270}));
  Run(0.5);
  Tap("Game_halves");
  Loader* loader = Loader::Instance();
  ASSERT_NE(loader, nullptr);
  ASSERT_TRUE(loader->loading);
  int compared = 0;
  double beyondSum = 0;
  for (int frame = 0; frame < 5 * 60 && loader->loading; ++frame) {
    Frames(1);
    if (frame % 12 != 6) continue;
    const Picture triangles = Draw(false);
    const Picture cpu = Draw(true);
    ASSERT_EQ(triangles.argb.size(), cpu.argb.size());
    int off = 0, beyondAPixel = 0;
    for (int y = 0; y < cpu.height; ++y)
      for (int x = 0; x < cpu.width; ++x) {
        const uint32_t a = triangles.argb[static_cast<size_t>(y) * cpu.width + x];
        const uint32_t b = cpu.argb[static_cast<size_t>(y) * cpu.width + x];
        int d = 0;
        for (int shift : {0, 8, 16})
          d = std::max(d, std::abs(static_cast<int>((a >> shift) & 255) -
                                   static_cast<int>((b >> shift) & 255)));
        if (d <= 8) continue;
        ++off;
        if (std::max(OutsideNeighbourhood(triangles, cpu, x, y),
                     OutsideNeighbourhood(cpu, triangles, x, y)) > 8)
          ++beyondAPixel;
      }
    const double pixels = static_cast<double>(cpu.width) * cpu.height;
    SCOPED_TRACE("frame " + std::to_string(frame));
    // Drawn half a pixel off (texels taken at the pixels' corners), 8.4 % and 0.39 %.
    EXPECT_LT(off / pixels, 0.075);
    EXPECT_LT(beyondAPixel / pixels, 0.003);
    beyondSum += beyondAPixel / pixels;
    ++compared;
  }
  EXPECT_GT(compared, 8);
  // Half a pixel off: 0.22 % on the whole.
  EXPECT_LT(beyondSum / compared, 0.0015);
}

}  // namespace
}  // namespace pr
