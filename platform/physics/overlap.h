#pragma once
// Shape against shape: what a moving trigger touches. The caller names the colliders that
// count (the loot of a maze, say), so a trigger never reacts to a button or a wall that
// happens to carry a collider too.
#include <vector>

#include "platform/physics/collider.h"

namespace pr {

// Whether the two colliders' shapes overlap where their objects' world transforms place them
// (touching counts). Circles and boxes are exact; a polygon counts as its convex hull. A
// collider squashed to nothing touches nothing.
bool CollidersOverlap(const Collider2D& a, const Collider2D& b);

// The candidates `mover` overlaps, in the candidates' order: only enabled colliders on objects
// active in the hierarchy, never the mover itself, each at most once.
std::vector<Collider2D*> OverlapAmong(const Collider2D& mover,
                                      const std::vector<Collider2D*>& candidates);

}  // namespace pr
