#pragma once
// Small static utilities shared by the games: screen shape, child lists, point rotation,
// numbers taken from object names, a capital first letter.
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/device/locale.h"

namespace pr {

class SceneObject;
class RectTransform;

class Helper {
 public:
  // Screen width over height in pixels.
  static float screenRatio();
  // A squarer, tablet-like screen (ratio below 1.5).
  static bool isIpad();
  // Keeps only digits and '.', then parses a decimal integer. Throws std::invalid_argument
  // when nothing usable is left (empty, or a '.' in it) and std::out_of_range on overflow.
  static int GetIntFromString(std::string_view text);
  // The first character upper-cased (UTF-8, any of the app's scripts), the rest unchanged.
  // `language` (a lang:: number; lang::Unknown: the language shown now) adds its own rules:
  // Turkish i becomes dotted İ, Dutch ij becomes IJ.
  static std::string ToTitleCase(std::string text, int language = lang::Unknown);
  // World x at 80 % of the way from the view's centre to its left edge.
  static float X_Edge();
  // Every descendant in pre-order (a child, its descendants, then the next child).
  static std::vector<SceneObject*> AllChildsIn(const SceneObject& parent);
  static void AddChilds(const SceneObject& parent, std::vector<SceneObject*>& list);
  // Direct children in sibling order.
  static std::vector<SceneObject*> ChildsIn(const SceneObject& parent);
  // pivot + R * (point - pivot); R from Euler angles in degrees, applied z, then x, then y.
  static Vec3 RotatePointAroundPivot(Vec3 point, Vec3 pivot, Vec3 angles);
  // The nearest ancestor of `element` (not the element itself) that carries a Canvas;
  // nullptr when there is none.
  static RectTransform* GetCanvasFromParent(const RectTransform& element);
  // Gives the direct children a random sibling order.
  static void ShuffleChildsOrderIn(SceneObject& parent);
};

}  // namespace pr
