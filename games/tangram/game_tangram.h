#pragma once
// The tangram game. On "main" the child picks a figure; on "game" its seven outlines fade in
// one after another in blueprint colours, and the seven pieces, shaped like their outlines,
// come four at a time into a tray at a reduced size. A piece dragged onto its own outline
// snaps in and the next waiting piece pops into the freed slot; a piece dropped anywhere else
// flies back. All seven placed: the celebration.
//
// Piece i belongs to outline i of every figure (each figure's outlines are in the pieces'
// order); only that outline takes it, also when two pieces have the same shape.
#include <string>
#include <vector>

#include "framework/game.h"
#include "platform/core/object.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"

namespace pr {

class RectTransform;
class ViewSystem;

class GameTangram : public Game {
 public:
  // The running tangram game (set at set-up).
  static inline GameTangram* instance = nullptr;

  Ref<ViewSystem> viewSystem;
  // The seven pieces: a vector shape, a DragPlace and a polygon collider each.
  std::vector<Ref<DragPlace>> Pieces;
  // One figure per level, with its seven outlines as children in the order of Pieces.
  std::vector<ObjectRef> Levels;
  // The outlines' fill art.
  std::string blueprint;
  ObjectRef tangramCenter;
  // Where placed pieces go.
  ObjectRef piecesParent;
  // The tray's panel, shown during a level; the slots may be its children.
  ObjectRef tray;
  // The four tray slots.
  std::vector<ObjectRef> piecePositions;
  // The figure buttons of "main", in the order of Levels (the bot taps them).
  std::vector<Ref<RectTransform>> FigureButtons;
  // Pieces of the current level not offered yet, in shuffled order.
  std::vector<Ref<DragPlace>> tempPieces;
  float pieceScale = 0.5f;
  int completedPieces = 0;
  // The figure being played; -1 on the figure choice.
  int currentLevel = -1;

  void Start() override;
  void OnDestroy() override;

  // A figure button: shows "game" and sets the figure up (nothing while one is under way).
  void LevelButtonClick(int levelID);
  void PrepareLevel() { LevelButtonClick(1); }
  Routine AnimatedLevelStart(int levelID);
  // The next waiting piece into tray slot `index`, named after the slot.
  void PopulatePieceAt(int index);
  // Every piece stopped, free again and parked out of sight.
  void ResetPieces();

  void OnStartDrag(SceneObject* transf) override;
  void OnStartPlacing(SceneObject* transf) override;
  void OnCancelPlacing(SceneObject* transf) override;
  void OnPlaceComplete(SceneObject* transf) override;
  // In a level (its set-up and celebration included): back to "main", the level stopped and
  // its pieces parked. On "main": back to the menu.
  void BackButtonClick() override;
  void ShowHelp() override;

  // The pieces waiting in the tray now (offered, not placed, not held).
  std::vector<DragPlace*> TrayPieces() const;

  // Where a parked piece waits.
  static constexpr Vec3 kParked{0, -10, 0};

 private:
  int IndexOf(const SceneObject* piece) const;
  // Kills the piece's running scale tween first.
  TweenRef ScalePiece(int index, Vec3 to, float duration);
  void HideRestartButton();
  Routine ReturnToChoice();

  RoutineId levelStart_;
  // Per piece: the tween that grows or shrinks it, and the parent it was made under.
  std::vector<TweenRef> scaleTweens_;
  std::vector<ObjectRef> homes_;
  Vec2 restartHome_{};
};

}  // namespace pr
