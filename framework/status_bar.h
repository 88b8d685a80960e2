#pragma once
// The status row of a moving game: one heart icon per life.
#include "platform/core/object.h"

namespace pr {

// The row of hearts: child i of `row` is shown exactly when i < lives (so none at zero lives).
void ShowLives(SceneObject& row, int lives);
// The hearts pop in one after another (scale from 0 to each heart's own scale over 0.7 s, back
// ease-out, starting after delay + step * i s). A second call restarts the pop from 0.
void PopInLives(SceneObject& row, float delay, float step);

}  // namespace pr
