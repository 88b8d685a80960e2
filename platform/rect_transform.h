#pragma once
// The placement of an interface element on its canvas: anchors (fractions of the parent
// rectangle), pivot (fraction of its own), anchored position and size in canvas units.
#include "platform/math.h"
#include "platform/object.h"

namespace pr {

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};
};

}  // namespace pr
