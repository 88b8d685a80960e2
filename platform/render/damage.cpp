/*
 * Compares the draw lists of two frames and returns the rectangles to draw again, or asks for the
 * whole frame. Both lists are walked in step, the on-screen bounds of unmatched draws are
 * gathered, and these are merged into a few disjoint rectangles. The rectangles then grow around
 * draws that cannot be clipped, merging again whenever one grew. Too many changes, or too large an
 * area in the end, turn the result into a full redraw.
 */
#include "platform/render/damage.h"

#include <algorithm>
#include <limits>

namespace pr::damage {

namespace {

bool Empty(const raster::IntRect& r) { return r.w <= 0 || r.h <= 0; }

// Multiplied in 64 bits, so large sides do not overflow an int.
int64_t AreaOf(const raster::IntRect& r) {
  return Empty(r) ? 0 : int64_t{r.w} * int64_t{r.h};
}

// How far ahead the matching looks for a draw that moved in the order (one that appeared or
// went in between).
constexpr size_t kLookAhead = 48;

// Offset (1..kLookAhead) of the first draw at or after `from` with `key`, or 0.
size_t Find(std::span<const Painted> list, size_t from, uint64_t key) {
  // Callers pass the index after their current draw, so the result is also the number of draws to
  // skip to reach the match, and 0 is free to mean none.
  const size_t end = std::min(list.size(), from + kLookAhead);
  for (size_t k = from; k < end; ++k)
    if (list[k].key == key) return k - from + 1;
  return 0;
}

// Merges overlapping rectangles until none overlap, then the pairs that grow least until
// there are at most kMaxRects.
void Normalise(std::vector<raster::IntRect>& rects) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t a = 0; a < rects.size() && !merged; ++a)
      for (size_t b = a + 1; b < rects.size(); ++b)
        if (Intersects(rects[a], rects[b])) {
          // The union may reach rectangles already compared, so the scan starts over after each
          // merge.
          rects[a] = Union(rects[a], rects[b]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(b));
          merged = true;
          break;
        }
  }
  while (rects.size() > kMaxRects) {
    size_t bestA = 0, bestB = 1;
    int64_t bestGrowth = std::numeric_limits<int64_t>::max();
    for (size_t a = 0; a < rects.size(); ++a)
      for (size_t b = a + 1; b < rects.size(); ++b) {
        // The pixels a merge adds that neither rectangle had: 10 x 10 squares at x = 0 and x = 20
        // in one row unite to 30 x 10, a growth of 100.
        const int64_t growth =
            AreaOf(Union(rects[a], rects[b])) - AreaOf(rects[a]) - AreaOf(rects[b]);
        if (growth < bestGrowth) {
          bestGrowth = growth;
          bestA = a;
          bestB = b;
        }
      }
    rects[bestA] = Union(rects[bestA], rects[bestB]);
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
    // The merged one may now overlap others.
    Normalise(rects);
  }
}

}  // namespace

bool Intersects(const raster::IntRect& a, const raster::IntRect& b) {
  // The comparisons are strict, so rectangles that only share an edge do not intersect and stay
  // separate.
  return !Empty(a) && !Empty(b) && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
         b.y < a.y + a.h;
}

raster::IntRect Intersection(const raster::IntRect& a, const raster::IntRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

raster::IntRect Union(const raster::IntRect& a, const raster::IntRect& b) {
  // An empty rectangle is ignored; otherwise its position alone would stretch the result.
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Contains(const raster::IntRect& outer, const raster::IntRect& inner) {
  return Empty(inner) || (inner.x >= outer.x && inner.y >= outer.y &&
                          inner.x + inner.w <= outer.x + outer.w &&
                          inner.y + inner.h <= outer.y + outer.h);
}

int64_t Region::Area() const {
  int64_t a = 0;
  // The sum counts each pixel once only while the rectangles are disjoint, which Normalise
  // ensures.
  for (const raster::IntRect& r : rects) a += AreaOf(r);
  return a;
}

Region Find(std::span<const Painted> before, std::span<const Painted> now, int width,
            int height) {
  Region region;
  const raster::IntRect screen{0, 0, width, height};
  size_t changed = 0;
  auto mark = [&](const Painted& p) {
    // Counted even when the draw lies off screen and adds no rectangle.
    ++changed;
    const raster::IntRect r = Intersection(p.bounds, screen);
    if (!Empty(r)) region.rects.push_back(r);
  };
  // Draws are matched in order; a run that appeared or went is skipped over on its side.
  size_t i = 0, j = 0;
  while (i < before.size() && j < now.size() && changed <= kMaxChanged) {
    if (before[i].key == now[j].key) {
      ++i;
      ++j;
      continue;
    }
    const size_t inNow = Find(now, j + 1, before[i].key);
    const size_t inBefore = Find(before, i + 1, now[j].key);
    // The shorter skip wins, and a tie goes to the new frame. With A B C before and A X B C now, B
    // is found one draw ahead, so only X is marked and the walk resumes at B.
    if (inNow && (!inBefore || inNow <= inBefore)) {
      for (size_t k = 0; k < inNow; ++k) mark(now[j + k]);
      j += inNow;
    } else if (inBefore) {
      for (size_t k = 0; k < inBefore; ++k) mark(before[i + k]);
      i += inBefore;
    } else {
      // Neither draw turns up nearby, so one replaced the other: the old pixels must be cleared
      // and the new ones painted.
      mark(before[i++]);
      mark(now[j++]);
    }
  }
  for (; i < before.size() && changed <= kMaxChanged; ++i) mark(before[i]);
  for (; j < now.size() && changed <= kMaxChanged; ++j) mark(now[j]);
  // The walk may have stopped early, so the rectangles gathered may be incomplete and are dropped.
  if (changed > kMaxChanged) {
    region.full = true;
    region.rects.clear();
    return region;
  }
  Normalise(region.rects);
  // A draw that cannot be clipped is drawn whole or not at all.
  for (bool grown = !region.rects.empty(); grown;) {
    grown = false;
    for (const Painted& p : now) {
      if (p.exact) continue;
      const raster::IntRect b = Intersection(p.bounds, screen);
      for (raster::IntRect& r : region.rects)
        if (Intersects(r, b) && !Contains(r, b)) {
          // The larger rectangle may now cut into another such draw, even one already passed, so
          // passes repeat until none grows.
          r = Union(r, b);
          grown = true;
        }
    }
    if (grown) Normalise(region.rects);
  }
  // On an 800 x 600 target, more than 240000 pixels means a full redraw; exactly half does not.
  if (static_cast<double>(region.Area()) > kMaxShare * static_cast<double>(AreaOf(screen))) {
    region.full = true;
    region.rects.clear();
  }
  return region;
}

}  // namespace pr::damage
