/*
 * Turns, shows, scales and sparkles a single card. A tap goes through Tap to SetCardState, which
 * lets CardTurn run the motion and swaps the faces half-way through a callback, while listeners of
 * CardOpened hear of the tap at once.
 */
#include "games/memo/memo_card.h"

#include "app/sound_controller.h"
#include "platform/data/register.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/timing/tween.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace pr {

void MemoCard::OnPointerClick(const UiPointerEventData&) { Tap(); }

void MemoCard::Tap() {
  if (!closed || !active) return;
  // Cleared before the turn starts, so a second tap during it does nothing.
  closed = false;
  SetCardState(true, true);
  CardOpened.Raise(this);
}

void MemoCard::SwapFaces(bool isOpen) {
  if (RectTransform* b = back.get()) {
    if (isOpen)
      b->gameObject()->SetAsLastSibling();
    else
      b->gameObject()->SetAsFirstSibling();
  }
  if (SceneObject* i = icon.get()) i->SetActive(!isOpen);
}

void MemoCard::ShowFace(bool isOpen) {
  // A turn still running would swap the faces again later, so it is stopped first.
  if (CardTurn* t = turn.get()) t->Stop();
  SwapFaces(isOpen);
  closed = !isOpen;
}

void MemoCard::SetCardState(bool isOpen, bool popSound) {
  CardTurn* t = turn.get();
  // Without a turning holder the faces swap at once and silently.
  if (!t) {
    SwapFaces(isOpen);
    if (!isOpen) closed = true;
    return;
  }
  // The callbacks run later, so they hold a reference and check that the card still exists.
  Ref<MemoCard> self(this);
  t->Turn(
      [self, isOpen, popSound] {
        MemoCard* card = self.get();
        if (!card) return;
        card->SwapFaces(isOpen);
        if (isOpen && popSound)
          if (SoundController* sound = SoundController::Instance()) sound->PlaySound("card_swap");
      },
      [self, isOpen] {
        if (MemoCard* card = self.get(); card && !isOpen) card->closed = true;
      });
}

void MemoCard::AnimateCardEnabled(bool isEnabled, float time) {
  SceneObject* o = gameObject();
  Tweens::Kill(o);
  // The start scale is set now, so a card growing in is already invisible during the short delay.
  o->SetLocalScale(isEnabled ? Vec3{0, 0, 1} : Vec3{1, 1, 1});
  Tweens::Scale(o, isEnabled ? 1.0f : 0.0f, time)
      .SetDelay(0.01f)
      .SetEase(isEnabled ? Ease::OutBack : Ease::InBack);
}

void MemoCard::Celebrate() {
  ParticleSystem* p = ps.get();
  RectTransform* rect = GetComponent<RectTransform>();
  const Camera* camera = Camera::Main();
  if (!p || !rect || !camera) return;
  const Vec2 centre = rect->GetScreenRect().center();
  SceneObject* emitter = p->gameObject();
  const Vec3 at = camera->ScreenToWorldPoint({centre.x, centre.y, 0});
  // Only x and y follow the card; the emitter keeps its own depth.
  emitter->SetPosition({at.x, at.y, emitter->position().z});
  p->Emit(8);
}

PR_REGISTER_COMPONENT(MemoCard) {
  t.Field("back", &MemoCard::back);
  t.Field("picture", &MemoCard::picture);
  t.Field("front", &MemoCard::front);
  t.Field("icon", &MemoCard::icon);
  t.Field("turn", &MemoCard::turn);
  t.Field("ps", &MemoCard::ps);
  t.Field("closed", &MemoCard::closed);
  t.Field("active", &MemoCard::active);
  t.Op("Celebrate", &MemoCard::Celebrate);
}

}  // namespace pr
