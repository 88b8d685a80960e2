/*
 * Finds both ends of the row in one pass and moves the left piece beyond the right one once it is
 * out of view.
 */
#include "framework/leapfrog.h"

namespace pr {

SceneObject* Leapfrog(std::vector<SceneObject*>& pieces, float pieceWidth, float leftEdgeX) {
  SceneObject* leftmost = nullptr;
  SceneObject* rightmost = nullptr;
  for (SceneObject* piece : pieces) {
    if (!piece || piece->destroyed()) continue;
    const float x = piece->position().x;
    if (!leftmost || x < leftmost->position().x) leftmost = piece;
    if (!rightmost || x > rightmost->position().x) rightmost = piece;
  }
  // One piece alone cannot go ahead of itself.
  if (!leftmost || leftmost == rightmost) return nullptr;
  // With width 10 and edge -12, a piece at -22 moves, while one at -21 stays.
  if (leftmost->position().x + pieceWidth > leftEdgeX) return nullptr;
  Vec3 at = leftmost->position();
  at.x = rightmost->position().x + pieceWidth;
  leftmost->SetPosition(at);
  return leftmost;
}

}  // namespace pr
