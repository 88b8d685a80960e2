/*
 * Runs the tangram: a figure is chosen, its outlines fade in, and one shared set of pieces is
 * reshaped to fit them and dealt through a four-slot tray. LevelButtonClick sets currentLevel and
 * starts AnimatedLevelStart, which shapes the pieces and fills tempPieces, the queue of those
 * still to come. PopulatePieceAt takes from that queue, first for the four slots, then to refill a
 * slot when OnPlaceComplete reports its piece placed. BackButtonClick stops the start routine,
 * sets currentLevel to -1, which makes late calls return early, and parks the pieces through
 * ResetPieces.
 */
#include "games/tangram/game_tangram.h"

#include <algorithm>
#include <cmath>

#include "app/extensions.h"
#include "app/helper.h"
#include "app/sound_controller.h"
#include "framework/back_button.h"
#include "framework/tweak_shape.h"
#include "framework/victory.h"
#include "framework/view_system.h"
#include "platform/base/random.h"
#include "platform/data/register.h"
#include "platform/physics/collider.h"
#include "platform/render/vector_shape.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

// Zero counts as positive, so SignedScale does not turn an axis at 0 into a flat one.
float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }

// A scale of `size` with the mirroring of `like` (z stays 1).
Vec3 SignedScale(Vec3 like, float size) { return {Sign(like.x) * size, Sign(like.y) * size, 1}; }

void PlaySound(const char* key) {
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound(key);
}

}  // namespace

void GameTangram::Start() {
  instance = this;
  Game::Start();
  // Replaces whatever value pieceScale held before. A screen ratio of 1.33 gives 0.5, so pieces
  // lie in the tray at half size; a ratio of 1.78 gives about 0.67.
  pieceScale = Helper::screenRatio() / 1.33f * 0.5f;
  scaleTweens_.assign(Pieces.size(), TweenRef{});
  homes_.clear();
  // A missing piece still gets an empty entry, so that homes_ and Pieces share their indices. The
  // parents must be noted before ResetPieces, which puts pieces back under them.
  for (const Ref<DragPlace>& piece : Pieces)
    homes_.emplace_back(piece ? piece->gameObject()->parent() : nullptr);
  for (const ObjectRef& level : Levels)
    if (SceneObject* figure = level.get()) figure->SetActive(false);
  ResetPieces();
  if (RectTransform* restart = ButtonRestart.get()) restartHome_ = restart->anchoredPosition;
  if (ViewSystem* views = viewSystem.get()) views->ChangeViewTo("main");
}

void GameTangram::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GameTangram::LevelButtonClick(int levelID) {
  // One level at a time: a second button tapped during the switch is ignored.
  if (currentLevel >= 0 || levelID < 0 || levelID >= static_cast<int>(Levels.size())) return;
  if (!Levels[levelID]) return;
  // Set before the view changes: from here on further level buttons are refused and back counts as
  // being inside a level.
  currentLevel = levelID;
  if (ViewSystem* views = viewSystem.get()) views->ChangeViewTo("game");
  BackButton::NeedConfirm = true;
  // The handle is kept so that BackButtonClick can stop the routine in any of its waits; otherwise
  // it would go on to fill the tray after the level was left.
  levelStart_ = StartRoutine(AnimatedLevelStart(levelID));
}

