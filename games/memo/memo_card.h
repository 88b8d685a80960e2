#pragma once
// One card of the memory game: an interface element with two faces under one turning holder
// (CardTurn). `back` is the picture face, `front` the cover with its emblem `icon`; whichever
// of the two is the later sibling is drawn on top, so the sibling order says which face shows.
// A tap on a closed, active card turns it open and raises CardOpened. Two cards are a pair when
// their object names are equal (the game names each card after its picture).
#include "framework/card_turn.h"
#include "platform/base/event.h"
#include "platform/core/object.h"
#include "platform/ui/events.h"

namespace pr {

class Image;
class ParticleSystem;
class RectTransform;

class MemoCard : public Component, public IPointerClickHandler {
 public:
  using CardAction = Event<MemoCard*>;
  // Raised when a tap turns a card open.
  static inline CardAction CardOpened;

  // The picture face; its `picture` image gets the card's picture.
  Ref<RectTransform> back;
  Ref<Image> picture;
  // The cover face, a sibling of `back`.
  Ref<RectTransform> front;
  // The cover's emblem, shown while the card is closed.
  ObjectRef icon;
  // The turning holder of both faces.
  Ref<CardTurn> turn;
  // The sparkle of a found pair: a world emitter, moved under the card when it bursts.
  Ref<ParticleSystem> ps;
  // Shows its cover and can be turned.
  bool closed = true;
  // Takes taps.
  bool active = false;

  void OnPointerClick(const UiPointerEventData& e) override;
  // What a tap does: nothing unless closed and active; else opens the card and raises
  // CardOpened.
  void Tap();

  // A turn of CardTurn's duration (0.4 s) with the faces swapped edge-on. Opening plays
  // "card_swap" as the second half starts when `popSound` is set; closing sets `closed` once
  // the turn ends.
  void SetCardState(bool isOpen, bool popSound);
  // Grows in from nothing (back ease-out) or shrinks away (back ease-in) over `time`, after
  // 0.01 s.
  void AnimateCardEnabled(bool isEnabled, float time);
  // Eight sparkles in front of the card.
  void Celebrate();
  // The cover shows (or the picture) at once, without a turn; for a card laid out afresh.
  void ShowFace(bool isOpen);

 private:
  void SwapFaces(bool isOpen);
};

}  // namespace pr
