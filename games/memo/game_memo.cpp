/*
 * Plays the memory levels from the choice view through to the celebration. StartLevel launches a
 * routine that picks the level's cards into LevelCards, deals each picture to two of them and lets
 * them take taps. A tapped card reports through the shared CardOpened event. The first goes to
 * card_1, the second to card_2, and CheckCards then compares them. That routine reopens play,
 * starts the next level or completes the game. StopLevel must precede a new start, because both
 * routines work on the same cards.
 */
#include "games/memo/game_memo.h"

#include <algorithm>
#include <string>

#include "app/extensions.h"
#include "app/sound_controller.h"
#include "framework/victory.h"
#include "framework/view_system.h"
#include "platform/core/engine.h"
#include "platform/data/register.h"
#include "platform/device/prefs.h"
#include "platform/ui/image.h"

namespace pr {

// The ranges do not overlap: 4 cards use pictures 0-1, 6 cards use 2-4 and 12 cards use 5-10, so
// no picture returns in another level.
GameMemo::LevelInfo GameMemo::Level(int level) {
  switch (level) {
    case 1:
      return {0, 4, 0};
    case 2:
      return {4, 6, 2};
    default:
      return {10, 12, 5};
  }
}

void GameMemo::OnEnable() {
  Game::OnEnable();
  opened_ = MemoCard::CardOpened.Subscribe([this](MemoCard* card) { OnCardOpened(card); });
}

void GameMemo::OnDisable() {
  opened_.Reset();
  StopLevel();
  Game::OnDisable();
}

void GameMemo::Start() {
  instance = this;
  Game::Start();
  // Shuffled once for the scene, so a level played again deals the same pictures to new places.
  Extensions::Shuffle(Images);
  if (Prefs::GetInt(kLandedKey) != 0) {
    ChangeView("main");
  } else {
    StartLevel(1);
    Prefs::SetInt(kLandedKey, 1);
  }
}

void GameMemo::OnDestroy() {
  // Cleared only if it still points here, so a game that has taken over the pointer keeps it.
  if (instance == this) instance = nullptr;
}

void GameMemo::ChangeView(const std::string& name) {
  view_ = name;
  if (ViewSystem* views = viewSystem.get()) views->ChangeViewTo(name);
}

void GameMemo::StopLevel() {
  if (isActiveAndEnabled()) {
    StopRoutine(levelRoutine_);
    StopRoutine(checkRoutine_);
  }
  // The handles and turned cards are forgotten even when the component is inactive and the stops
  // are skipped.
  levelRoutine_ = {};
  checkRoutine_ = {};
  card_1 = nullptr;
  card_2 = nullptr;
}

bool GameMemo::busy() const {
  const RoutineScheduler& routines = engine().routines();
  return routines.IsRunning(levelRoutine_) || routines.IsRunning(checkRoutine_);
}

void GameMemo::StartLevel(int level_num) {
  // Two fingers on two level buttons, or a level ending while another is chosen: the last
  // call wins and nothing of the earlier one is left running.
  StopLevel();
  // A level played after a return to the level choice may end in the celebration again.
  state = State::Animation;
  ChangeView("game");
  levelRoutine_ = StartRoutine(StartLevelAnimated(level_num));
}

Routine GameMemo::StartLevelAnimated(int levelNum) {
  // LevelCards still holds the previous level here; its cards turn back, and the 0.5 s wait
  // outlasts their 0.4 s turn.
  for (const Ref<MemoCard>& card : LevelCards)
    if (MemoCard* c = card.get()) c->SetCardState(false, false);
  co_await WaitSeconds(0.5f);

  correctPairsCount = 0;
  currentLevel = levelNum;
  const LevelInfo level = Level(levelNum);
  LevelCards.clear();
  for (int i = level.firstCard; i < level.firstCard + level.cards; ++i)
    if (i < static_cast<int>(AllCards.size())) LevelCards.push_back(AllCards[i]);
  co_await WaitSeconds(0.1f);

  const int layout = std::clamp(levelNum, 1, kLevels) - 1;
  for (int i = 0; i < static_cast<int>(LevelsParents.size()); ++i)
    if (SceneObject* parent = LevelsParents[i].get()) parent->SetActive(i == layout);
  SetCardsActive(false);
  std::vector<Ref<Image>> pictures;
  const int pairs = static_cast<int>(LevelCards.size()) / 2;
  // Each picture goes in twice: level 2 has 6 cards, so 3 pairs, and takes pictures 2, 3 and 4.
  for (int p = level.firstPicture;
       p < level.firstPicture + pairs && p < static_cast<int>(Images.size()); ++p) {
    pictures.push_back(Images[p]);
    pictures.push_back(Images[p]);
  }
  Extensions::Shuffle(pictures);
  for (size_t i = 0; i < LevelCards.size() && i < pictures.size(); ++i) {
    MemoCard* card = LevelCards[i].get();
    const Image* source = pictures[i].get();
    if (!card || !source) continue;
    if (Image* face = card->picture.get()) face->sprite = source->sprite;
    // The name is what CheckCards compares, so both cards of a picture must get it.
    card->gameObject()->SetName(source->gameObject()->name());
    // Laid out afresh: the cover up, whatever an interrupted visit left.
    card->ShowFace(false);
    card->AnimateCardEnabled(true, 0.4f);
  }
  co_await WaitSeconds(0.4f);
  SetCardsActive(true);
}

void GameMemo::OnCardOpened(MemoCard* card) {
  // The event is shared by every card of the app: only this level's cards count.
  if (std::find(LevelCards.begin(), LevelCards.end(), Ref<MemoCard>(card)) == LevelCards.end())
    return;
  if (!card_1) {
    card_1 = card;
  } else if (!card_2) {
    card_2 = card;
    // Taps close for the whole level until CheckCards has judged the pair, so no third card can
    // open.
    SetCardsActive(false);
    checkRoutine_ = StartRoutine(CheckCards());
  }
}

void GameMemo::SetCardsActive(bool isActive) {
  for (const Ref<MemoCard>& card : LevelCards)
    if (MemoCard* c = card.get()) c->active = isActive;
}

Routine GameMemo::CheckCards() {
  co_await WaitSeconds(0.4f);
  MemoCard* first = card_1.get();
  MemoCard* second = card_2.get();
  const bool equal =
      first && second && first->gameObject()->name() == second->gameObject()->name();
  co_await WaitSeconds(0.2f);
  // Read again after the wait, since a card may have gone meanwhile.
  first = card_1.get();
  second = card_2.get();
  if (equal && first && second) {
    first->Celebrate();
    second->Celebrate();
    if (SoundController* sound = SoundController::Instance()) sound->PlaySound("clamps");
    card_1 = nullptr;
    card_2 = nullptr;
    correctPairsCount += 1;
    // With 4 cards the level ends at the second pair; before that, play simply reopens.
    if (correctPairsCount != static_cast<int>(LevelCards.size()) / 2) {
      SetCardsActive(true);
      co_return;
    }
    if (SoundController* sound = SoundController::Instance()) sound->PlaySound("complete_stage");
    co_await WaitSeconds(1);
    for (const Ref<MemoCard>& card : LevelCards)
      if (MemoCard* c = card.get()) c->AnimateCardEnabled(false, 0.4f);
    co_await WaitSeconds(0.5f);
    // StartLevel stops this very routine through StopLevel, so no further work may follow the
    // call.
    if (currentLevel >= kLevels)
      Complete();
    else
      StartLevel(currentLevel + 1);
    co_return;
  }
  // Taps reopen at once below, but each card refuses them until its turn ends and sets `closed`.
  if (first) first->SetCardState(false, false);
  if (second) second->SetCardState(false, false);
  card_1 = nullptr;
  card_2 = nullptr;
  SetCardsActive(true);
}

void GameMemo::BackButtonClick() {
  // Read before the state is overwritten below.
  const bool celebrating = state == State::Complete;
  StopAllRoutines();
  StopLevel();
  if (view_ == "main") {
    LoadMainMenu();
    return;
  }
  // The celebration's routine fades the music back in at its end; it has just been stopped.
  if (celebrating)
    if (SoundController* sound = SoundController::Instance()) sound->SetMusicFadeOut(false);
  // Nothing of the level plays on while the choice shows; a new level resets it.
  state = State::Complete;
  SetCardsActive(false);
  ChangeView("main");
  for (const ObjectRef& parent : LevelsParents)
    if (SceneObject* p = parent.get()) p->SetActive(false);
  if (VictorySystem* victory = VictorySystem::Instance()) victory->Stop();
}

// LevelCards is not registered, as StartLevelAnimated refills it from AllCards.
PR_REGISTER_COMPONENT(GameMemo) {
  t.Base<Game>();
  t.Field("viewSystem", &GameMemo::viewSystem);
  t.Field("Images", &GameMemo::Images);
  t.Field("AllCards", &GameMemo::AllCards);
  t.Field("LevelsParents", &GameMemo::LevelsParents);
  t.Op("StartLevel", &GameMemo::StartLevel);
  t.Op("SetCardsActive", &GameMemo::SetCardsActive);
}

}  // namespace pr
