#pragma once
// Which parts of the screen a frame has to draw again, from what it draws and what the frame
// before drew.
//
// Each draw of a frame is summed up as a Painted: a key standing for everything it depends on
// (its content, where it goes, its colour, blend and clip) and the pixels it may touch. Two
// frames are matched draw by draw in order; a draw found in both, in the same order among the
// others, paints the same pixels the same way. A pixel that no unmatched draw of either frame
// touches therefore comes out as it is already, so only the bounds of the unmatched draws
// need drawing again, with every draw of the new frame that reaches into them, clipped to them.
//
// A draw that comes out the same when clipped is `exact` (a texel-for-texel copy, a drawing on
// the CPU that honours the clip). A stretched or turned copy is not (the renderer's sampling
// of a clipped copy shifts), so a region reaching into one grows to take it in whole.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/raster.h"

namespace pr::damage {

struct Painted {
  uint64_t key = 0;
  raster::IntRect bounds;  // pixels it may touch (SDL pixels, y down), within the screen
  bool exact = true;
};

struct Region {
  bool full = false;                  // draw the whole frame
  std::vector<raster::IntRect> rects;  // else these, disjoint (empty: nothing changed)
  int64_t Area() const;
};

// At most this many separate rectangles; more are merged.
inline constexpr size_t kMaxRects = 8;
// More unmatched draws than this, or a region over this share of the screen: the whole frame.
inline constexpr size_t kMaxChanged = 96;
inline constexpr double kMaxShare = 0.5;

// What must be drawn again to turn a screen showing `before` into `now` on a `width` x
// `height` target.
Region Find(std::span<const Painted> before, std::span<const Painted> now, int width, int height);

bool Intersects(const raster::IntRect& a, const raster::IntRect& b);
raster::IntRect Intersection(const raster::IntRect& a, const raster::IntRect& b);
raster::IntRect Union(const raster::IntRect& a, const raster::IntRect& b);
bool Contains(const raster::IntRect& outer, const raster::IntRect& inner);

}  // namespace pr::damage
