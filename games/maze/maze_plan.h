#pragma once
// Planning slides through a maze, for the bot and the tests: a breadth-first search over the
// cells where the token's slides end, by the token's own sliding rule.
#include <set>
#include <utility>

#include "platform/base/math.h"

namespace pr {

class TileGrid;

namespace maze_plan {

// The four slide directions: up, down, left, right.
inline constexpr Vec2 kDirections[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};

using CellKey = std::pair<int, int>;

// The index into kDirections of the first slide of the shortest run of slides from `from`
// that passes over one of `targets`; -1 when no run does.
int FirstSlideTo(const TileGrid& grid, Vec3 from, const std::set<CellKey>& targets);

}  // namespace maze_plan
}  // namespace pr
