#pragma once
// Layout groups: they place (and optionally size) their active children each layout pass of
// the canvas, which runs before ray casts and before drawing.
//
// A child offers three sizes per axis (min, preferred, flexible): its LayoutElement's values
// where set, else its own layout group's computed sizes, else its graphic's preferred size
// (a Text's measured size, an Image's art size), else zero. A group that controls its
// children's size along an axis gives each its preferred size, shrinking towards the min sizes
// when space is short and handing out what is left by flexible share; a group that does not
// keeps each child's own size and only places it. childForceExpand makes every child at least
// flexible 1. Placed children get anchors at the group's top-left corner.
//
// ContentSizeFitter sizes its own element to its min or preferred size (from its layout group
// or graphic).
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/rect_transform.h"

namespace pr {

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

struct LayoutSizes {
  float min = 0, preferred = 0, flexible = 0;
};

// Overrides what an element offers to layout groups; negative values leave the computed size.
class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;

  LayoutElement();
  ~LayoutElement() override;
};

// What `rect` offers along an axis (see the top of this file).
LayoutSizes GetLayoutSizes(RectTransform& rect, RectTransform::Axis axis);

class LayoutGroup : public Component {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  LayoutGroup();
  ~LayoutGroup() override;

  // Places the children; the canvas calls it once the group's own rectangle is final.
  virtual void ApplyLayout() = 0;
  // The group's own sizes, from its children.
  virtual LayoutSizes ComputeSizes(RectTransform::Axis axis) = 0;

 protected:
  RectTransform* rectTransform();
  // The active children that take part (no ignoreLayout), in hierarchy order.
  void LayoutChildren(std::vector<RectTransform*>& out) const;
  // Places `child` `pos` from the group's left (axis 0) or top (axis 1) edge, `size` long.
  static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
  // The fraction of free space that goes before the children along an axis (0 left/top).
  float AlignmentAlong(int axis) const;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool reverseArrangement = false;

  void ApplyLayout() override;
  LayoutSizes ComputeSizes(RectTransform::Axis axis) override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  LayoutSizes ChildSizes(RectTransform& child, int axis) const;
  bool vertical_;
};

// Children side by side, left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

// Children one below the other, top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Children in cells of one size, filling rows (or columns) from a corner.
class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class StartAxis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Vec2 cellSize{100, 100};
  Vec2 spacing{};
  Corner startCorner = Corner::UpperLeft;
  StartAxis startAxis = StartAxis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void ApplyLayout() override;
  LayoutSizes ComputeSizes(RectTransform::Axis axis) override;

 private:
  // Columns and rows used for `count` children in a rectangle of `size`.
  void CellCounts(int count, Vec2 size, int& columns, int& rows) const;
};

class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  ContentSizeFitter();
  ~ContentSizeFitter() override;

  // Sizes `rect` (this component's own element); the canvas calls it before the element syncs.
  void Fit(RectTransform& rect);
};

}  // namespace pr