Routine GameTangram::AnimatedLevelStart(int levelID) {
  completedPieces = 0;
  state = State::Playing;
  helpTimer = 0;
  co_await WaitSeconds(1);

  SceneObject* figure = Levels[levelID].get();
  if (!figure) co_return;
  figure->SetActive(true);
  if (SceneObject* panel = tray.get()) panel->SetActive(true);
  if (SceneObject* centre = tangramCenter.get()) figure->SetPosition(centre->position());
  // Piece i belongs to outline i, so the order of a figure's children must match the order of
  // Pieces. Surplus children or pieces are left alone.
  const size_t count = std::min(Pieces.size(), figure->childCount());
  for (size_t i = 0; i < count; ++i) {
    SceneObject* outline = figure->GetChild(i);
    VectorShape* shape = outline->GetComponentInChildren<VectorShape>(true);
    if (shape) {
      shape->fillType = ShapeFill::TextureWithColor;
      shape->fillColor = Color::White();
      shape->fillTexture = blueprint;
      shape->Rebuild();
    }
    if (TweakShape* tweak = outline->GetComponentInChildren<TweakShape>(true)) {
      Tweens::Kill(tweak->gameObject());
      tweak->SetAlpha(0);
      // The last argument rises by 0.2 for each outline, from 0 to 1.2 for seven of them, in step
      // with the seven "appear" sounds played 0.2 s apart below.
      tweak->Fade(0.8f, 0.5f, 0.2f * static_cast<float>(i));
    }
    DragPlace* piece = Pieces[i].get();
    if (!piece) continue;
    SceneObject* o = piece->gameObject();
    // The piece takes over the outline's rotation, scale (with its mirroring) and points, so it
    // covers the outline exactly once placed. The collider gets the same points, or touches would
    // follow the shape of an earlier figure.
    piece->place = outline;
    o->SetLocalRotation(outline->localRotation());
    o->SetLocalScale(outline->localScale());
    if (shape) {
      if (auto* own = piece->GetComponent<VectorShape>()) {
        own->points = shape->points;
        own->Rebuild();
      }
      if (auto* collider = piece->GetComponent<PolygonCollider2D>()) collider->points = shape->points;
    }
  }
  PlaySound("appear");
  co_await WaitSeconds(0.2f);
  for (int i = 0; i < 6; ++i) {
    PlaySound("appear");
    co_await WaitSeconds(0.2f);
  }

  // Filled only now, after the outlines have appeared. Until then the queue is empty and the
  // pieces still lie at kParked, which is how TrayPieces knows to leave them out.
  tempPieces = Pieces;
  Extensions::Shuffle(tempPieces);
  co_await WaitSeconds(0.3f);
  // With seven pieces, four go into the tray here and three stay queued for OnPlaceComplete to
  // deal.
  for (int slot = 0; slot < 4; ++slot) PopulatePieceAt(slot);
}

void GameTangram::PopulatePieceAt(int index) {
  // Pieces only come into the tray of a level under way.
  if (currentLevel < 0 || index < 0 || index >= static_cast<int>(piecePositions.size())) return;
  // Empty references are dropped first, so the front entry can be used without a check.
  tempPieces.erase(std::remove(tempPieces.begin(), tempPieces.end(), nullptr), tempPieces.end());
  if (tempPieces.empty()) return;
  DragPlace* piece = tempPieces.front().get();
  tempPieces.erase(tempPieces.begin());
  SceneObject* o = piece->gameObject();
  if (SceneObject* slot = piecePositions[index].get()) o->SetPosition(slot->position());
  const Vec3 s = o->localScale();
  // Multiplying keeps the mirroring: a piece scaled -1 by 1 lies in the tray at -0.5 by 0.5 when
  // pieceScale is 0.5.
  const Vec3 tray{s.x * pieceScale, s.y * pieceScale, 1};
  o->SetLocalScale(tray);
  // Must run with the piece in its slot and at tray size, before it is shrunk to 0 for growing in.
  // ShowHelp later reads startPos as the slot's position.
  piece->UpdateStartValues();
  // The name carries the slot number; OnPlaceComplete reads it back to refill the same slot.
  o->SetName(std::to_string(index));
  o->SetLocalScale({0, 0, 1});
  ScalePiece(IndexOf(o), tray, 0.5f).SetEase(Ease::OutBack);
}

