/*
 * Moves an interface from one view to another with two routines that run side by side and meet
 * only through waits derived from swithTime. ChangeViewTo admits one switch at a time: it marks
 * the incoming view, starts PopViewOut on the current one and PopViewIn on the new one. The end of
 * PopViewIn settles the switch, making the view current, lifting the mark and starting a request
 * that was queued meanwhile. Start and UIClean must have hidden the views first, since PopViewIn
 * activates a root that is expected to be inactive.
 */
#include "framework/view_system.h"

#include <algorithm>

#include "app/sound_controller.h"
#include "framework/back_button.h"
#include "platform/ui/rect_transform.h"
#include "platform/timing/tween.h"
#include "platform/ui/layout.h"

namespace pr {

namespace {

// A curve from scene data when there is one, else the default easing.
TweenRef Eased(TweenRef t, const AnimationCurve& curve) {
  if (!curve.empty()) t.SetEase(curve);
  return t;
}

// Gives a child its own opacity, adding the component when scene data has none, so that children
// can fade one by one.
CanvasGroup* EnsureGroup(SceneObject* o) {
  if (CanvasGroup* g = o->GetComponent<CanvasGroup>()) return g;
  return o->AddComponent<CanvasGroup>();
}

std::vector<SceneObject*> DirectChildren(const SceneObject* root) {
  std::vector<SceneObject*> out;
  for (size_t i = 0; i < root->childCount(); ++i) out.push_back(root->GetChild(i));
  return out;
}

}  // namespace

// Children start 0.1 s apart, so each gives up 0.1 s per sibling and the last still ends 0.1 s
// before the half is over. With swithTime 2 and 4 children each moves for 0.6 s, and the last runs
// from 0.3 to 0.9 s. From 10 children on the result is zero or less, which callers clamp to 0.
float ViewSystem::ChildDuration(size_t children) const {
  return swithTime / 2 - 0.1f * static_cast<float>(children);
}

// The lambdas hold a Ref, not the raw pointer, because the group may be destroyed while the fade
// is still waiting or running; the writes then stop.
void ViewSystem::FadeGroup(CanvasGroup* group, float to, float duration, float delay) {
  if (!group) return;
  Ref<CanvasGroup> ref(group);
  // Owned by the switcher, not the group's object: stopping a child's movements leaves it.
  Tweens::To<float>([ref] { return ref ? ref->alpha : 0.0f; },
                    [ref](float a) {
                      if (ref) ref->alpha = a;
                    },
                    to, std::max(0.0f, duration))
      .SetDelay(delay)
      .SetTarget(this);
}

void ViewSystem::Start() {
  for (const ViewItem& v : Views)
    if (CanvasGroup* g = v.canvasGroup.get()) g->alpha = 0;
  StartRoutine(UIClean());
}

Routine ViewSystem::UIClean() {
  // The roots stay active through the first frame, hidden only by the zero alpha from Start, so
  // layout groups can place their children before being switched off.
  co_await EndOfFrame();
  for (const ViewItem& v : Views) {
    CanvasGroup* g = v.canvasGroup.get();
    if (!g) continue;
    g->gameObject()->SetActive(false);
    if (v.animate_childs)
      if (LayoutGroup* layout = g->GetComponent<LayoutGroup>()) layout->SetEnabled(false);
  }
}

void ViewSystem::ChangeViewTo(const std::string& view_name) {
  // Set before the lookup and the queue check, so it follows the latest request at once, even
  // while an earlier switch is still running.
  BackButton::NeedConfirm = view_name == "main";
  auto it = std::find_if(Views.begin(), Views.end(),
                         [&](const ViewItem& v) { return v.name == view_name; });
  if (it == Views.end()) return;
  if (!incoming_.empty()) {
    // Asking for the view already coming in cancels an earlier queued request: during a switch to
    // "game", "main" and then "game" leaves the queue empty and ends on "game".
    queued_ = view_name == incoming_ ? std::string() : view_name;
    return;
  }
  const ViewItem view = *it;
  const bool hasCurrent = static_cast<bool>(currentView.canvasGroup);
  if (hasCurrent && currentView.name == view.name && currentView.canvasGroup == view.canvasGroup)
    return;
  // From here until PopViewIn ends, further requests are queued. The routines take their view by
  // value, as they outlive this call and currentView changes under them.
  incoming_ = view.name;
  if (hasCurrent) StartRoutine(PopViewOut(currentView));
  StartRoutine(PopViewIn(view));
}

void ViewSystem::OnDisable() {
  // A name left in incoming_ after the routines were cut short would make every later request
  // queue behind a switch that never ends.
  incoming_.clear();
  queued_.clear();
  // The app-wide flags go back to their defaults, so a scene left in the middle of a switch
  // (or on a view without confirmation) does not leave the next game's back button dead.
  BackButton::Interactable = true;
  BackButton::NeedConfirm = true;
}

Routine ViewSystem::PopViewOut(ViewItem view) {
  const float half = swithTime / 2;
  BackButton::Interactable = false;
  if (CanvasGroup* group = view.canvasGroup.get()) {
    group->interactable = false;
    if (view.animate_childs) {
      const std::vector<SceneObject*> children = DirectChildren(group->gameObject());
      const float d = ChildDuration(children.size());
      for (size_t a = 0; a < children.size(); ++a) {
        SceneObject* child = children[a];
        const float delay = 0.1f * static_cast<float>(a);
        if (RectTransform* rt = child->GetComponent<RectTransform>()) {
          const Vec2 place = rt->anchoredPosition;
          const ObjectRef ref(child);
          const Ref<RectTransform> rtRef(rt);
          Eased(Tweens::MoveAnchored(rt, place - Vec2{0, kDrop}, std::max(0.0f, d)), curvePopOut)
              .SetDelay(delay)
              .OnComplete([ref, rtRef, place] {
                if (!ref || !rtRef) return;
                // PopViewIn takes the position it finds as the resting place, so the drop must be
                // undone here; otherwise the view would sit kDrop lower at each return. Kill also
                // ends the endless rocking, and the rotation is then reset so that tilts do not
                // add up.
                rtRef->anchoredPosition = place;
                Tweens::Kill(ref.get());
                ref->SetLocalRotation(0);
              });
        }
        FadeGroup(EnsureGroup(child), 0, d, delay);
      }
    } else {
      FadeGroup(group, 0, half);
    }
  }
  co_await WaitSeconds(half);
  if (CanvasGroup* group = view.canvasGroup.get()) group->gameObject()->SetActive(false);
  BackButton::Interactable = true;
}

Routine ViewSystem::PopViewIn(ViewItem view) {
  const float half = swithTime / 2;
  BackButton::Interactable = false;
  // An animated view is given its whole half plus 0.1 s to leave, 1.1 s with swithTime 2. After a
  // plain view, or with none shown yet, the wait is 0.1 s and the two fades overlap.
  co_await WaitSeconds(currentView.animate_childs ? half + 0.1f : 0.1f);
  if (CanvasGroup* group = view.canvasGroup.get()) {
    group->gameObject()->SetActive(true);
    group->interactable = false;
    if (view.animate_childs) {
      // The root was made transparent in Start; here the children carry the fading, so the root
      // itself must be opaque.
      group->alpha = 1;
      const std::vector<SceneObject*> children = DirectChildren(group->gameObject());
      const float d = ChildDuration(children.size());
      SoundController* sound = appearSound ? SoundController::Instance() : nullptr;
      for (size_t a = 0; a < children.size(); ++a) {
        SceneObject* child = children[a];
        const float delay = 0.1f * static_cast<float>(a);
        if (sound) sound->PlayAudio(appearSound, false, 1, delay);
        EnsureGroup(child)->alpha = 0;
        if (RectTransform* rt = child->GetComponent<RectTransform>()) {
          const Vec2 place = rt->anchoredPosition;
          rt->anchoredPosition = place - Vec2{0, kDrop};
          Eased(Tweens::MoveAnchored(rt, place, std::max(0.0f, d)), curvePopIn).SetDelay(delay);
        }
        // The fade starts a tenth of the duration after the rise: with d 0.6 the first child
        // begins to appear at 0.06 s.
        FadeGroup(child->GetComponent<CanvasGroup>(), 1, d, 0.1f * d + delay);
        // Neighbours rock in opposite directions: even children first turn by 3 and then swing by
        // -6, odd ones the reverse. The loop has no end of its own; PopViewOut kills it.
        const float k = a % 2 == 0 ? 1.0f : -1.0f;
        const ObjectRef ref(child);
        Tweens::RotateLocal(child, 3 * k, 3, RotateMode::Relative)
            .SetEase(Ease::Linear)
            .OnComplete([ref, k] {
              if (!ref) return;
              Tweens::PunchRotation(ref.get(), -6 * k, 6, 0, 1)
                  .SetEase(Ease::Linear)
                  .SetLoops(-1);
            });
      }
    } else {
      FadeGroup(group, 1, half);
    }
  }
  co_await WaitSeconds(half);
  currentView = view;
  if (CanvasGroup* group = view.canvasGroup.get()) group->interactable = true;
  BackButton::Interactable = true;
  // Both names must be cleared before the call below, or ChangeViewTo would take the switch as
  // still running and queue the request again. currentView is already set, so the next pop-out
  // acts on the view just shown.
  incoming_.clear();
  if (!queued_.empty()) {
    std::string next;
    next.swap(queued_);
    ChangeViewTo(next);
  }
}

// Changes opacity alone: the root stays active and currentView stays set, so asking for the same
// view again does nothing.
void ViewSystem::FadeOutCurrentView() { FadeGroup(currentView.canvasGroup.get(), 0, 0.5f); }

}  // namespace pr

// ---- scene data ----
#include "platform/data/asset_fields.h"

namespace pr {

PR_REGISTER_RECORD(ViewSystem::ViewItem) {
  t.Field("name", &ViewSystem::ViewItem::name);
  t.Field("canvasGroup", &ViewSystem::ViewItem::canvasGroup);
  t.Field("animate_childs", &ViewSystem::ViewItem::animate_childs);
}

PR_REGISTER_COMPONENT(ViewSystem) {
  t.Field("curvePopIn", &ViewSystem::curvePopIn);
  t.Field("curvePopOut", &ViewSystem::curvePopOut);
  t.Field("Views", &ViewSystem::Views);
  t.Field("currentView", &ViewSystem::currentView);
  t.Field("swithTime", &ViewSystem::swithTime);
  t.Field("appearSound", &ViewSystem::appearSound);
  t.Op("ChangeViewTo", &ViewSystem::ChangeViewTo);
  t.Op("FadeOutCurrentView", &ViewSystem::FadeOutCurrentView);
}

}  // namespace pr
