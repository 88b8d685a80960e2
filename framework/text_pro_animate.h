#pragma once
// Letters of a label that move on their own: a travelling wave that lifts them one after
// another along a keyed curve, or a nervous jitter that shakes and tilts each letter about its
// own centre; optionally the letters also take random colours one by one.
//
// It works on the label's per-character geometry (Text::characters): the laid-out corners are
// copied once per text as rest poses, and every step writes the moved corners (and colours)
// back. A new text (a change of language, a new size of the label) is noticed at the next
// step, also when it happened while this component or its object was inactive.
//
// Colours: a character's colour multiplies the label's, so while colours animate the label
// itself is drawn white (its alpha kept) and every character carries the label's colour or
// the one it was given; disabling the component gives the label back its colour and its
// plain letters.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/timing/curve.h"
#include "platform/ui/text.h"

namespace pr {

enum class AnimationMode : int32_t { Wave = 0, Jitter = 1 };

struct VertexAnim {
  float angleRange = 0;
  float angle = 0;
  float speed = 0;
};

class TextProAnimate : public Component {
 public:
  // Per-character records cover text indexes 0..1023; later characters still move.
  static constexpr int kVertexAnims = 1024;
  static constexpr float kJitterInterval = 0.25f;

  AnimationMode MeshAnimationMode = AnimationMode::Wave;
  // The wave's profile over one length of the text: up twice and down again.
  AnimationCurve VertexCurve{{{0, 0}, {0.25f, 2}, {0.5f, 0}, {0.75f, 2}, {1, 0}}};
  float AngleMultiplier = 1;
  float CurveScale = 1;
  bool animateColors = false;

  Ref<Text> m_TextComponent;
  bool hasTextChanged = false;
  // The rest poses of the visible characters, copied when the text changes.
  std::vector<TextCharacter> cachedMeshInfo;
  std::vector<VertexAnim> vertexAnim;
  int loopCount = 0;
  float update_interval = kJitterInterval;
  float timer = 0;
  // Text index (in code points) of the next character to recolour.
  int currentCharacter = 0;
  Color c0 = Color::White();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  void StartAnimation();
  // One step of each kind, now (Update runs them by mode and interval).
  void UpdateWave();
  void UpdateJitter();
  void UpdateColors();

  // Characters of the current text in code points, spaces and line breaks included.
  int characterCount() const { return length_; }

 private:
  Text* Label();
  // Sets hasTextChanged when the label's text or layout differs from the cached one, then
  // copies the rest poses if it is set.
  void Refresh();
  void WriteBack();
  void TakeLabelColor();
  void GiveBackLabel();

  std::string cachedText_;
  int length_ = 0;
  std::vector<int> slotOf_;  // text index -> index in cachedMeshInfo, -1 when invisible
  std::vector<Color> colors_;  // per text index, while colours animate
  Color labelColor_ = Color::White();
  bool colorTaken_ = false;
  bool wrote_ = false;
};

}  // namespace pr
