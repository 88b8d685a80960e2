#pragma once
// A full-screen backdrop sprite that always fills the camera's view: it sits at the view's
// centre and is as tall as the view. On screens narrower than the art it keeps the art's
// aspect (the sides are cut off, the art keeps its middle meaningful); on wider screens it
// stretches across (backdrops are drawn so that a stretch to 21:9 still looks right).
#include "platform/core/object.h"

namespace pr {

class BackgroundFit : public Component {
 public:
  void LateUpdate() override;
  // Fits the sprite on this object to the main camera's view now.
  void Fit();
};

}  // namespace pr
