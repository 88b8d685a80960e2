/*
 * Dims the whole window and shows a rocking phone picture while the window is too narrow, with the
 * engine's time scale held at zero. Step is the driver: it compares the size on each call, pauses
 * or resumes only when the answer changes, and otherwise just keeps the picture sized and turning.
 * Build makes the objects at the first pause; later pauses switch the same root on and off.
 */
#include "shell/turn_hint.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {
constexpr int kAboveEverything = 30000;  // canvas sorting order
constexpr Color kDim{0x2B / 255.0f, 0x24 / 255.0f, 0x40 / 255.0f, 0.92f};  // Ink

// The phone's quarter turn: still upright, turning, held sideways, turning back (seconds).
float TurnDegrees(double t) {
  // p is the place within a three-second cycle. For t = 7, p is 1.0, halfway through the 0.8 s
  // turn; ease(0.5) is 0.5, so the result is -45.
  const double cycle = 3.0, p = std::fmod(t, cycle);
  // The slope is zero at both ends, so turning joins the still phases without a jerk.
  auto ease = [](double x) { return x * x * (3 - 2 * x); };
  if (p < 0.6) return 0;
  if (p < 1.4) return static_cast<float>(-90 * ease((p - 0.6) / 0.8));
  if (p < 2.4) return -90;
  return static_cast<float>(-90 * (1 - ease((p - 2.4) / 0.6)));
}
}  // namespace

void TurnHint::Build() {
  SceneObject* root = CreateUiObject(engine_, "TurnHint");
  // The root has to outlive scene changes, because one may happen while the hint is up.
  engine_.DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = kAboveEverything;
  // The dim layer takes every press, so nothing behind it (interface or world) gets one.
  SceneObject* dim = CreateUiObject(engine_, "Dim", root);
  RectTransform* dr = dim->GetComponent<RectTransform>();
  dr->anchorMin = {0, 0};
  dr->anchorMax = {1, 1};
  dr->sizeDelta = {0, 0};
  auto* dimImage = dim->AddComponent<Image>();
  dimImage->color = kDim;
  SceneObject* phone = CreateUiObject(engine_, "Phone", root);
  auto* picture = phone->AddComponent<Image>();
  picture->sprite = "ui/turn_phone.svg";
  picture->preserveAspect = true;
  // Presses on the picture are left to the dim layer.
  picture->raycastTarget = false;
  root_ = ObjectRef(root);
  phone_ = ObjectRef(phone);
}

void TurnHint::Step(int width, int height, double realTime) {
  // The half pixel allows for rounded window sizes: at height 769 the limit is 1025.33 - 0.5 =
  // 1024.83, so width 1025 still passes. A zero or negative size never counts as narrow.
  const bool narrow = width > 0 && height > 0 &&
                      static_cast<float>(width) < kNarrowest * static_cast<float>(height) - 0.5f;
  if (narrow != showing_) {
    showing_ = narrow;
    if (narrow) {
      if (!root_) Build();
      // Saved before the zero is written, or the resume would bring back a stopped clock.
      savedTimeScale_ = engine_.time().timeScale;
      engine_.time().timeScale = 0;
      Log("[screen] too narrow for the games (" + std::to_string(width) + " x " +
          std::to_string(height) + "): paused until it is turned");
    } else {
      engine_.time().timeScale = savedTimeScale_;
      Log("[screen] wide enough again: the game goes on");
    }
    if (root_) root_->SetActive(narrow);
  }
  if (!showing_ || !phone_) return;
  // Something that sets the time scale meanwhile (a scene change ending) sets what comes back.
  if (engine_.time().timeScale != 0) {
    savedTimeScale_ = engine_.time().timeScale;
    engine_.time().timeScale = 0;
  }
  // Worked out anew on each call, so the picture follows a resize during the pause.
  const float side = 0.5f * static_cast<float>(std::min(width, height));
  if (RectTransform* r = phone_->GetComponent<RectTransform>()) r->sizeDelta = {side, side};
  // Real time drives the rocking, since the time scale is zero here.
  phone_->SetLocalRotation(TurnDegrees(realTime));
}

}  // namespace pr
