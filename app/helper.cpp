/*
 * Answers small questions about the screen, text and object tree without keeping state of its own,
 * though some results depend on the current screen, main camera or shown language. The child lists
 * hold plain pointers that own nothing, so they are good only while the objects live. Shuffling
 * works on such a list, then writes the new order back to the parent.
 */
#include "app/helper.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include "app/extensions.h"
#include "app/language.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/core/object.h"
#include "platform/base/utf8.h"
#include "platform/device/screen.h"

namespace pr {

float Helper::screenRatio() {
  // The casts come before the division: as integers 1920 / 1080 would give 1 instead of about
  // 1.78.
  return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

// 2048 x 1536 gives 1.33 and counts; 1920 x 1080 gives 1.78 and does not. Any portrait screen is
// below 1 and counts too.
bool Helper::isIpad() { return screenRatio() < 1.5f; }

int Helper::GetIntFromString(std::string_view text) {
  // Digits from separate places join, so "a1b2" gives 12, and a minus sign is dropped, so the
  // result is never negative.
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.') kept += c;
  if (kept.empty() || kept.find('.') != std::string::npos)
    throw std::invalid_argument("Input string was not in a correct format: \"" + std::string(text) +
                                "\"");
  long long value = 0;
  for (char c : kept) {
    // Cannot overflow: value is at most INT_MAX before this step, and ten times that fits a long
    // long.
    value = value * 10 + (c - '0');
    if (value > INT_MAX)
      throw std::out_of_range("Value was too large for an int: \"" + std::string(text) + "\"");
  }
  return static_cast<int>(value);
}

std::string Helper::ToTitleCase(std::string text, int language) {
  if (text.empty()) return text;
  // The language stays Unknown when there is no Language instance or current unit, and then
  // neither special rule below applies.
  if (language == lang::Unknown)
    if (const Language* shown = Language::Instance())
      if (const Language::LanguageUnit* unit = shown->currentUnit()) language = unit->language;
  size_t end = 0;
  const uint32_t first = NextCodePoint(text, end);
  // A byte that is no UTF-8 stays as it is rather than turning into U+FFFD.
  if (first == kReplacement) return text;
  std::string head;
  if (language == lang::Turkish && first == 'i') {
    head = "\u0130";  // İ
  } else if (language == lang::Dutch && first == 'i' && end < text.size() && text[end] == 'j') {
    // Both letters are replaced, so end moves past the 'j' too: "ijs" becomes "IJs".
    head = "IJ";
    ++end;
  } else {
    head = Language::ToUpper(std::string_view(text).substr(0, end));
  }
  return head + text.substr(end);
}

float Helper::X_Edge() {
  const Camera* cam = Camera::Main();
  const float halfHeight = cam ? cam->orthographicSize : 5.0f;
  // With a half height of 5 and a ratio of 1.5 this is -0.8 * 5 * 1.5 = -6.
  return -0.8f * halfHeight * screenRatio();
}

// Appends to the list without clearing it, which lets the recursion collect the whole tree in one
// vector.
void Helper::AddChilds(const SceneObject& parent, std::vector<SceneObject*>& list) {
  for (const auto& child : parent.children()) {
    list.push_back(child.get());
    AddChilds(*child, list);
  }
}

std::vector<SceneObject*> Helper::AllChildsIn(const SceneObject& parent) {
  std::vector<SceneObject*> list;
  AddChilds(parent, list);
  return list;
}

std::vector<SceneObject*> Helper::ChildsIn(const SceneObject& parent) {
  std::vector<SceneObject*> list;
  list.reserve(parent.childCount());
  for (const auto& child : parent.children()) list.push_back(child.get());
  return list;
}

Vec3 Helper::RotatePointAroundPivot(Vec3 point, Vec3 pivot, Vec3 angles) {
  constexpr float kToRad = 0.017453292f;
  Vec3 d = point - pivot;
  const auto rotate = [](float& a, float& b, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    // Both results are computed before either is stored, since each needs the old a and b. At 90
    // degrees (1, 0) becomes (0, 1).
    const float na = a * c - b * s, nb = a * s + b * c;
    a = na;
    b = nb;
  };
  rotate(d.x, d.y, angles.z * kToRad);  // about z: x towards y
  rotate(d.y, d.z, angles.x * kToRad);  // about x: y towards z
  rotate(d.z, d.x, angles.y * kToRad);  // about y: z towards x
  return pivot + d;
}

RectTransform* Helper::GetCanvasFromParent(const RectTransform& element) {
  for (SceneObject* o = element.gameObject()->parent(); o; o = o->parent())
    if (o->GetComponent<Canvas>()) return o->GetComponent<RectTransform>();
  return nullptr;
}

void Helper::ShuffleChildsOrderIn(SceneObject& parent) {
  // A separate list is needed because SetSiblingIndex reorders the parent's own children during
  // the loop.
  std::vector<SceneObject*> children = ChildsIn(parent);
  Extensions::Shuffle(children);
  // Going upwards, placing child i leaves the slots before it, already final, untouched.
  for (size_t i = 0; i < children.size(); ++i) children[i]->SetSiblingIndex(static_cast<int>(i));
}

}  // namespace pr
