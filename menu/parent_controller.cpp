/*
 * Runs one timed question round around a stored callback. ShowGate stores the action, sets the
 * window's starting pose and asks for a new problem; AnswerButton then schedules the action or
 * drops it, and schedules HideGate either way. Two flags guard the round: `animating` turns away
 * show, hide and answer calls during a pop, and `answered` allows one answer until GenerateProblem
 * clears it. Calls turned away are not queued.
 */
#include "menu/parent_controller.h"

#include <string>
#include <utility>

#include "menu/ui_controller.h"
#include "platform/ui/canvas.h"
#include "platform/timing/easing.h"
#include "platform/base/random.h"
#include "platform/data/register.h"
#include "platform/timing/tween.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace pr {
namespace {

constexpr float kAnswerDelay = 0.5f;  // colour shown, then the result, then the gate closes
// Pop-in starts at this scale and angle; pop-out returns to the scale but goes to the opposite
// angle, so the window turns 45, 0, -45 in one direction.
constexpr float kPopScale = 0.3f;
constexpr float kPopAngle = 45;
constexpr int kOptionCount = 4;

// The Image of the answer button a label sits on.
Image* ButtonImageOf(const Ref<Text>& label) {
  if (!label) return nullptr;
  SceneObject* button = label->gameObject()->parent();
  return button ? button->GetComponent<Image>() : nullptr;
}

CanvasGroup* GroupOf(const Ref<RectTransform>& gate) {
  return gate ? gate->gameObject()->GetComponent<CanvasGroup>() : nullptr;
}

// Drives a group's opacity; the tween stops by itself if the group goes.
TweenRef FadeGroup(CanvasGroup* group, float to, float duration) {
  if (!group) return {};
  Ref<CanvasGroup> ref(group);
  return Tweens::To<float>([ref] { return ref ? ref->alpha : 0.0f; },
                           [ref](float a) {
                             if (ref) ref->alpha = a;
                           },
                           to, duration)
      .SetTarget(group);
}

}  // namespace

void ParentController::Start() {
  // A gate already popping in (shown before this first frame) stays up.
  if (!animating) SetGateActive(false);
}

void ParentController::SetAnimating(bool value) {
  animating = value;
  if (CanvasGroup* group = GroupOf(Gate)) group->interactable = !value;
}

void ParentController::ShowGate(ParentPassAction passAction) {
  if (animating) return;
  // Calls left over from an earlier round must not act on this one: a late pass action
  // would open the way without this problem being solved.
  CancelInvoke("InvokePassAction");
  CancelInvoke("HideGate");
  SetGateActive(true);
  CanvasGroup* group = GroupOf(Gate);
  SceneObject* window = Window ? Window->gameObject() : nullptr;
  if (Gate) Tweens::Kill(Gate->gameObject());
  if (window) Tweens::Kill(window);
  if (group) group->alpha = 0;
  if (window) {
    window->SetLocalScale({kPopScale, kPopScale, 1});
    window->SetLocalRotation(kPopAngle);
  }
  FadeGroup(group, 1, animateTime);
  if (window) {
    // Scaling takes animateTime and turning twice that: with 0.3 the gate accepts answers after
    // 0.3 s, while the window settles until 0.6 s.
    Tweens::Scale(window, 1, animateTime).SetTarget(this).OnComplete([this] { OnCompleteGate(); });
    Tweens::RotateLocal(window, 0, animateTime * 2).SetEase(Ease::OutBack);
  } else {
    OnCompleteGate();
  }
  _parentPassAction = std::move(passAction);
  GenerateProblem();
}

void ParentController::HideGate() {
  if (animating) return;
  SetAnimating(true);
  SceneObject* window = Window ? Window->gameObject() : nullptr;
  if (Gate) Tweens::Kill(Gate->gameObject());
  // The pop-in's turn outlasts its scaling, so it can still be under way when the gate closes.
  if (window) Tweens::Kill(window);
  FadeGroup(GroupOf(Gate), 0, animateTime);
  if (window) {
    // Switching the gate off also clears `animating`, so this callback is what allows the next
    // ShowGate.
    Tweens::Scale(window, kPopScale, animateTime).SetTarget(this).OnComplete([this] {
      SetGateActive(false);
    });
    Tweens::RotateLocal(window, -kPopAngle, animateTime);
  } else {
    SetGateActive(false);
  }
}

