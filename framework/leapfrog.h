#pragma once
// Endless scrolling rows made of a few equally wide pieces: as their parent scrolls left, the
// piece that has gone out on the left is moved ahead of the rightmost one.
#include <vector>

#include "platform/core/object.h"

namespace pr {

// Keeps a row of equally wide pieces covering the view while their parent scrolls left: the
// piece whose right edge has passed `leftEdgeX` (world) moves ahead of the rightmost piece by
// `pieceWidth`. Returns the piece moved this call (at most one), or nullptr, so a game can
// refill it (an obstacle, food). A piece's x is its left edge (world). Destroyed (null) pieces
// are skipped.
SceneObject* Leapfrog(std::vector<SceneObject*>& pieces, float pieceWidth, float leftEdgeX);

}  // namespace pr