// Brings the pieces back to their state before a level, whether they are queued, in the tray,
// dragged or placed. Start and BackButtonClick both use it, and it needs homes_ filled to undo the
// move to piecesParent.
void GameTangram::ResetPieces() {
  for (size_t i = 0; i < Pieces.size(); ++i) {
    DragPlace* piece = Pieces[i].get();
    if (!piece) continue;
    SceneObject* o = piece->gameObject();
    // A snap under way would report its piece placed after the reset.
    piece->StopAllRoutines();
    Tweens::Kill(o);
    piece->dragStarted = false;
    piece->Reactivate();
    piece->RestoreSortingOrder();
    if (i < homes_.size() && homes_[i] && o->parent() != homes_[i].get())
      o->SetParent(homes_[i].get(), true);
    // Set after the parent is restored and as a world position, because TrayPieces compares world
    // positions with kParked to spot pieces not yet dealt.
    o->SetPosition(kParked);
  }
  tempPieces.clear();
}

int GameTangram::IndexOf(const SceneObject* piece) const {
  for (size_t i = 0; i < Pieces.size(); ++i)
    if (Pieces[i] && Pieces[i]->gameObject() == piece) return static_cast<int>(i);
  return -1;
}

// Keeps one scale tween per piece: the earlier one is killed, so a drag begun while the piece
// still grows in does not leave two tweens pulling at its scale. The new tween is returned so the
// caller can add an ease; a bad index or a missing piece gives an empty reference.
TweenRef GameTangram::ScalePiece(int index, Vec3 to, float duration) {
  if (index < 0 || index >= static_cast<int>(Pieces.size()) || !Pieces[index]) return {};
  if (scaleTweens_.size() < Pieces.size()) scaleTweens_.resize(Pieces.size());
  scaleTweens_[index].Kill();
  scaleTweens_[index] = Tweens::Scale(Pieces[index]->gameObject(), to, duration);
  return scaleTweens_[index];
}

void GameTangram::OnStartDrag(SceneObject* transf) {
  const int i = IndexOf(transf);
  if (i < 0) return;
  // Grows from tray size to full size with the mirroring kept, for example from -0.5 by 0.5 to -1
  // by 1.
  ScalePiece(i, SignedScale(transf->localScale(), 1), 0.5f);
}

void GameTangram::OnStartPlacing(SceneObject* transf) {
  // The piece goes under its outline now: it must be at full size with its mirroring before.
  const int i = IndexOf(transf);
  if (i < 0) return;
  if (static_cast<size_t>(i) < scaleTweens_.size()) scaleTweens_[i].Kill();
  transf->SetLocalScale(SignedScale(transf->localScale(), 1));
}

void GameTangram::OnCancelPlacing(SceneObject* transf) {
  const int i = IndexOf(transf);
  if (i < 0) return;
  // The counterpart of OnStartDrag: the piece shrinks back to its tray size.
  ScalePiece(i, SignedScale(transf->localScale(), pieceScale), 0.5f);
}

void GameTangram::OnPlaceComplete(SceneObject* transf) {
  const int i = IndexOf(transf);
  // Nothing is placed outside a level (the figure choice, after back).
  if (i < 0 || currentLevel < 0) return;
  // With seven pieces, the first three placements each refill a slot and empty the queue, the next
  // three just count, and the seventh makes this 7 and completes the level.
  completedPieces += 1;
  if (SceneObject* parent = piecesParent.get()) transf->SetParent(parent, true);
  // Each placed piece gets a higher order than the one before it, so no two placed pieces share an
  // order.
  if (auto* shape = transf->GetComponent<VectorShape>()) shape->sortingOrder = dragSortingOrder;
  dragSortingOrder += 1;
  PlaySound("pop");
  EmitParticle(transf->position());
  if (!tempPieces.empty()) {
    PopulatePieceAt(Helper::GetIntFromString(transf->name()));
  } else if (completedPieces > 6) {
    BackButton::NeedConfirm = false;
    if (SceneObject* panel = tray.get()) panel->SetActive(false);  // room for the balloons
    Complete();
  }
}

