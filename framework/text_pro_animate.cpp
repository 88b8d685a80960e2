/*
 * Moves and recolours a label's characters in steps. Update adds up frame time and, once the
 * interval is reached, runs one wave or jitter step and then, if enabled, one colour step. Each
 * step first calls Refresh, which brings the rest poses, the index map and the colours in line
 * with the label's current text; WriteBack then puts the colours on the live characters. The
 * label's own colour is taken when the animation starts and given back on disable, so the two
 * calls have to stay paired.
 */
#include "framework/text_pro_animate.h"

#include <algorithm>
#include <cmath>

#include "platform/base/random.h"
#include "platform/base/utf8.h"
#include "platform/core/engine.h"
#include "platform/data/asset_fields.h"
#include "platform/data/register.h"

namespace pr {

namespace {

// The curve repeated before its first and after its last key.
float EvaluateLooped(const AnimationCurve& curve, float t) {
  if (curve.empty()) return 0;
  const float t0 = curve.keys().front().time;
  const float span = curve.keys().back().time - t0;
  // A single key or a zero span would make fmod return NaN, as would an infinite t, so these cases
  // hold the first key's value.
  if (!(span > 0) || !std::isfinite(t)) return curve.Evaluate(t0);
  float u = std::fmod(t - t0, span);
  // fmod keeps the sign of its first argument: with keys from 0 to 1, t = -0.25 gives -0.25, moved
  // up here to 0.75.
  if (u < 0) u += span;
  return curve.Evaluate(t0 + u);
}

float PingPong(float t, float length) {
  const float m = std::fmod(std::fabs(t), 2 * length);
  return m <= length ? m : 2 * length - m;
}

float SmoothStep(float from, float to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return from + (to - from) * (t * t * (3 - 2 * t));
}

// Character colours carry alpha 1 because the label keeps its own alpha, and the two are
// multiplied.
Color Opaque(Color c) { return {c.r, c.g, c.b, 1}; }

}  // namespace

Text* TextProAnimate::Label() {
  if (!m_TextComponent && gameObject()) m_TextComponent = gameObject()->GetComponent<Text>();
  return m_TextComponent.get();
}

void TextProAnimate::Awake() {
  if (Text* label = Label()) label->characters();
}

void TextProAnimate::OnEnable() {
  // Before Start has run there is nothing to resume; StartAnimation takes the colour itself. A
  // later enable takes it again because OnDisable gave it back.
  if (!started()) return;
  TakeLabelColor();
  hasTextChanged = true;
}

void TextProAnimate::OnDisable() { GiveBackLabel(); }

void TextProAnimate::Start() { StartAnimation(); }

void TextProAnimate::StartAnimation() {
  Text* label = Label();
  if (label) label->characters();
  loopCount = 0;
  hasTextChanged = true;
  vertexAnim.assign(kVertexAnims, {});
  for (VertexAnim& v : vertexAnim) {
    v.angleRange = Random::Range(10.0f, 25.0f);
    v.angle = 0;
    v.speed = Random::Range(1.0f, 3.0f);
  }
  // Interval 0 makes the wave step on every Update, while the jitter waits kJitterInterval between
  // steps.
  update_interval = MeshAnimationMode == AnimationMode::Jitter ? kJitterInterval : 0;
  TakeLabelColor();
}

void TextProAnimate::TakeLabelColor() {
  Text* label = Label();
  // Without the colorTaken_ check, a second call would record the temporary white as the label's
  // own colour.
  if (!animateColors || colorTaken_ || !label) return;
  labelColor_ = label->color;
  c0 = labelColor_;
  label->color = {1, 1, 1, labelColor_.a};
  colorTaken_ = true;
  // Makes the next Refresh refill colors_ from the colour just taken.
  hasTextChanged = true;
}

void TextProAnimate::GiveBackLabel() {
  Text* label = m_TextComponent.get();
  // Only red, green and blue are restored; the label's present alpha stays, so a fade made
  // meanwhile is not undone.
  if (label && colorTaken_) label->color = {labelColor_.r, labelColor_.g, labelColor_.b, label->color.a};
  colorTaken_ = false;
  if (label && wrote_) label->ResetCharacters();
  wrote_ = false;
}

void TextProAnimate::Update() {
  timer += engine().time().deltaTime;
  // A sum of frame steps that misses the interval by a rounding error counts as reaching it.
  if (timer + 1e-4f < update_interval) return;
  // Time beyond the interval is dropped, not carried over: with frames of 0.1 s the jitter steps
  // every 0.3 s.
  timer = 0;
  if (MeshAnimationMode == AnimationMode::Jitter)
    UpdateJitter();
  else
    UpdateWave();
  if (animateColors) UpdateColors();
}

void TextProAnimate::Refresh() {
  Text* label = Label();
  if (!label) return;
  const std::vector<TextCharacter>& now = label->characters();
  // A new layout hands back fresh characters, which drops what this component wrote.
  if (label->text != cachedText_ || (wrote_ && !label->charactersModified()) ||
      now.size() != cachedMeshInfo.size())
    hasTextChanged = true;
  if (!hasTextChanged) return;
  hasTextChanged = false;
  cachedMeshInfo = label->layoutCharacters();
  cachedText_ = label->text;
  length_ = static_cast<int>(DecodeUtf8(cachedText_).size());
  // Maps text indexes to visible characters: for "A B", with the space not laid out, it becomes 0,
  // -1, 1.
  slotOf_.assign(static_cast<size_t>(length_), -1);
  for (size_t j = 0; j < cachedMeshInfo.size(); ++j) {
    const int i = cachedMeshInfo[j].index;
    if (i >= 0 && i < length_) slotOf_[static_cast<size_t>(i)] = static_cast<int>(j);
  }
  // A changed text loses the random colours given so far and starts from the label's colour.
  colors_.assign(static_cast<size_t>(length_), Opaque(labelColor_));
  // The next character to recolour belongs to the old text: start the new one over.
  if (currentCharacter >= length_ || currentCharacter < 0) currentCharacter = 0;
}

void TextProAnimate::WriteBack() {
  Text* label = Label();
  if (!label) return;
  std::vector<TextCharacter>& out = label->ModifyCharacters();
  wrote_ = true;
  const size_t n = std::min(out.size(), cachedMeshInfo.size());
  // While the label still owns its colour, the characters' colours are left untouched.
  if (!colorTaken_) return;
  for (size_t j = 0; j < n; ++j) {
    const int i = cachedMeshInfo[j].index;
    if (i >= 0 && i < length_) out[j].color = colors_[static_cast<size_t>(i)];
  }
}

void TextProAnimate::UpdateWave() {
  Refresh();
  Text* label = Label();
  if (!label) return;
  std::vector<TextCharacter>& out = label->ModifyCharacters();
  const size_t n = std::min(out.size(), cachedMeshInfo.size());
  // At least 1, so an empty text does not divide by zero.
  const float count = static_cast<float>(std::max(length_, 1));
  for (size_t j = 0; j < n; ++j) {
    const TextCharacter& rest = cachedMeshInfo[j];
    // The index spreads the letters over one curve length and loopCount shifts them all by 1/50
    // per step. Letter 5 of 10 at step 10 reads the curve at 0.5 + 0.2 = 0.7.
    const float x = static_cast<float>(rest.index) / count + static_cast<float>(loopCount) / 50;
    const float h = EvaluateLooped(VertexCurve, x) * CurveScale;
    // Corners are computed from the rest pose, not from the last step, so offsets never add up.
    for (int k = 0; k < 4; ++k) out[j].corners[k] = rest.corners[k] + Vec2{0, h};
  }
  WriteBack();
  loopCount += 1;
}

void TextProAnimate::UpdateJitter() {
  Refresh();
  Text* label = Label();
  if (!label) return;
  std::vector<TextCharacter>& out = label->ModifyCharacters();
  const size_t n = std::min(out.size(), cachedMeshInfo.size());
  for (size_t j = 0; j < n; ++j) {
    const TextCharacter& rest = cachedMeshInfo[j];
    // The midpoint of two opposite corners is the letter's centre. The corners are moved to it,
    // tilted and shifted, then moved back, so the letter turns about itself.
    const Vec2 m = (rest.corners[0] + rest.corners[2]) * 0.5f;
    const float ox = Random::Range(-0.25f, 0.25f);
    const float oy = Random::Range(-0.25f, 0.25f);
    const float r = Random::Range(-5.0f, 5.0f);
    const Affine2 matrix = Affine2::TRS({ox * CurveScale, oy * CurveScale}, r * AngleMultiplier, {1, 1});
    for (int k = 0; k < 4; ++k) out[j].corners[k] = matrix.Apply(rest.corners[k] - m) + m;
    // The size check matters when this public step is called before StartAnimation has filled
    // vertexAnim.
    if (rest.index >= 0 && rest.index < kVertexAnims &&
        vertexAnim.size() == static_cast<size_t>(kVertexAnims)) {
      VertexAnim& v = vertexAnim[static_cast<size_t>(rest.index)];
      const float t = PingPong(static_cast<float>(loopCount) / 25 * v.speed, 1);
      v.angle = SmoothStep(-v.angleRange, v.angleRange, t);
    }
  }
  WriteBack();
  loopCount += 1;
}

void TextProAnimate::UpdateColors() {
  Refresh();
  // Also keeps the modulo below from dividing by zero.
  if (length_ <= 0) return;
  if (currentCharacter >= length_ || currentCharacter < 0) currentCharacter = 0;
  // An invisible character, such as a space, uses up its turn without a colour change.
  if (slotOf_[static_cast<size_t>(currentCharacter)] >= 0) {
    const auto channel = [] { return static_cast<float>(Random::Range(0, 255)) / 255.0f; };
    const float r = channel(), g = channel(), b = channel();
    c0 = {r, g, b, 1};
    colors_[static_cast<size_t>(currentCharacter)] = c0;
    WriteBack();
  }
  currentCharacter = (currentCharacter + 1) % length_;
}

PR_REGISTER_ENUM(AnimationMode) {
  t.Value("Wave", AnimationMode::Wave);
  t.Value("Jitter", AnimationMode::Jitter);
}

// m_TextComponent is not listed, so unless code sets it, Label finds the Text on the same object.
PR_REGISTER_COMPONENT(TextProAnimate) {
  t.Field("MeshAnimationMode", &TextProAnimate::MeshAnimationMode);
  t.Field("VertexCurve", &TextProAnimate::VertexCurve);
  t.Field("AngleMultiplier", &TextProAnimate::AngleMultiplier);
  t.Field("CurveScale", &TextProAnimate::CurveScale);
  t.Field("animateColors", &TextProAnimate::animateColors);
  t.Op("StartAnimation", &TextProAnimate::StartAnimation);
}

}  // namespace pr
