// Finding what a frame must draw again from its draws and the frame before's.
#include "platform/render/damage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pr {
namespace {

using damage::Painted;
using raster::IntRect;

constexpr int kW = 200, kH = 100;

// The background and a few pieces on a 200x100 screen.
const Painted kBack{1, {0, 0, kW, kH}};
const Painted kA{2, {10, 10, 20, 20}};
const Painted kB{3, {20, 20, 20, 20}};  // overlaps kA
const Painted kC{4, {150, 60, 20, 20}};

bool Covers(const damage::Region& r, const IntRect& area) {
  if (r.full) return true;
  // Every pixel of `area` lies in some rectangle (they are few and small here).
  for (int y = area.y; y < area.y + area.h; ++y)
    for (int x = area.x; x < area.x + area.w; ++x) {
      bool in = false;
      for (const IntRect& q : r.rects) in = in || damage::Contains(q, {x, y, 1, 1});
      if (!in) return false;
    }
  return true;
}

bool Disjoint(const damage::Region& r) {
  for (size_t i = 0; i < r.rects.size(); ++i)
    for (size_t j = i + 1; j < r.rects.size(); ++j)
      if (damage::Intersects(r.rects[i], r.rects[j])) return false;
  return true;
}

TEST(DamageTest, OnlyWhatChangedIsDrawnAgain) {
  const Painted aMoved{12, {60, 10, 20, 20}};
  const Painted aRecoloured{22, kA.bounds};
  const Painted inner{30, {100, 40, 10, 10}};
  struct Case {
    std::string what;
    std::vector<Painted> before, now;
    std::vector<IntRect> covered;  // must be drawn again
    int64_t maxArea;
  };
  const Case cases[] = {
      {"nothing changed", {kBack, kA, kC}, {kBack, kA, kC}, {}, 0},
      {"moved: where it was and where it is", {kBack, kA, kC}, {kBack, aMoved, kC},
       {kA.bounds, aMoved.bounds}, 800},
      {"changed in place", {kBack, kA, kC}, {kBack, aRecoloured, kC}, {kA.bounds}, 400},
      {"appeared between others", {kBack, kA, kC}, {kBack, kA, inner, kC}, {inner.bounds}, 100},
      {"went", {kBack, kA, inner, kC}, {kBack, kA, kC}, {inner.bounds}, 100},
      {"two that overlap change places", {kBack, kA, kB, kC}, {kBack, kB, kA, kC},
       {{20, 20, 10, 10}}, 700},
      {"everything after one that appeared at the start stays", {kBack, kA, kB, kC},
       {kBack, inner, kA, kB, kC}, {inner.bounds}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const damage::Region r = damage::Find(c.before, c.now, kW, kH);
    EXPECT_FALSE(r.full);
    for (const IntRect& need : c.covered) EXPECT_TRUE(Covers(r, need));
    EXPECT_LE(r.Area(), c.maxArea);
    EXPECT_TRUE(Disjoint(r));
  }
}

TEST(DamageTest, ADrawThatCannotBeClippedIsDrawnWholeOrNotAtAll) {
  // A turned picture under a piece that moves: reaching into it takes in all of it.
  const Painted turned{5, {40, 5, 60, 60}, false};
  const Painted piece{6, {90, 50, 10, 10}};
  const Painted pieceMoved{7, {92, 50, 10, 10}};
  const damage::Region r =
      damage::Find(std::vector<Painted>{kBack, turned, piece, kC},
                   std::vector<Painted>{kBack, turned, pieceMoved, kC}, kW, kH);
  ASSERT_FALSE(r.full);
  EXPECT_TRUE(Covers(r, turned.bounds));
  EXPECT_TRUE(Disjoint(r));
  // Far from it, it is left alone.
  const damage::Region far = damage::Find(std::vector<Painted>{kBack, turned, kC},
                                          std::vector<Painted>{kBack, turned, {8, kC.bounds}},
                                          kW, kH);
  EXPECT_EQ(far.Area(), 400);
}

TEST(DamageTest, LargeOrScatteredChangesDrawTheWholeFrame) {
  // Over half the screen.
  const damage::Region big = damage::Find(std::vector<Painted>{kBack, {9, {0, 0, 150, 80}}},
                                          std::vector<Painted>{kBack, {10, {0, 0, 150, 80}}},
                                          kW, kH);
  EXPECT_TRUE(big.full);
  // Very many draws changed (a burst of particles).
  std::vector<Painted> before{kBack}, now{kBack};
  for (uint64_t i = 0; i < damage::kMaxChanged + 10; ++i) {
    before.push_back({100 + i, {static_cast<int>(i % 190), 0, 2, 2}});
    now.push_back({1000 + i, {static_cast<int>(i % 190), 1, 2, 2}});
  }
  EXPECT_TRUE(damage::Find(before, now, kW, kH).full);
  // Many small separate changes come in a few rectangles, still disjoint.
  std::vector<Painted> b2{kBack}, n2{kBack};
  for (uint64_t i = 0; i < 20; ++i) {
    const IntRect at{static_cast<int>(i * 10), static_cast<int>((i * 37) % 90), 3, 3};
    b2.push_back({200 + i, at});
    n2.push_back({300 + i, at});
  }
  const damage::Region few = damage::Find(b2, n2, kW, kH);
  ASSERT_FALSE(few.full);
  EXPECT_LE(few.rects.size(), damage::kMaxRects);
  EXPECT_TRUE(Disjoint(few));
  for (size_t i = 1; i < n2.size(); ++i) EXPECT_TRUE(Covers(few, n2[i].bounds));
}

TEST(DamageTest, OffScreenPartsAreLeftOut) {
  const damage::Region r =
      damage::Find(std::vector<Painted>{kBack, {11, {-50, -50, 60, 60}}},
                   std::vector<Painted>{kBack, {12, {190, 90, 40, 40}}}, kW, kH);
  ASSERT_FALSE(r.full);
  EXPECT_EQ(r.Area(), 10 * 10 + 10 * 10);
}

}  // namespace
}  // namespace pr
