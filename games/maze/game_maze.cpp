/*
 * Runs a maze from the choice to the celebration as a chain of routines and tweens.
 * LevelButtonClick stops whatever was running and starts AnimatedLevelStart, which readies grid,
 * token, camera and loot and sets the token's isPlaying last. The token counts lootLeft down and
 * calls CompleteMaze at zero; Outro then starts the next maze or calls Complete. The kLandedKey
 * preference decides how the game opens, and view_ where Back leads. StopMaze has to run before a
 * maze is replaced or left, because the loot's pulses loop without end and the camera may still be
 * moving.
 */
#include "games/maze/game_maze.h"

#include <algorithm>

#include "app/helper.h"
#include "app/sound_controller.h"
#include "framework/back_button.h"
#include "framework/victory.h"
#include "framework/view_system.h"
#include "games/maze/player_maze.h"
#include "platform/core/engine.h"
#include "platform/data/register.h"
#include "platform/device/prefs.h"
#include "platform/physics/tile_grid.h"
#include "platform/render/camera.h"
#include "platform/timing/tween_wait.h"
#include "platform/ui/canvas.h"

namespace pr {

namespace {
constexpr Vec3 kCameraHome{0, 0, -10};
constexpr float kHomeSize = 5;
constexpr float kOutroSize = 2.5f;
}  // namespace

// Any class other than 2 and 3 gets the smallest extent.
Vec2 GameMaze::LevelExtent(int sizeClass) {
  switch (sizeClass) {
    case 2:
      return {20, 10};
    case 3:
      return {30, 14};
    default:
      return {10, 6};
  }
}

void GameMaze::Start() {
  instance = this;
  Game::Start();
  if (Camera* cam = Camera::Main()) _thisCamera = cam->gameObject();
  for (const MazeLevel& level : allLevels) {
    SceneObject* c = level.container.get();
    SceneObject* start = c ? c->GetChild(0) : nullptr;
    if (!start) continue;
    // Recorded before any tween runs: read during a pulse, a piece's scale could be up to 1.1
    // times its own.
    for (const auto& piece : start->children()) lootScales_.push_back({piece.get(), piece->localScale()});
  }
  if (PlayerMaze* token = player.get()) token->gameObject()->SetActive(false);
  levelRoutine_ = StartRoutine(Opening());
}

// Until the second is over view_ is still empty, so Back pressed that early leads to the maze
// choice, not to the menu.
Routine GameMaze::Opening() {
  co_await WaitRealSeconds(1);
  if (Prefs::GetInt(kLandedKey) == 0) {
    LevelButtonClick(0);
  } else {
    ChangeView("main");
    state = State::Complete;
    BackButton::NeedConfirm = true;
  }
}

void GameMaze::OnDisable() {
  StopMaze();
  Game::OnDisable();
}

void GameMaze::OnDestroy() {
  // Cleared only if it still points here, so that destroying an old game does not wipe the pointer
  // of a newer one.
  if (instance == this) instance = nullptr;
}

Camera* GameMaze::camera() const {
  SceneObject* o = _thisCamera.get();
  return o ? o->GetComponent<Camera>() : nullptr;
}

void GameMaze::ChangeView(const std::string& name) {
  // Remembered even without a view system, since BackButtonClick decides by view_.
  view_ = name;
  if (ViewSystem* views = viewSystem.get()) views->ChangeViewTo(name);
}

bool GameMaze::IsCurrentLoot(const SceneObject* piece) const {
  // A collected piece is inactive, so it stops counting although it stays in currentLoot until the
  // next maze.
  if (!piece || !piece->activeInHierarchy()) return false;
  return std::find(currentLoot.begin(), currentLoot.end(), ObjectRef(piece)) != currentLoot.end();
}

bool GameMaze::playing() const {
  const PlayerMaze* token = player.get();
  return token && token->isPlaying && token->gameObject()->activeInHierarchy();
}

void GameMaze::StopMaze() {
  if (isActiveAndEnabled()) {
    StopRoutine(levelRoutine_);
    StopRoutine(outroRoutine_);
  }
  levelRoutine_ = {};
  outroRoutine_ = {};
  if (SceneObject* cam = _thisCamera.get()) Tweens::Kill(cam);
  // One owner for the loot's growth and endless pulses: every replay starts from the scale
  // the scene gave each piece.
  for (const auto& [ref, scale] : lootScales_)
    if (SceneObject* piece = ref.get()) {
      // Killed before the scale is restored, or a running tween would write over it.
      Tweens::Kill(piece);
      piece->SetLocalScale(scale);
    }
  if (PlayerMaze* token = player.get()) {
    token->isPlaying = false;
    token->StopSlide();
  }
}

void GameMaze::LevelButtonClick(int levelID) {
  if (levelID < 0 || levelID >= static_cast<int>(allLevels.size())) return;
  // A second button, or a maze ending while another is chosen: the last call wins.
  StopMaze();
  state = State::Animation;
  ChangeView("game");
  BackButton::NeedConfirm = true;
  levelRoutine_ = StartRoutine(AnimatedLevelStart(levelID));
}

Routine GameMaze::AnimatedLevelStart(int levelID) {
  co_await WaitSeconds(1);
  PlayerMaze* token = player.get();
  SceneObject* container = allLevels[static_cast<size_t>(levelID)].container.get();
  SceneObject* start = container ? container->GetChild(0) : nullptr;
  if (!token || !start) co_return;
  state = State::Playing;
  currentLevel = container;
  currentLoot.clear();
  // The loot stays hidden during the zoom and is shown again below, once the camera has arrived.
  for (const auto& piece : start->children()) piece->SetActive(false);

  TileGrid* grid = container->GetComponentInChildren<TileGrid>(true);
  token->tilemap = grid;
  token->cellSize = grid ? grid->cellSize : 1;
  token->isPlaying = false;
  token->StopSlide();
  const Vec3 startAt = start->position();
  token->gameObject()->SetPosition({startAt.x, startAt.y, token->gameObject()->position().z});

  for (const MazeLevel& level : allLevels) {
    const bool current = level.container == currentLevel;
    if (SceneObject* c = level.container.get()) c->SetActive(current);
    if (SceneObject* p = level.player.get()) p->SetActive(current);
  }
  token->gameObject()->SetActive(true);

  CalculateCamSize(Helper::GetIntFromString(container->name()));

  SceneObject* camObject = _thisCamera.get();
  Camera* cam = camera();
  if (camObject && cam) {
    Tweens::Kill(camObject);
    const Vec3 tokenAt = token->gameObject()->position();
    camObject->SetPosition({tokenAt.x, tokenAt.y, kCameraHome.z});
    cam->orthographicSize = 1;
    Tweens::OrthoSize(cam, camSize, kZoomSeconds);
    // Only the move is awaited; the zoom beside it has the same length, so both are done when the
    // loot appears.
    TweenRef move = Tweens::Move(camObject, kCameraHome, kZoomSeconds);
    co_await WaitForTween(move);
  }

  for (const auto& [ref, scale] : lootScales_) {
    SceneObject* piece = ref.get();
    // lootScales_ holds the loot of all mazes; the parent check picks out this one's.
    if (!piece || piece->parent() != start) continue;
    currentLoot.push_back(piece);
    piece->SetActive(true);
    piece->SetLocalScale({0, 0, scale.z});
    const Vec3 own = scale;
    Tweens::Scale(piece, own, 0.5f)
        .SetEase(Ease::OutBack)
        .OnComplete([piece, own] {
          // Each leg lasts 0.5 s and the height starts one leg later, so the two alternate: at 0.5
          // s the piece is at 1.1 times its width and normal height, at 1 s at normal width and
          // 1.1 times its height.
          Tweens::ScaleX(piece, own.x * 1.1f, 0.5f).SetLoops(-1, LoopType::Yoyo);
          Tweens::ScaleY(piece, own.y * 1.1f, 0.5f).SetDelay(0.5f).SetLoops(-1, LoopType::Yoyo);
        });
  }
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("swish");
  lootLeft = static_cast<int>(currentLoot.size());
  // Last on purpose: the token ignores moves and loot until this is set, so nothing can be
  // collected before lootLeft holds the full count.
  token->isPlaying = true;
}

// The orthographic size is half the visible height, so dividing by 1.8 instead of 2 lets the maze
// fill 90% of it. A screen narrower than the maze is fitted by width instead. Class 1 (10 by 6) on
// a 4:3 screen: 6 / 1.8 = 3.33, times 1.667 / 1.333 gives 4.17, which shows 11.1 units across for
// a maze 10 wide.
void GameMaze::CalculateCamSize(int levelSize) {
  const Vec2 e = LevelExtent(levelSize);
  const float r = Helper::screenRatio();
  camSize = e.y / 1.8f;
  if (r > 0 && r < e.x / e.y) camSize = e.y / 1.8f * (e.x / e.y) / r;
}

void GameMaze::LootPicked() {
  lootLeft -= 1;
  if (lootLeft == 0) CompleteMaze();
}

void GameMaze::CompleteMaze() {
  BackButton::NeedConfirm = false;
  // Ends input and collecting, but a slide under way runs on to its end.
  if (PlayerMaze* token = player.get()) token->isPlaying = false;
  StopRoutine(outroRoutine_);
  outroRoutine_ = StartRoutine(Outro());
}

Routine GameMaze::Outro() {
  SceneObject* camObject = _thisCamera.get();
  Camera* cam = camera();
  PlayerMaze* token = player.get();
  if (camObject && cam && token) {
    Tweens::Kill(camObject);
    // Where the token comes to rest: the last piece may be picked up mid-slide.
    const Vec3 at = token->restingPosition();
    // This move takes 3 s while the routine waits 2; if another maze follows, its StopMaze ends
    // the rest.
    Tweens::Move(camObject, {at.x, at.y, kCameraHome.z}, kZoomSeconds);
    Tweens::OrthoSize(cam, kOutroSize, 2);
  }
  co_await WaitSeconds(2);
  if (Prefs::GetInt(kLandedKey) != 0) {
    Complete();
  } else if (currentLevelId < kFirstVisitMazes - 1) {
    // The first visit plays ids 0 to 5: after id 4 this moves on to 5, and after 5 the branch
    // below celebrates.
    currentLevelId += 1;
    LevelButtonClick(currentLevelId);
  } else {
    Complete();
    // Written only after the last maze of the run, so a visit cut off earlier without Back starts
    // again from maze 0.
    Prefs::SetInt(kLandedKey, 1);
  }
}

void GameMaze::BackButtonClick() {
  // Read before GotoSelectMaze changes both values. The maze choice also has state Complete, so
  // the view is needed to tell the two apart.
  const bool celebrating = state == State::Complete && view_ == "game";
  // Leaving by Back ends the first-visit run for good: the next opening goes to the maze choice.
  Prefs::SetInt(kLandedKey, 1);
  StopAllRoutines();
  StopMaze();
  if (view_ != "main") {
    // The celebration's routine fades the music back in at its end; it has just been stopped.
    if (celebrating)
      if (SoundController* sound = SoundController::Instance()) sound->SetMusicFadeOut(false);
    GotoSelectMaze();
    return;
  }
  if (ViewSystem* views = viewSystem.get()) views->FadeOutCurrentView();
  LoadMainMenu();
}

void GameMaze::GotoSelectMaze() {
  ChangeView("main");
  for (const MazeLevel& level : allLevels) {
    if (SceneObject* c = level.container.get()) c->SetActive(false);
    if (SceneObject* p = level.player.get()) p->SetActive(false);
  }
  currentLevel = nullptr;
  currentLoot.clear();
  lootLeft = 0;
  if (PlayerMaze* token = player.get()) token->gameObject()->SetActive(false);
  state = State::Complete;
  if (VictorySystem* victory = VictorySystem::Instance()) victory->Stop();
  // The choice shows over the plain backdrop, framed as the scene starts.
  if (SceneObject* camObject = _thisCamera.get()) camObject->SetPosition(kCameraHome);
  if (Camera* cam = camera()) cam->orthographicSize = kHomeSize;
}

PR_REGISTER_RECORD(GameMaze::MazeLevel) {
  t.Field("container", &GameMaze::MazeLevel::container);
  t.Field("player", &GameMaze::MazeLevel::player);
}

PR_REGISTER_COMPONENT(GameMaze) {
  t.Base<Game>();
  t.Field("viewSystem", &GameMaze::viewSystem);
  t.Field("allLevels", &GameMaze::allLevels);
  t.Field("player", &GameMaze::player);
  // Overwritten by CalculateCamSize whenever a maze starts.
  t.Field("camSize", &GameMaze::camSize);
  t.Op("LevelButtonClick", &GameMaze::LevelButtonClick);
  t.Op("GotoSelectMaze", &GameMaze::GotoSelectMaze);
}

}  // namespace pr
