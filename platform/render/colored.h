#pragma once
// Implemented by every component that has a tint (sprites, images, texts, shapes), so that
// colour and opacity tweens can drive any of them.
#include "platform/base/math.h"

namespace pr {

class Colored {
 public:
  virtual ~Colored() = default;
  virtual Color GetColor() const = 0;
  virtual void SetColor(Color c) = 0;
};

}  // namespace pr
