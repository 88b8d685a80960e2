/*
 * The press records where the object stands and fires the plain form; the release fires the button
 * form after its checks, one of which compares against that position.
 */
#include "framework/click.h"

#include <cmath>

#include "platform/input/input.h"
#include "platform/data/register.h"
#include "platform/ui/events.h"

namespace pr {

bool Click::PointerOverOptionsButton() {
  EventSystem* events = EventSystem::Current();
  if (!events) return false;
  for (const UiRaycastHit& hit : events->RaycastAll(Input::mousePosition()))
    if (hit.object && hit.object->name() == "OptionsButton") return true;
  return false;
}

void Click::OnPointerDown(const PointerEventData&) {
  // Recorded before the test and for both forms, so a release is compared with its own press.
  _startPos = gameObject()->position();
  if (interactable && !asButton) methods.Invoke();
}

void Click::OnPointerUpAsButton(const PointerEventData&) {
  // Below, only x is compared: a sideways shift of 0.02 world units drops the tap, while a
  // vertical one goes unnoticed.
  if (PointerOverOptionsButton() || !asButton || !interactable) return;
  // A row of buttons that scrolled between press and release: a swipe, not a tap.
  if (!(std::fabs(gameObject()->position().x - _startPos.x) < 0.01f)) return;
  if (menuAllowsTaps && !menuAllowsTaps()) return;
  methods.Invoke();
}

PR_REGISTER_COMPONENT(Click) {
  t.Field("asButton", &Click::asButton);
  t.Field("interactable", &Click::interactable);
  t.Field("methods", &Click::methods);
  t.Op("SetInteractable", &Click::SetInteractable);
}

}  // namespace pr
