#include "framework/status_bar.h"

#include "platform/timing/tween.h"

namespace pr {

void ShowLives(SceneObject& row, int lives) {
  for (size_t i = 0; i < row.childCount(); ++i) {
    row.GetChild(i)->SetActive(static_cast<int>(i) < lives);
  }
}

void PopInLives(SceneObject& row, float delay, float step) {
  for (size_t i = 0; i < row.childCount(); ++i) {
    SceneObject* heart = row.GetChild(i);
    // A pop still running ends first, so its end scale is the heart's own scale.
    Tweens::Kill(heart, true);
    const Vec3 own = heart->localScale();
    heart->SetLocalScale({0, 0, own.z});
    Tweens::Scale(heart, own, 0.7f)
        .SetDelay(delay + step * static_cast<float>(i))
        .SetEase(Ease::OutBack);
  }
}

}  // namespace pr
