#pragma once
// An orthographic camera: it shows `orthographicSize` world units above and below its
// object's position, and as wide as the screen's aspect allows.
#include "platform/math.h"
#include "platform/object.h"

namespace pr {

class Camera : public Component {
 public:
  float orthographicSize = 5;
  Color backgroundColor{0.55f, 0.8f, 0.95f, 1};

  // The main camera: the first enabled camera on an active object of the active scene,
  // else of any loaded scene; nullptr when there is none.
  static Camera* Main();
};

}  // namespace pr
