#pragma once
// Copies of live scene objects: the object, its subtree and every registered component with
// its scene-data fields, as a scene file would have set them. References that point inside
// the copied subtree point into the copy; references to anything else are kept. Runtime
// state that is not a registered field starts fresh, as on a newly loaded object.
#include "platform/core/object.h"

namespace pr {

// A copy of `original` under `parent` (nullptr: a root of the original's scene), with the
// original's local transform. Built inside a construction scope, so every creation-time step
// sees the whole copy. Components whose type is not registered are left out (logged once per
// type). nullptr when `original` is destroyed.
SceneObject* Clone(const SceneObject& original, SceneObject* parent = nullptr);

}  // namespace pr
