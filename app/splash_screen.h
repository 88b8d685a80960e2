#pragma once
// The first scene: the maker's logo letters rise into place one after another, spinning
// once and fading in, while a hand waves beside them; meanwhile the menu loads and is
// activated once it is ready and at least 2 s have passed.
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/timing/routine.h"

namespace pr {

class RectTransform;
class Image;

class SplashScreen : public Component {
 public:
  std::string letterNameFormat = "Pimbolo_logo_{0}";
  int lettersCount = 7;
  float letterDelay = 0.1f;
  float letterDuration = 1.4f;
  float letterTargetY = 150;
  std::string handPivotName = "Hand_pivot";
  float handAmplitude = 40;
  float handHalfPeriod = 0.2f;

  std::vector<Ref<RectTransform>> _letters;
  Ref<RectTransform> _hand;
  std::vector<Ref<Image>> _letterImages;

  void Awake() override;
  void Start() override;

  Routine AnimateLetter(Ref<RectTransform> letter, Ref<Image> img, float delay);
  Routine AnimateHand();
  Routine LoadMainScene();

  // The back ease-out the letters follow (it overshoots 1 shortly before the end).
  static float BackOut(float t);
  // The object name of letter i.
  std::string LetterName(int i) const;
};

}  // namespace pr
