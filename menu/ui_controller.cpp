/*
 * Runs the menu: it lays out the row, switches between the main view and the options, and passes
 * on game, store and privacy requests. Start collects the game buttons, builds the row, loads the
 * volume and ends in GoToMain, which puts the menu in its normal state. `canClickGame` is the
 * shared lock on the row's taps: the calls that open the gate clear it, and a wrong answer, the
 * store action or GoToMain sets it again.
 */
#include "menu/ui_controller.h"

#include "app/app_config.h"
#include "app/data_controller.h"
#include "app/in_app_review.h"
#include "app/links.h"
#include "app/loader.h"
#include "app/sound_controller.h"
#include "framework/click.h"
#include "menu/game_menu_item.h"
#include "menu/parent_controller.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/register.h"
#include "platform/data/scene_manager.h"
#include "platform/render/sorting.h"
#include "platform/ui/controls.h"

namespace pr {

namespace {

void PlayPop() {
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("pop");
}

void SetShown(ObjectRef& object, bool shown) {
  if (SceneObject* o = object.get()) o->SetActive(shown);
}

GameMenuItem* ItemOf(SceneObject* object) {
  return object ? object->GetComponent<GameMenuItem>() : nullptr;
}

}  // namespace

void UIController::Awake() {
  Singleton<UIController>::Awake();
  // Button taps on the row's items ask the menu first. The hook stays set: without a menu
  // (in a game) it allows every tap, and a reloaded menu's controller answers through it.
  Click::menuAllowsTaps = [] {
    UIController* ui = UIController::Instance();
    return !ui || ui->canClickGame;
  };
}

void UIController::Start() {
  SceneObject* parent = GameButtonsParent.get();
  if (parent) {
    _gamesParentSortingGroup = parent->GetComponent<SortingGroup>();
    // The list is also a scene field, so entries may already be there. It is filled before
    // SetGamesOrder rearranges the children, while the game buttons still come first; the
    // promotion items are left out.
    GameButtons.clear();
    for (size_t i = 0; i < parent->childCount() && i < kGameButtonCount; ++i)
      GameButtons.emplace_back(parent->GetChild(i));
  }
  // The slider reports its value to code listeners only (bound calls get no arguments).
  if (Slider* slider = AudioSlider.get())
    slider->onValueChanged.AddListener([this](float v) { SliderUpdateAudioVolume(v); });
  BuildMainView();
  LoadSettings();
  Loader::Ensure();
  GoToMain();
}

void UIController::LoadGame(const std::string& sceneName) {
  // A game whose scene is not in this build opens nothing; the menu stays as it is.
  if (!SceneManager::SceneExists(sceneName)) {
    LogWarning("[MyLog] Game not in this build: " + sceneName);
    if (SoundController* sound = SoundController::Instance()) sound->PlayWrong();
    return;
  }
  if (Loader* loader = Loader::Instance()) loader->StartLoadScene(sceneName);
}

void UIController::OptionsButtonClick() {
  // Blocks the row while the gate and then the options are up. GoToOptions leaves it blocked;
  // GoToMain frees it.
  canClickGame = false;
  PlayPop();
  if (ParentController* gate = ParentController::Instance())
    gate->ShowGate([] {
      // Looked up again when the action runs, half a second after the answer, instead of holding
      // on to this controller.
      if (UIController* ui = UIController::Instance()) ui->GoToOptions();
    });
}

void UIController::GoToOptions() {
  if (SortingGroup* group = _gamesParentSortingGroup.get()) group->SetEnabled(true);
  if (RectTransform* options = OptionsRect.get()) options->gameObject()->SetActive(true);
  SetShown(BackButton, true);
  SetShown(OptionsButton, false);
}

void UIController::GoToMain() {
  canClickGame = true;
  SetShown(BackButton, false);
  if (RectTransform* options = OptionsRect.get()) options->gameObject()->SetActive(false);
  SetShown(OptionsButton, true);
  // The slider's handler only sets the value; saving waits until the player is back here.
  if (DataController* data = DataController::Instance()) data->Save();
  if (SortingGroup* group = _gamesParentSortingGroup.get()) group->SetEnabled(false);
  SceneObject* parent = GameButtonsParent.get();
  for (ObjectRef& ref : GameButtons) {
    SceneObject* button = ref.get();
    if (!button) continue;
    if (parent && button->parent() != parent) button->SetParent(parent, false);
    // All buttons land on one spot; with scrollMode on, each then moves to its slot, which holds
    // the layout made by BuildMainView.
    button->SetLocalPosition({0, 0, 0});
    button->SetLocalScale({kItemScale, kItemScale, 0});
    if (GameMenuItem* item = ItemOf(button)) item->scrollMode = true;
  }
  // Goes over all children, so the promotion items become tappable too, though GameButtons does
  // not hold them.
  if (parent)
    for (const auto& child : parent->children())
      if (Click* click = child->GetComponent<Click>()) click->SetInteractable(true);
}

void UIController::ClickOnAd(const std::string& appCode) {
  canClickGame = false;
  PlayPop();
  const Promotion* promo = AppConfig::Get().FindPromotion(appCode);
  if (!promo) return;
  const std::string storeId = promo->storeId;
  if (ParentController* gate = parentController.get())
    gate->ShowGate([storeId] {
      // The gate leaves the lock alone after a right answer, so the action frees it before going
      // to the store.
      if (UIController* ui = UIController::Instance()) ui->canClickGame = true;
      OpenStorePage(storeId);
    });
}

void UIController::GoRateApp() { OpenStorePage(AppConfig::Get().packageId); }

void UIController::GoPrivacyPolicy() { OpenPrivacyPolicy(); }

void UIController::SliderUpdateAudioVolume(float value) {
  if (DataController* data = DataController::Instance()) data->audio_volume = value;
  if (SoundController* sound = SoundController::Instance()) sound->UpdateVolume(value);
}

void UIController::LoadSettings() {
  Slider* slider = AudioSlider.get();
  DataController* data = DataController::Instance();
  if (slider && data) slider->SetValue(data->audio_volume);
}

void UIController::BuildMainView() {
  SceneObject* items = GameButtonsParent.get();
  RectTransform* slots = GameButtonsUIParent.get();
  if (!items || !slots || items->childCount() == 0 || slots->gameObject()->childCount() == 0)
    return;
  SceneObject* slotParent = slots->gameObject();
  // The first item lands a little right of slot 0; the row keeps its spacing.
  const float u = InterfaceToWorld(*slotParent->GetChild(0)).x;
  const float b = items->GetChild(0)->position().x;
  // With slot 0 at x = -6 and the first item at -2, the shift is -4 + 1.415 = -2.585, which puts
  // that item at -4.585. All items move by the same amount.
  const float shift = (u - b) + kFirstItemOffset;
  for (const auto& item : items->children()) {
    Vec3 p = item->position();
    p.x += shift;
    item->SetPosition(p);
  }
  // The slots take the items' places, and the content is wide enough to scroll to the end.
  for (size_t i = 0; i < slotParent->childCount() && i < items->childCount(); ++i)
    MoveInterfaceToWorld(*slotParent->GetChild(i), items->GetChild(i)->position());
  auto anchoredX = [](SceneObject* o) {
    auto* r = o ? o->GetComponent<RectTransform>() : nullptr;
    return r ? r->anchoredPosition.x : 0.0f;
  };
  // Measured after the slots have moved, since the move sets their distances. A span of 1000 gives
  // a sizeDelta of 1200, a fifth more than the slots spread over.
  const float span = anchoredX(slotParent->GetChild(slotParent->childCount() - 1)) -
                     anchoredX(slotParent->GetChild(0));
  slots->sizeDelta = {1.2f * span, 0};
  // Pairs by position in the two lists; SetGamesOrder then changes the pairs of the items it
  // names, so it must come after.
  for (size_t i = 0; i < items->childCount() && i < slotParent->childCount(); ++i)
    if (GameMenuItem* item = ItemOf(items->GetChild(i))) item->ui_item = slotParent->GetChild(i);
  SetGamesOrder();
  if (engine().time().realTime > 60)
    if (InAppReview* review = InAppReview::Instance()) review->RequestReview();
}

void UIController::SetGamesOrder() {
  SceneObject* items = GameButtonsParent.get();
  RectTransform* slots = GameButtonsUIParent.get();
  if (!items || !slots || currentGamesOrder < 0 ||
      currentGamesOrder >= static_cast<int>(GameOrders.size()))
    return;
  const std::vector<std::string>& order = GameOrders[currentGamesOrder].order;
  SceneObject* slotParent = slots->gameObject();
  for (size_t index = 0; index < order.size() && index < kMenuItemCount; ++index) {
    // The search runs to the end, so of two items with the same codeName the last wins; the
    // children are rearranged only after the loop over them.
    SceneObject* found = nullptr;
    for (const auto& child : items->children())
      if (GameMenuItem* item = ItemOf(child.get()); item && item->codeName == order[index])
        found = child.get();
    // Names already handled keep their new places, and the items after them keep their earlier
    // slots.
    if (!found) {
      LogError("GameMenuItem not found: " + order[index]);
      return;
    }
    // Each found item goes to the end, so once all names are done they stand in the listed order:
    // A B C with the order C, A, B becomes A B C, then B C A, then C A B. Items not named end up
    // in front. Each name needs a slot at its own index.
    found->SetAsLastSibling();
    ItemOf(found)->ui_item = slotParent->GetChild(index);
  }
}

PR_REGISTER_RECORD(UIController::GamesOrder) { t.Field("order", &UIController::GamesOrder::order); }

PR_REGISTER_COMPONENT(UIController) {
  t.Field("GameButtonsParent", &UIController::GameButtonsParent);
  t.Field("_gamesParentSortingGroup", &UIController::_gamesParentSortingGroup);
  t.Field("GameButtonsUIParent", &UIController::GameButtonsUIParent);
  t.Field("OptionsButton", &UIController::OptionsButton);
  t.Field("parentController", &UIController::parentController);
  t.Field("OptionsRect", &UIController::OptionsRect);
  t.Field("AudioSlider", &UIController::AudioSlider);
  t.Field("BackButton", &UIController::BackButton);
  t.Field("GameButtons", &UIController::GameButtons);
  t.Field("GameOrders", &UIController::GameOrders);
  t.Field("currentGamesOrder", &UIController::currentGamesOrder);
  t.Field("canClickGame", &UIController::canClickGame);
  // Scene data finds these operations by name, so a changed string here needs the same change
  // there.
  t.Op("LoadGame", &UIController::LoadGame);
  t.Op("OptionsButtonClick", &UIController::OptionsButtonClick);
  t.Op("GoToOptions", &UIController::GoToOptions);
  t.Op("GoToMain", &UIController::GoToMain);
  t.Op("ClickOnAd", &UIController::ClickOnAd);
  t.Op("GoRateApp", &UIController::GoRateApp);
  t.Op("GoPrivacyPolicy", &UIController::GoPrivacyPolicy);
  t.Op("SliderUpdateAudioVolume", &UIController::SliderUpdateAudioVolume);
  t.Op("LoadSettings", &UIController::LoadSettings);
  t.Op("SetCanClickGame", &UIController::SetCanClickGame);
  t.Op("BuildMainView", &UIController::BuildMainView);
  t.Op("SetGamesOrder", &UIController::SetGamesOrder);
  t.Op("Rebuild", &UIController::Rebuild);
}

}  // namespace pr