void GameTangram::BackButtonClick() {
  // The view is checked as well because currentLevel is already -1 while the view is on its way
  // back; a second press in that time must not reach Game::BackButtonClick.
  const bool inLevel =
      currentLevel >= 0 || (viewSystem && viewSystem->currentView.name == "game");
  if (!inLevel) {
    Game::BackButtonClick();
    return;
  }
  HideHelp();
  // Stopped before the pieces are reset, so the routine cannot deal or reshape them afterwards.
  StopRoutine(levelStart_);
  levelStart_ = {};
  currentLevel = -1;
  state = State::Animation;
  if (SceneObject* panel = tray.get()) panel->SetActive(false);
  StartRoutine(ReturnToChoice());
  if (VictorySystem* victory = VictorySystem::Instance()) victory->Stop();
  HideRestartButton();
  for (const ObjectRef& level : Levels)
    if (SceneObject* figure = level.get()) {
      for (size_t i = 0; i < figure->childCount(); ++i) Tweens::Kill(figure->GetChild(i));
      figure->SetActive(false);
    }
  ResetPieces();
}

// Usually "game" is already the current view and the wait ends at once; it matters when back is
// pressed right after a figure was chosen.
Routine GameTangram::ReturnToChoice() {
  ViewSystem* views = viewSystem.get();
  if (!views) co_return;
  // Back during the switch to "game": the switcher ignores a change to the view it still
  // counts as current, so the change waits for that switch to end.
  co_await WaitUntil([views] { return views->currentView.name != "main"; });
  views->ChangeViewTo("main");
}

void GameTangram::HideRestartButton() {
  RectTransform* restart = ButtonRestart.get();
  if (!restart) return;
  // A move still under way is stopped first, so it cannot compete with the way back to the
  // position noted in Start.
  Tweens::Kill(restart);
  Tweens::MoveAnchored(restart, restartHome_, 0.5f);
}

// Lists the pieces that can be picked up now: dealt, not placed and not being dragged. Queued
// pieces are left out through tempPieces, and those not yet queued through their position at
// kParked.
std::vector<DragPlace*> GameTangram::TrayPieces() const {
  std::vector<DragPlace*> out;
  if (currentLevel < 0) return out;
  for (const Ref<DragPlace>& ref : Pieces) {
    DragPlace* piece = ref.get();
    if (!piece || piece->placed || !piece->canDrag || piece->dragStarted) continue;
    if (std::find(tempPieces.begin(), tempPieces.end(), ref) != tempPieces.end()) continue;
    if (Distance(piece->gameObject()->position(), kParked) < 0.01f) continue;
    out.push_back(piece);
  }
  return out;
}

void GameTangram::ShowHelp() {
  helpSequence.Kill();
  SceneObject* h = hand.get();
  const std::vector<DragPlace*> tray = TrayPieces();
  if (!h || tray.empty()) return;
  DragPlace* piece = tray[Random::Range(0, static_cast<int>(tray.size()))];
  const SceneObject* target = piece->place.get();
  if (!target) return;
  // The hand starts from the piece's slot, not its present position, so the hint is right even if
  // the piece is still flying back.
  const Vec3 a = piece->startPos;
  const Vec3 b = target->position();
  ShowDragHelp(a, b);
}

PR_REGISTER_COMPONENT(GameTangram) {
  t.Base<Game>();
  t.Field("viewSystem", &GameTangram::viewSystem);
  t.Field("Pieces", &GameTangram::Pieces);
  t.Field("Levels", &GameTangram::Levels);
  t.Field("blueprint", &GameTangram::blueprint);
  t.Field("tangramCenter", &GameTangram::tangramCenter);
  t.Field("piecesParent", &GameTangram::piecesParent);
  t.Field("tray", &GameTangram::tray);
  t.Field("piecePositions", &GameTangram::piecePositions);
  t.Field("FigureButtons", &GameTangram::FigureButtons);
  t.Field("pieceScale", &GameTangram::pieceScale);
  t.Op("LevelButtonClick", &GameTangram::LevelButtonClick);
  t.Op("PrepareLevel", &GameTangram::PrepareLevel);
  t.Op("ResetPieces", &GameTangram::ResetPieces);
  t.Op("BackButtonClick", &GameTangram::BackButtonClick);
  t.Op("ShowHelp", &GameTangram::ShowHelp);
}

}  // namespace pr
