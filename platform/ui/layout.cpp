/*
 * Measures and places UI elements in two halves that share LayoutSizes. Measuring runs bottom up:
 * GetLayoutSizes asks an element's layout group, whose ComputeSizes asks its children, and so
 * recurses through nested groups. Placing is done by ApplyLayout, which takes the group's own
 * rectangle as given and writes each child's anchors, size and position through SetChildAlongAxis.
 * Width is settled before height throughout, because a height may depend on the width already
 * written. Components are found by role bits set in their constructors, and the registrations at
 * the end expose the settings as named fields.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/data/register.h"

namespace pr {

using ui_detail::RolesOf;

namespace {
// Returns the first live, enabled component carrying the role bit. The static_cast is unchecked,
// so a role bit may only be set by a class that really derives from the T used with it. `o` must
// not be null.
template <class T>
T* WithRole(const SceneObject* o, unsigned role) {
  for (const auto& c : o->components())
    if (!c->destroyed() && c->enabled() && (RolesOf(c.get()) & role))
      return static_cast<T*>(c.get());
  return nullptr;
}

float Part(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

// The role is what WithRole searches for; without it the element's overrides and ignoreLayout
// would go unnoticed here.
LayoutElement::LayoutElement() { ui_detail::AddRole(this, ui_detail::kLayoutElement); }
LayoutElement::~LayoutElement() { ui_detail::RemoveRoles(this); }

// Starts from zeros, takes sizes from the layout group or else the graphic, then lets
// LayoutElement replace single values. A group hides a graphic on the same object: the graphic is
// not asked at all.
LayoutSizes GetLayoutSizes(RectTransform& rect, RectTransform::Axis axis) {
  const int a = axis == RectTransform::Axis::Horizontal ? 0 : 1;
  LayoutSizes s;
  SceneObject* o = rect.gameObject();
  if (!o) return s;
  if (auto* g = WithRole<LayoutGroup>(o, ui_detail::kLayoutGroup)) {
    s = g->ComputeSizes(axis);
  } else if (auto* gr = WithRole<Graphic>(o, ui_detail::kGraphic)) {
    // For the height, the graphic is given the rectangle's present width, so the width has to be
    // settled before this is called for the vertical axis. For the width, -1 is passed instead. A
    // negative answer leaves preferred at 0.
    const float p = Part(gr->PreferredSize(a == 1 ? rect.size().x : -1), a);
    if (p >= 0) s.preferred = p;
  }
  // Each value overrides on its own, so a set minimum keeps the computed preferred size. Zero
  // counts as set; only negative values are skipped.
  if (auto* le = WithRole<LayoutElement>(o, ui_detail::kLayoutElement)) {
    const float mn = a == 0 ? le->minWidth : le->minHeight;
    const float pr = a == 0 ? le->preferredWidth : le->preferredHeight;
    const float fl = a == 0 ? le->flexibleWidth : le->flexibleHeight;
    if (mn >= 0) s.min = mn;
    if (pr >= 0) s.preferred = pr;
    if (fl >= 0) s.flexible = fl;
  }
  // Keeps preferred >= min, which the shrinking in ApplyLayout relies on. With min 50 and
  // preferred 30, the element offers 50 for both.
  s.preferred = std::max(s.preferred, s.min);
  return s;
}

// ---- LayoutGroup ----

LayoutGroup::LayoutGroup() { ui_detail::AddRole(this, ui_detail::kLayoutGroup); }
LayoutGroup::~LayoutGroup() { ui_detail::RemoveRoles(this); }

// Null when the component has no object or the object has no enabled RectTransform; the
// ApplyLayout methods then do nothing.
RectTransform* LayoutGroup::rectTransform() {
  SceneObject* o = gameObject();
  return o ? WithRole<RectTransform>(o, ui_detail::kRect) : nullptr;
}

void LayoutGroup::LayoutChildren(std::vector<RectTransform*>& out) const {
  out.clear();
  const SceneObject* o = gameObject();
  if (!o) return;
  for (const auto& ch : o->children()) {
    // Tests the child's own active flag, not that of its ancestors.
    if (ch->destroyed() || !ch->activeSelf()) continue;
    auto* rt = WithRole<RectTransform>(ch.get(), ui_detail::kRect);
    if (!rt) continue;
    if (auto* le = WithRole<LayoutElement>(ch.get(), ui_detail::kLayoutElement);
        le && le->ignoreLayout)
      continue;
    out.push_back(rt);
  }
}

// Both anchors go to one point, the parent's top-left corner, so sizeDelta becomes the plain size
// and anchoredPosition the offset of the pivot from that corner. Both anchor axes are set on each
// call, but size and position only along `axis`.
void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  child.anchorMin = {0, 1};
  child.anchorMax = {0, 1};
  if (axis == 0) {
    child.sizeDelta.x = size;
    child.anchoredPosition.x = pos + size * child.pivot.x;
  } else {
    child.sizeDelta.y = size;
    // y points up while `pos` counts down from the top, hence the minus signs. With pos 10, size
    // 40 and pivot 0.5, y is -10 - 20 = -30, which puts the child's top edge at -10.
    child.anchoredPosition.y = -pos - size * (1 - child.pivot.y);
  }
}

// AnchorFraction has y = 1 at the top, so the vertical value is flipped: an upper alignment gives
// 0, a middle one 0.5 and a lower one 1.
float LayoutGroup::AlignmentAlong(int axis) const {
  const Vec2 f = AnchorFraction(childAlignment);
  return axis == 0 ? f.x : 1 - f.y;
}

// ---- horizontal and vertical ----

LayoutSizes HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform& child, int axis) const {
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  LayoutSizes s;
  if (control) {
    s = GetLayoutSizes(child,
                       axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical);
  } else {
    // An uncontrolled child offers its present size as both min and preferred, so it cannot
    // shrink. Its flexible value still counts, but in ApplyLayout it only widens the slot around
    // the child.
    s.min = s.preferred = Part(child.size(), axis);
    if (auto* le = WithRole<LayoutElement>(child.gameObject(), ui_detail::kLayoutElement)) {
      const float fl = axis == 0 ? le->flexibleWidth : le->flexibleHeight;
      if (fl >= 0) s.flexible = fl;
    }
  }
  // Raises flexible to at least 1 and keeps larger values: with force expand, children of flexible
  // 0 and 3 share spare space as 1 to 3.
  if (expand) s.flexible = std::max(s.flexible, 1.0f);
  return s;
}

// Along the group's own direction the children's sizes add up; across it the largest one decides.
// Three children preferring 100 with spacing 10 and padding 5 on both sides give 300 + 20 + 10 =
// 330.
LayoutSizes HorizontalOrVerticalLayoutGroup::ComputeSizes(RectTransform::Axis axis) {
  const int a = axis == RectTransform::Axis::Horizontal ? 0 : 1;
  const int mainAxis = vertical_ ? 1 : 0;
  std::vector<RectTransform*> children;
  LayoutChildren(children);
  LayoutSizes total;
  for (RectTransform* c : children) {
    const LayoutSizes s = ChildSizes(*c, a);
    if (a == mainAxis) {
      total.min += s.min;
      total.preferred += s.preferred;
      total.flexible += s.flexible;
    } else {
      total.min = std::max(total.min, s.min);
      total.preferred = std::max(total.preferred, s.preferred);
      total.flexible = std::max(total.flexible, s.flexible);
    }
  }
  const float pad = a == 0 ? padding.horizontal() : padding.vertical();
  // The empty check matters because size() is unsigned, and 0 - 1 would wrap to a huge gap. An
  // empty group still asks for its padding.
  const float gaps =
      a == mainAxis && !children.empty() ? spacing * static_cast<float>(children.size() - 1) : 0;
  total.min += pad + gaps;
  total.preferred += pad + gaps;
  return total;
}

// Runs one pass per axis. In the pass across the group's direction each child is handled alone;
// along it the children share the space left after padding and gaps.
void HorizontalOrVerticalLayoutGroup::ApplyLayout() {
  RectTransform* self = rectTransform();
  if (!self) return;
  std::vector<RectTransform*> children;
  LayoutChildren(children);
  if (children.empty()) return;
  if (reverseArrangement) std::reverse(children.begin(), children.end());
  const int mainAxis = vertical_ ? 1 : 0;
  const size_t n = children.size();
  // Widths first: a wrapping text's preferred height follows the width it was given.
  for (int axis = 0; axis < 2; ++axis) {
    const Vec2 groupSize = self->size();
    const float start = axis == 0 ? padding.left : padding.top;
    const float inner =
        Part(groupSize, axis) - (axis == 0 ? padding.horizontal() : padding.vertical());
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const float align = AlignmentAlong(axis);
    std::vector<LayoutSizes> sizes(n);
    // Measured inside the axis loop, so the vertical pass sees the widths written by the
    // horizontal one.
    for (size_t i = 0; i < n; ++i) sizes[i] = ChildSizes(*children[i], axis);

    if (axis != mainAxis) {
      for (size_t i = 0; i < n; ++i) {
        const LayoutSizes& s = sizes[i];
        float size = Part(children[i]->size(), axis);
        // A flexible child fills the inner length, any other gets its preferred size cut to that
        // length, and min wins over both even if the child then sticks out.
        if (control) size = std::max(s.min, s.flexible > 0 ? inner : std::min(s.preferred, inner));
        // With inner 200, size 80 and align 0.5 the child starts 60 in. A child larger than inner
        // gives a negative offset, so the overflow is split by the same fraction.
        const float pos = start + (inner - size) * align;
        SetChildAlongAxis(*children[i], axis, pos, size);
      }
      continue;
    }

    float totalMin = 0, totalPref = 0, totalFlex = 0;
    for (const LayoutSizes& s : sizes) {
      totalMin += s.min;
      totalPref += s.preferred;
      totalFlex += s.flexible;
    }
    const float gaps = spacing * static_cast<float>(n - 1);
    const float avail = inner - gaps;
    // Between min and preferred when space is short; past preferred by flexible share.
    float shrink = 1;
    // Shrink is the position between the min total and the preferred total: with min 100,
    // preferred 200 and 150 available it is 0.5, so each child lands halfway. The second test
    // avoids dividing by zero when the totals are equal. Below the min total it clamps to 0 and
    // the children overflow at their min sizes.
    if (avail < totalPref && totalPref > totalMin)
      shrink = std::clamp((avail - totalMin) / (totalPref - totalMin), 0.0f, 1.0f);
    const float extra = avail > totalPref ? avail - totalPref : 0;
    // A slot is the stretch of the group a child occupies, and size is the child's own length.
    // They differ only for uncontrolled children, which stay their size inside a slot widened by
    // the share.
    std::vector<float> slot(n), size(n);
    float used = gaps;
    for (size_t i = 0; i < n; ++i) {
      const LayoutSizes& s = sizes[i];
      const float share = totalFlex > 0 ? extra * s.flexible / totalFlex : 0;
      if (control) {
        size[i] = Lerp(s.min, s.preferred, shrink) + share;
        slot[i] = size[i];
      } else {
        size[i] = s.preferred;
        slot[i] = s.preferred + share;
      }
      used += slot[i];
    }
    // Free space remains for alignment only when no child is flexible; otherwise the slots have
    // taken it. The max keeps overflowing children starting at the padding edge instead of before
    // it.
    float pos = start + std::max(0.0f, inner - used) * align;
    for (size_t i = 0; i < n; ++i) {
      SetChildAlongAxis(*children[i], axis, pos + (slot[i] - size[i]) * align, size[i]);
      pos += slot[i] + spacing;
    }
  }
}

// ---- grid ----

void GridLayoutGroup::CellCounts(int count, Vec2 size, int& columns, int& rows) const {
  const int limit = std::max(1, count);
  auto fit = [](float length, float cell, float gap) {
    if (!(cell + gap > 0)) return 1;
    // n cells need n * cell + (n - 1) * gap, so one gap is added to the length before dividing:
    // 320 long with cell 100 and gap 10 gives 330 / 110 = 3. The 0.001 keeps an exact fit from
    // dropping a cell to float rounding.
    const float n = std::floor((length + gap + 0.001f) / (cell + gap));
    // The cap at 1e6 comes before the cast, as converting a float too large for int is undefined.
    return std::isfinite(n) ? std::max(1, static_cast<int>(std::min(n, 1e6f))) : 1;
  };
  const float w = size.x - padding.horizontal(), h = size.y - padding.vertical();
  if (constraint == Constraint::FixedColumnCount) {
    columns = std::max(1, constraintCount);
    rows = (count + columns - 1) / columns;
  } else if (constraint == Constraint::FixedRowCount) {
    rows = std::max(1, constraintCount);
    columns = (count + rows - 1) / rows;
  } else if (startAxis == StartAxis::Horizontal) {
    columns = std::min(fit(w, cellSize.x, spacing.x), limit);
    rows = (count + columns - 1) / columns;
  } else {
    rows = std::min(fit(h, cellSize.y, spacing.y), limit);
    columns = (count + rows - 1) / rows;
  }
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
}

// The height follows from the row count at the rectangle's present size, so in a row-filling
// flexible grid it is only right once the width is set. Flexible stays 0, so a grid claims spare
// space only through a LayoutElement or force expand.
LayoutSizes GridLayoutGroup::ComputeSizes(RectTransform::Axis axis) {
  std::vector<RectTransform*> children;
  LayoutChildren(children);
  const int n = static_cast<int>(children.size());
  RectTransform* self = rectTransform();
  int columns = 1, rows = 1;
  CellCounts(n, self ? self->size() : Vec2{}, columns, rows);
  LayoutSizes s;
  if (axis == RectTransform::Axis::Horizontal) {
    int prefColumns = columns;
    // The real column count depends on the present width, so a near-square arrangement is used for
    // the preferred width instead: 5 children give ceil(2.24) = 3 columns. The min width remains a
    // single cell.
    if (constraint == Constraint::Flexible && startAxis == StartAxis::Horizontal)
      prefColumns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
    s.min = padding.horizontal() + cellSize.x;
    s.preferred = padding.horizontal() +
                  (cellSize.x + spacing.x) * static_cast<float>(prefColumns) - spacing.x;
    if (constraint == Constraint::FixedColumnCount) s.min = s.preferred;
  } else {
    s.preferred =
        padding.vertical() + (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y;
    s.min = s.preferred;
  }
  s.preferred = std::max(s.preferred, s.min);
  return s;
}

// Finds the block of cells in use, aligns it as a whole inside the padding, then gives each child
// its cell. Children always get cellSize, whatever sizes they offer.
void GridLayoutGroup::ApplyLayout() {
  RectTransform* self = rectTransform();
  if (!self) return;
  std::vector<RectTransform*> children;
  LayoutChildren(children);
  const int n = static_cast<int>(children.size());
  if (n == 0) return;
  const Vec2 size = self->size();
  int columns = 1, rows = 1;
  CellCounts(n, size, columns, rows);
  // The cells actually used along each axis.
  int usedX = columns, usedY = rows;
  // A fixed count can exceed the number of children: 2 children in 5 fixed columns occupy only 2,
  // and alignment must go by that width.
  if (startAxis == StartAxis::Horizontal)
    usedX = std::min(columns, n);
  else
    usedY = std::min(rows, n);
  const float needW = (cellSize.x + spacing.x) * static_cast<float>(usedX) - spacing.x;
  const float needH = (cellSize.y + spacing.y) * static_cast<float>(usedY) - spacing.y;
  // Not clamped, so a block wider than the group gets a negative offset under centre or right
  // alignment and spills over the left edge.
  const float x0 = padding.left + (size.x - padding.horizontal() - needW) * AlignmentAlong(0);
  const float y0 = padding.top + (size.y - padding.vertical() - needH) * AlignmentAlong(1);
  const bool right = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
  const bool lower = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;
  for (int i = 0; i < n; ++i) {
    int cx, cy;
    if (startAxis == StartAxis::Horizontal) {
      cx = i % columns;
      cy = i / columns;
    } else {
      cy = i % rows;
      cx = i / rows;
    }
    // Cells are numbered from the upper left and mirrored for other corners: with 3 columns used,
    // child 0 moves from column 0 to 2. Mirroring by the used count keeps the cells inside the
    // aligned block.
    if (right) cx = usedX - 1 - cx;
    if (lower) cy = usedY - 1 - cy;
    SetChildAlongAxis(*children[i], 0, x0 + (cellSize.x + spacing.x) * static_cast<float>(cx),
                      cellSize.x);
    SetChildAlongAxis(*children[i], 1, y0 + (cellSize.y + spacing.y) * static_cast<float>(cy),
                      cellSize.y);
  }
}

// ---- ContentSizeFitter ----

ContentSizeFitter::ContentSizeFitter() { ui_detail::AddRole(this, ui_detail::kFitter); }
ContentSizeFitter::~ContentSizeFitter() { ui_detail::RemoveRoles(this); }

// Changes size only, leaving anchors and anchoredPosition alone, so the element grows or shrinks
// about its pivot. An unconstrained axis keeps its size.
void ContentSizeFitter::Fit(RectTransform& rect) {
  // Width first: a wrapping text's height follows it.
  if (horizontalFit != FitMode::Unconstrained) {
    const LayoutSizes s = GetLayoutSizes(rect, RectTransform::Axis::Horizontal);
    rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                   horizontalFit == FitMode::MinSize ? s.min : s.preferred);
  }
  if (verticalFit != FitMode::Unconstrained) {
    // Must stay after the width has been written, since GetLayoutSizes reads the rectangle's
    // current width here.
    const LayoutSizes s = GetLayoutSizes(rect, RectTransform::Axis::Vertical);
    rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                   verticalFit == FitMode::MinSize ? s.min : s.preferred);
  }
}

// ---- scene data ----

PR_REGISTER_RECORD(RectOffset) {
  // The quoted names are separate from the C++ members, so renaming a member does not rename its
  // field.
  t.Field("left", &RectOffset::left);
  t.Field("right", &RectOffset::right);
  t.Field("top", &RectOffset::top);
  t.Field("bottom", &RectOffset::bottom);
}
PR_REGISTER_COMPONENT(LayoutElement) {
  t.Field("ignoreLayout", &LayoutElement::ignoreLayout);
  t.Field("minWidth", &LayoutElement::minWidth);
  t.Field("minHeight", &LayoutElement::minHeight);
  t.Field("preferredWidth", &LayoutElement::preferredWidth);
  t.Field("preferredHeight", &LayoutElement::preferredHeight);
  t.Field("flexibleWidth", &LayoutElement::flexibleWidth);
  t.Field("flexibleHeight", &LayoutElement::flexibleHeight);
}
PR_REGISTER_COMPONENT(LayoutGroup) {
  t.Field("padding", &LayoutGroup::padding);
  t.Field("childAlignment", &LayoutGroup::childAlignment);
}
// The direction flag is not a field: it is fixed by the constructor of the horizontal or vertical
// class.
PR_REGISTER_COMPONENT(HorizontalOrVerticalLayoutGroup) {
  t.Base<LayoutGroup>();
  t.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
  t.Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth);
  t.Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight);
  t.Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth);
  t.Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
  t.Field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
}
PR_REGISTER_COMPONENT(HorizontalLayoutGroup) { t.Base<HorizontalOrVerticalLayoutGroup>(); }
PR_REGISTER_COMPONENT(VerticalLayoutGroup) { t.Base<HorizontalOrVerticalLayoutGroup>(); }
// Nested enums are registered under a flat name of their own, here GridCorner.
PR_REFLECT_DEFINE(RegisterEnum, EnumBuilder, GridLayoutGroup::Corner, "GridCorner") {
  t.Value("UpperLeft", GridLayoutGroup::Corner::UpperLeft);
  t.Value("UpperRight", GridLayoutGroup::Corner::UpperRight);
  t.Value("LowerLeft", GridLayoutGroup::Corner::LowerLeft);
  t.Value("LowerRight", GridLayoutGroup::Corner::LowerRight);
}
PR_REFLECT_DEFINE(RegisterEnum, EnumBuilder, GridLayoutGroup::StartAxis, "GridStartAxis") {
  t.Value("Horizontal", GridLayoutGroup::StartAxis::Horizontal);
  t.Value("Vertical", GridLayoutGroup::StartAxis::Vertical);
}
PR_REFLECT_DEFINE(RegisterEnum, EnumBuilder, GridLayoutGroup::Constraint, "GridConstraint") {
  t.Value("Flexible", GridLayoutGroup::Constraint::Flexible);
  t.Value("FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount);
  t.Value("FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount);
}
PR_REGISTER_COMPONENT(GridLayoutGroup) {
  t.Base<LayoutGroup>();
  t.Field("cellSize", &GridLayoutGroup::cellSize);
  t.Field("spacing", &GridLayoutGroup::spacing);
  t.Field("startCorner", &GridLayoutGroup::startCorner);
  t.Field("startAxis", &GridLayoutGroup::startAxis);
  t.Field("constraint", &GridLayoutGroup::constraint);
  t.Field("constraintCount", &GridLayoutGroup::constraintCount);
}
PR_REFLECT_DEFINE(RegisterEnum, EnumBuilder, ContentSizeFitter::FitMode, "FitMode") {
  t.Value("Unconstrained", ContentSizeFitter::FitMode::Unconstrained);
  t.Value("MinSize", ContentSizeFitter::FitMode::MinSize);
  t.Value("PreferredSize", ContentSizeFitter::FitMode::PreferredSize);
}
PR_REGISTER_COMPONENT(ContentSizeFitter) {
  t.Field("horizontalFit", &ContentSizeFitter::horizontalFit);
  t.Field("verticalFit", &ContentSizeFitter::verticalFit);
}

}  // namespace pr
