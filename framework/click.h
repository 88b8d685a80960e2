#pragma once
// A tap target on a world object with a 2D collider: a tap runs the scene actions in
// `methods`, either as the pointer goes down (`asButton` false) or as a button, when it lifts
// over the same object (`asButton` true). The button form ignores taps that were really
// scroll gestures (the object moved between press and release), taps over the interface
// element "OptionsButton", and taps while the menu is busy (see menuAllowsTaps).
#include <functional>

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/input/pointer_events.h"
#include "platform/data/scene_data.h"

namespace pr {

class Click : public Component, public PointerHandler {
 public:
  bool asButton = false;
  bool interactable = true;
  Action methods;
  // World position of the object at the last press.
  Vec3 _startPos;

  // The menu's say on button taps: while set (the menu controller sets it), the button form
  // fires only when it returns true, i.e. when the menu's canClickGame flag is up or no menu
  // is loaded. Unset, taps are allowed.
  static inline std::function<bool()> menuAllowsTaps;

  void SetInteractable(bool state) { interactable = state; }
  // True when any interface element under the current pointer position is named
  // "OptionsButton" (every interface hit there is tested, not only the front one).
  static bool PointerOverOptionsButton();

  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUpAsButton(const PointerEventData& data) override;
};

}  // namespace pr
