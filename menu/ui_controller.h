#pragma once
// The menu scene's controller: one horizontally scrolling row of menu items (15 game buttons,
// then 2 promotion buttons), the options button that opens the options screen behind the
// parent gate, the volume slider, and the links to the store and the privacy page.
//
// The row is two parallel sets of objects. The menu items are world sprites with colliders
// (children of GameButtonsParent); their places are empty interface slots (children of
// GameButtonsUIParent, the content of a horizontal scroll view). Each item follows its slot
// every frame, so scrolling the interface content scrolls the items.
#include <string>
#include <vector>

#include "app/singleton.h"
#include "platform/core/object.h"

namespace pr {

class ParentController;
class RectTransform;
class Slider;
class SortingGroup;

class UIController : public Singleton<UIController> {
 public:
  // One order of the row: the codeNames of the menu items from left to right.
  struct GamesOrder {
    std::vector<std::string> order;
  };

  // Items the start of the menu collects into GameButtons (the game buttons come first).
  static constexpr int kGameButtonCount = 15;
  static constexpr int kMenuItemCount = 17;
  // Local scale of a menu item on the main view.
  static constexpr float kItemScale = 3.12f;
  // Distance from slot 0 to the first item after the layout, world units.
  static constexpr float kFirstItemOffset = 1.415f;

  ObjectRef GameButtonsParent;
  Ref<SortingGroup> _gamesParentSortingGroup;
  Ref<RectTransform> GameButtonsUIParent;
  ObjectRef OptionsButton;
  Ref<ParentController> parentController;
  Ref<RectTransform> OptionsRect;
  Ref<Slider> AudioSlider;
  ObjectRef BackButton;
  std::vector<ObjectRef> GameButtons;
  std::vector<GamesOrder> GameOrders;
  int currentGamesOrder = 0;
  bool canClickGame = true;

  void Awake() override;
  void Start() override;

  void LoadGame(const std::string& sceneName);
  void OptionsButtonClick();
  void GoToOptions();
  void GoToMain();
  void ClickOnAd(const std::string& appCode);
  void GoRateApp();
  void GoPrivacyPolicy();
  void SliderUpdateAudioVolume(float value);
  void LoadSettings();
  void SetCanClickGame(bool state) { canClickGame = state; }
  void BuildMainView();
  void SetGamesOrder();
  void Rebuild() { SetGamesOrder(); }
};

}  // namespace pr
