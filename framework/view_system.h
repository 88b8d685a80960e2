#pragma once
// Several interface screens inside one scene ("main" to pick a level, "game" to play,
// "sizes" in the puzzle). ChangeViewTo drops the old view out and brings the new one in at
// the same time: a view either fades as a whole or, with animate_childs, its direct
// children drop away and rise from below one after another and rock gently while shown.
//
// The switcher drives the back button's two app-wide flags: NeedConfirm is set exactly when
// "main" is chosen, and Interactable is cleared while a pop-out or pop-in runs (each
// routine sets it again when it ends, so taps come back once the pop-out is over).
//
// A change asked for while a switch runs waits for it to end and then runs (the last one
// asked for wins), so two views never come in together and a quick change back is not lost.
// A change to the view shown (or coming in, with nothing asked after it) does nothing.
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/ui/canvas.h"
#include "platform/timing/curve.h"
#include "platform/timing/routine.h"

namespace pr {

class ViewSystem : public Component {
 public:
  struct ViewItem {
    std::string name;
    // The view's interface root, with its group opacity and input switch.
    Ref<CanvasGroup> canvasGroup;
    bool animate_childs = false;
  };

  AnimationCurve curvePopIn;
  AnimationCurve curvePopOut;
  std::vector<ViewItem> Views;
  // Empty (no name, no root) until the first pop-in ends; set at the end of each pop-in.
  ViewItem currentView;
  float swithTime = 2;
  ClipPtr appearSound;

  // Every view transparent, then UIClean.
  void Start() override;
  // A switch cut short (the switcher disabled, its scene left) leaves nothing waiting, and the
  // back button's flags at their defaults.
  void OnDisable() override;

  void ChangeViewTo(const std::string& view_name);
  Routine PopViewIn(ViewItem view);
  Routine PopViewOut(ViewItem view);
  void FadeOutCurrentView();
  // At the end of the first frame: every view's root inactive, and the layout groups of
  // animated views off so that their moved children are not laid out again.
  Routine UIClean();

  // The per-child duration for a view root with `children` direct children.
  float ChildDuration(size_t children) const;

  // How far the children drop, in canvas units.
  static constexpr float kDrop = 500;

 private:
  void FadeGroup(CanvasGroup* group, float to, float duration, float delay = 0);

  std::string incoming_;  // the view whose pop-in runs, empty when no switch runs
  std::string queued_;    // asked for during that switch, to run when it ends
};

}  // namespace pr
