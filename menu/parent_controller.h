#pragma once
// The parent gate: adult-only actions wait behind a small addition problem. ShowGate pops the
// gate up over the menu with a problem ("7 + 5 = ?") and four numbered answer buttons; the
// right answer runs the pass action, a wrong one closes the gate without it, and either way
// the gate closes itself half a second later.
//
// While the gate pops in or out (`animating`) the answer buttons take no taps: the gate's
// CanvasGroup is made non-interactable (it still blocks the taps) and AnswerButton checks the
// flag too, so no answer is ever taken before the problem has fully appeared.
#include <functional>
#include <vector>

#include "app/singleton.h"
#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

class RectTransform;
class Text;

class ParentController : public Singleton<ParentController> {
 public:
  using ParentPassAction = std::function<void()>;

  // The whole overlay; it carries the CanvasGroup that fades it.
  Ref<RectTransform> Gate;
  // The dialog panel, scaled and turned as it pops in and out.
  Ref<RectTransform> Window;
  Ref<Text> problem;
  // The answer labels; each label's parent is its button, whose Image shows the state.
  std::vector<Ref<Text>> answers;
  Color normalColor = Color::White();
  Color correctColor{0.361f, 0.769f, 0.290f, 1};
  Color wrongColor{0.949f, 0.263f, 0.294f, 1};
  bool answered = false;
  float animateTime = 0.3f;
  bool animating = false;
  int correct_solve = 0;
  ParentPassAction _parentPassAction;

  void Start() override;

  // Pops the gate up with a new problem; `passAction` runs once it is solved. Ignored (the
  // call is lost) while the gate is popping in or out.
  void ShowGate(ParentPassAction passAction);
  void HideGate();
  // The answer button `id` (an index into `answers`) was pressed.
  void AnswerButton(int id);
  void SetGateActive(bool isActive);
  void OnCompleteGate();
  // A new problem on the labels, the right answer on a random button, all buttons normal.
  void GenerateProblem();
  void InvokePassAction();

 private:
  void SetAnimating(bool value);
};

}  // namespace pr
