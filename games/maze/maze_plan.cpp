/*
 * Searches breadth first over whole slides; each queued node carries the index of the slide its
 * run began with, so the answer is at hand when a target is reached, without tracing the path
 * back.
 */
#include "games/maze/maze_plan.h"

#include <queue>

#include "games/maze/player_maze.h"
#include "platform/physics/tile_grid.h"

namespace pr::maze_plan {

namespace {
CellKey KeyAt(const TileGrid& grid, Vec3 p) {
  const Cell c = grid.WorldToCell({p.x, p.y});
  return {c.x, c.y};
}
}  // namespace

int FirstSlideTo(const TileGrid& grid, Vec3 from, const std::set<CellKey>& targets) {
  struct Node {
    Vec3 at;
    int first;
  };
  std::queue<Node> todo;
  std::set<CellKey> seen{KeyAt(grid, from)};
  todo.push({from, -1});
  while (!todo.empty()) {
    const Node node = todo.front();
    todo.pop();
    for (int d = 0; d < 4; ++d) {
      int cells = 0;
      const Vec3 end = PlayerMaze::SlideEnd(grid, node.at, kDirections[d], &cells);
      if (cells == 0) continue;
      const int first = node.first < 0 ? d : node.first;
      const Vec3 step{kDirections[d].x * grid.cellSize, kDirections[d].y * grid.cellSize, 0};
      // Cells passed on the way count too: a target in cell 2 of a 5-cell slide is a hit.
      for (int i = 1; i <= cells; ++i)
        if (targets.count(KeyAt(grid, node.at + step * static_cast<float>(i)))) return first;
      // Queuing each end cell once keeps circular corridors from running forever.
      if (seen.insert(KeyAt(grid, end)).second) todo.push({end, first});
    }
  }
  return -1;
}

}  // namespace pr::maze_plan