void ParentController::AnswerButton(int id) {
  if (answered || animating) return;
  if (id < 0 || id >= static_cast<int>(answers.size()) || !answers[id]) return;
  Image* image = ButtonImageOf(answers[id]);
  if (answers[id]->text == std::to_string(correct_solve)) {
    if (image) Tweens::Tint(image, correctColor, kAnswerDelay);
    Invoke("InvokePassAction", kAnswerDelay, [this] { InvokePassAction(); });
  } else {
    if (image) Tweens::Tint(image, wrongColor, kAnswerDelay);
    _parentPassAction = nullptr;
    // Whoever opened the gate may have blocked the menu's taps. With the action dropped they are
    // given back here; after a right answer that is up to the action.
    if (UIController* ui = UIController::Instance()) ui->canClickGame = true;
  }
  answered = true;
  Invoke("HideGate", kAnswerDelay, [this] { HideGate(); });
}

// Showing leaves `animating` on until OnCompleteGate clears it; hiding clears it at once. The flag
// changes even when no Gate is set.
void ParentController::SetGateActive(bool isActive) {
  SetAnimating(isActive);
  if (!Gate) return;
  SceneObject* gate = Gate->gameObject();
  gate->SetActive(isActive);
  if (isActive) gate->SetAsLastSibling();
}

void ParentController::OnCompleteGate() { SetAnimating(false); }

void ParentController::GenerateProblem() {
  const int a = Random::Range(3, 10);
  const int b = Random::Range(1, 10);
  correct_solve = a + b;
  if (problem) problem->text = std::to_string(a) + " + " + std::to_string(b) + " = ?";

  // The right sum goes first, then three different wrong ones. For 7 + 5 the list may be 12, 9,
  // 15, 6; 7 and 5 are refused because they stand in the problem. At most five different values
  // are refused, far fewer than the range offers, so the loop ends.
  std::vector<int> options{correct_solve};
  while (static_cast<int>(options.size()) < kOptionCount) {
    const int candidate = Random::Range(5, 20);
    bool taken = candidate == a || candidate == b;
    for (int o : options) taken = taken || o == candidate;
    if (!taken) options.push_back(candidate);
  }

  // A random start, then round the list: from k = 2 the labels show 15, 6, 12, 9, so the right sum
  // is on the third. k indexes `options` directly, so Random::Range must leave out its upper
  // bound. An unset label still uses up its option.
  int k = Random::Range(0, kOptionCount);
  for (const Ref<Text>& label : answers) {
    if (label) {
      label->text = std::to_string(options[k]);
      if (Image* image = ButtonImageOf(label)) {
        // A tint left from the last answer would paint over the normal colour.
        Tweens::Kill(image);
        image->color = normalColor;
      }
    }
    k = (k + 1) % kOptionCount;
  }
  answered = false;
}

void ParentController::InvokePassAction() {
  // A copy runs: the action may show the gate again and replace the stored one.
  if (ParentPassAction action = _parentPassAction) action();
}

PR_REGISTER_COMPONENT(ParentController) {
  t.Field("Gate", &ParentController::Gate);
  t.Field("Window", &ParentController::Window);
  t.Field("problem", &ParentController::problem);
  t.Field("answers", &ParentController::answers);
  t.Field("normalColor", &ParentController::normalColor);
  t.Field("correctColor", &ParentController::correctColor);
  t.Field("wrongColor", &ParentController::wrongColor);
  t.Field("answered", &ParentController::answered);
  t.Field("animateTime", &ParentController::animateTime);
  t.Field("animating", &ParentController::animating);
  t.Field("correct_solve", &ParentController::correct_solve);
  t.Op("AnswerButton", &ParentController::AnswerButton);
  t.Op("HideGate", &ParentController::HideGate);
}

}  // namespace pr
