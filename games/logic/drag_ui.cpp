#include "games/logic/drag_ui.h"

#include <algorithm>
#include <cmath>

#include "app/sound_controller.h"
#include "games/logic/game_logic.h"
#include "platform/data/register.h"
#include "platform/device/screen.h"
#include "platform/render/sorting.h"
#include "platform/ui/canvas.h"

namespace pr {

namespace {

// The pointer inside the screen (pixels, y up): a drag that leaves the window keeps its answer
// within reach.
Vec3 Inside(Vec2 p) {
  const float w = static_cast<float>(std::max(1, Screen::width()));
  const float h = static_cast<float>(std::max(1, Screen::height()));
  return {std::clamp(p.x, 0.0f, w - 1), std::clamp(p.y, 0.0f, h - 1), 0};
}

}  // namespace

void DragUI::OnInitializePotentialDrag(UiPointerEventData& e) { e.useDragThreshold = false; }

void DragUI::OnBeginDrag(const UiPointerEventData& e) {
  if (dragging_ || returning()) return;
  GameLogic* game = GameLogic::instance;
  if (!game || !game->BeginAnswerDrag(this)) return;
  dragging_ = true;
  pointerId_ = e.pointerId;
  SceneObject* o = gameObject();
  Tweens::Kill(o);
  _startPos = o->position();
  // Measured from where the finger went down: the drag begins on its first move, and the
  // element must not lag that move behind the finger.
  _pointerPos = Inside(e.pressPosition);
  // The element lives on an overlay canvas, whose world space is screen pixels.
  _offset = {_startPos.x - _pointerPos.x, _startPos.y - _pointerPos.y, _startPos.z};
  o->SetAsLastSibling();
  OnDrag(e);
  if (isLogic)
    if (SceneObject* row = o->parent()) row->SetAsLastSibling();
  if (SortingGroup* group = GetComponent<SortingGroup>()) group->sortingOrder = shapeSort++;
}

void DragUI::OnDrag(const UiPointerEventData& e) {
  if (!dragging_ || e.pointerId != pointerId_) return;
  _pointerPos = Inside(e.position);
  gameObject()->SetPosition({_pointerPos.x + _offset.x, _pointerPos.y + _offset.y, _offset.z});
}

void DragUI::OnEndDrag(const UiPointerEventData& e) {
  if (!dragging_ || e.pointerId != pointerId_) return;
  OnDrag(e);
  Drop();
}

void DragUI::Drop() {
  dragging_ = false;
  GameLogic* game = GameLogic::instance;
  if (game) game->EndAnswerDrag(this);
  SceneObject* o = gameObject();
  const SceneObject* place = questionPlace.get();
  if (!place) {
    FlyHome(true);
    return;
  }
  const Vec3 p = o->position();
  const Vec3 q = place->position();
  _distance2Q = std::hypot(p.x - q.x, p.y - q.y) * GameLogic::WorldPerPixel();
  if (_distance2Q < 1 && o->name() == "correct") {
    Tweens::Move(o, {q.x, q.y, p.z}, 0.5f).SetEase(Ease::OutQuad).OnKill([] {
      if (GameLogic* live = GameLogic::instance) live->LevelCompleteTween();
    });
    return;
  }
  if (_distance2Q > 1) {
    FlyHome(true);
    return;
  }
  Ref<DragUI> self(this);
  _wrongAndBack = Tweens::Sequence();
  _wrongAndBack.Append(Tweens::RotateLocal(o, -15, 0.2f))
      .Append(Tweens::RotateLocal(o, 15, 0.4f))
      .AppendCallback([] {
        if (GameLogic* live = GameLogic::instance) live->FadeQSign(true);
      })
      .Append(Tweens::RotateLocal(o, 0, 0.2f))
      .Append(Tweens::Move(o, _startPos, 0.5f).SetEase(Ease::OutBack))
      .SetTarget(o)
      .OnKill([self] {
        if (DragUI* live = self.get()) live->OnItemBack();
      });
  if (SoundController* sound = SoundController::Instance()) sound->PlayWrong();
}

void DragUI::FlyHome(bool showSign) {
  if (showSign)
    if (GameLogic* game = GameLogic::instance) game->FadeQSign(true);
  Ref<DragUI> self(this);
  back_ = Tweens::Move(gameObject(), _startPos, 0.5f).SetEase(Ease::OutBack).OnKill([self] {
    if (DragUI* live = self.get()) live->OnItemBack();
  });
}

void DragUI::OnItemBack() {
  GameLogic* game = GameLogic::instance;
  if (!game) return;
  // A level change that began meanwhile keeps input off until its answers are in.
  if (game->busy()) return;
  if (CanvasGroup* group = game->cg.get()) group->blocksRaycasts = true;
}

void DragUI::OnDisable() {
  if (!dragging_) return;
  // Hidden while held (the scene goes, or the level with it): the answer goes home at once.
  dragging_ = false;
  gameObject()->SetPosition(_startPos);
  if (GameLogic* game = GameLogic::instance) {
    game->EndAnswerDrag(this);
    game->FadeQSign(true);
  }
  OnItemBack();
}

PR_REGISTER_COMPONENT(DragUI) {
  t.Field("isDigit", &DragUI::isDigit);
  t.Field("isLogic", &DragUI::isLogic);
  t.Field("questionPlace", &DragUI::questionPlace);
}

}  // namespace pr
