/*
 * Turns SDL events, direct calls and replayed recordings into per-frame touch, mouse, button and
 * key state. Events are only queued as they arrive; Apply, run once per frame, clears the previous
 * frame's changes, applies the queue and derives mouse button 0 from the pointers. Events that
 * would hide a press or a lift inside one frame are held back to the next. The static Input
 * functions read the current InputSystem through g_current and return neutral values when there is
 * none. A recorder writes the queue as text lines before it is applied, and a replayer feeds such
 * lines back by frame number.
 */
#include "platform/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <iomanip>
#include <locale>
#include <sstream>

#include "platform/base/log.h"
#include "platform/input/pointer_events.h"
#include "platform/device/screen.h"
#include "platform/device/storage.h"

namespace pr {

// Feed passes SDL key codes on unchanged, so these Key values have to equal SDL's own.
static_assert(static_cast<int32_t>(Key::Escape) == SDLK_ESCAPE);
static_assert(static_cast<int32_t>(Key::Space) == SDLK_SPACE);
static_assert(static_cast<int32_t>(Key::Return) == SDLK_RETURN);
static_assert(static_cast<int32_t>(Key::L) == SDLK_l);
static_assert(static_cast<int32_t>(Key::Num9) == SDLK_9);
static_assert(static_cast<int32_t>(Key::Right) == SDLK_RIGHT);
static_assert(static_cast<int32_t>(Key::Up) == SDLK_UP);
static_assert(static_cast<int32_t>(Key::Back) == SDLK_AC_BACK);

namespace {

// The system that the static Input functions read. A new InputSystem takes this place and gives it
// back when destroyed.
InputSystem* g_current = nullptr;

bool IsDown(TouchPhase p) { return p != TouchPhase::Ended && p != TouchPhase::Canceled; }

bool IsPointer(InputEvent::Kind k) {
  using K = InputEvent::Kind;
  return k == K::PointerDown || k == K::PointerMove || k == K::PointerUp || k == K::PointerCancel;
}

// Focus listeners outlive any one input system: the app subscribes once.
struct FocusRegistry {
  // Ids start at 1 because 0 marks a FocusListener that holds no subscription.
  int nextId = 1;
  std::vector<std::pair<int, std::function<void(bool)>>> listeners;
};
FocusRegistry& Focus() {
  static FocusRegistry r;
  return r;
}

}  // namespace

const char* TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  return "?";
}

// Input has y running down from 0 to 1, screen pixels have y running up. On a screen 600 high, y =
// 0.25 becomes 450.
Vec2 NormalisedToScreen(Vec2 n) {
  return {n.x * static_cast<float>(Screen::width()),
          (1.0f - n.y) * static_cast<float>(Screen::height())};
}

// ---- focus listeners ----

FocusListener& FocusListener::operator=(FocusListener&& o) noexcept {
  // The subscription held so far is dropped first. Zeroing the source's id leaves one owner, so
  // resetting the moved-from object does not unsubscribe this one.
  if (this != &o) {
    Reset();
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

void FocusListener::Reset() {
  // The id is cleared after removal, so a second Reset does nothing.
  if (!id_) return;
  auto& l = Focus().listeners;
  l.erase(std::remove_if(l.begin(), l.end(), [this](const auto& p) { return p.first == id_; }),
          l.end());
  id_ = 0;
}

// The subscription ends through the returned FocusListener, which carries the id that Reset looks
// up.
FocusListener Input::AddFocusListener(std::function<void(bool)> fn) {
  FocusRegistry& r = Focus();
  const int id = r.nextId++;
  r.listeners.emplace_back(id, std::move(fn));
  return FocusListener(id);
}

void Input::NotifyFocus(bool focused) {
  // Listeners may subscribe or unsubscribe others while being told; walk a snapshot of the
  // ids and skip those that left meanwhile.
  std::vector<int> ids;
  // Listeners added during the walk are not in this list and first hear of the next change.
  for (const auto& p : Focus().listeners) ids.push_back(p.first);
  for (int id : ids) {
    auto& l = Focus().listeners;
    auto it = std::find_if(l.begin(), l.end(), [id](const auto& p) { return p.first == id; });
    if (it == l.end()) continue;
    std::function<void(bool)> fn = it->second;  // the listener may remove itself
    if (fn) fn(focused);
  }
}

// ---- the static view ----

int Input::touchCount() { return static_cast<int>(touches().size()); }

Touch Input::GetTouch(int index) {
  const auto& t = touches();
  // A bad index gives a default Touch and a warning rather than a read outside the list.
  if (index < 0 || index >= static_cast<int>(t.size())) {
    LogWarning("Input::GetTouch: no touch " + std::to_string(index) + " (touchCount " +
               std::to_string(t.size()) + ")");
    return {};
  }
  return t[static_cast<size_t>(index)];
}

// The reference shows the live list, which the next Apply changes. Copy a touch to keep it across
// frames.
const std::vector<Touch>& Input::touches() {
  static const std::vector<Touch> none;
  return g_current ? g_current->touches_ : none;
}

bool Input::mousePresent() { return g_current && g_current->mousePresent_; }
Vec2 Input::mousePosition() { return g_current ? g_current->mousePosition_ : Vec2{}; }

// Button 0 does not live in the button sets: Apply derives it from the mouse pointer and the
// primary finger, so a touch also counts as a left click.
bool Input::GetMouseButton(int b) {
  if (!g_current) return false;
  return b == 0 ? g_current->button0_ : InputSystem::Buttons::Has(g_current->buttons_.held, b);
}
bool Input::GetMouseButtonDown(int b) {
  if (!g_current) return false;
  return b == 0 ? g_current->button0Down_ : InputSystem::Buttons::Has(g_current->buttons_.down, b);
}
bool Input::GetMouseButtonUp(int b) {
  if (!g_current) return false;
  return b == 0 ? g_current->button0Up_ : InputSystem::Buttons::Has(g_current->buttons_.up, b);
}

bool Input::GetKey(int32_t k) {
  return g_current && InputSystem::Buttons::Has(g_current->keys_.held, k);
}
bool Input::GetKeyDown(int32_t k) {
  return g_current && InputSystem::Buttons::Has(g_current->keys_.down, k);
}
bool Input::GetKeyUp(int32_t k) {
  return g_current && InputSystem::Buttons::Has(g_current->keys_.up, k);
}

// Mouse buttons count as keys here, and so does the primary finger by way of button 0.
bool Input::anyKey() {
  return g_current && (!g_current->keys_.held.empty() || !g_current->buttons_.held.empty() ||
                       g_current->button0_);
}
bool Input::anyKeyDown() {
  return g_current && (!g_current->keys_.down.empty() || !g_current->buttons_.down.empty() ||
                       g_current->button0Down_);
}

// Without an input system the app counts as focused.
bool Input::hasFocus() { return !g_current || g_current->focused_; }

// ---- held / down / up sets ----

bool InputSystem::Buttons::Has(const std::vector<int32_t>& v, int32_t c) {
  return std::find(v.begin(), v.end(), c) != v.end();
}

// A press and a release of the same code within one frame are spread over two frames, so
// the frame that sees the press also sees the code held.
void InputSystem::Buttons::Set(int32_t code, bool pressed) {
  // Once one change of a code waits, later ones must queue behind it or they would overtake it.
  // Press, release, press in one frame gives: down in frame 1, up in frame 2, down again in frame
  // 3.
  const bool waiting = std::any_of(deferred.begin(), deferred.end(),
                                   [code](const auto& d) { return d.first == code; });
  if (waiting || (pressed && Has(up, code)) || (!pressed && Has(down, code))) {
    deferred.emplace_back(code, pressed);
    return;
  }
  // A press of a held code or a release of a free one changes nothing, so `held` has no
  // duplicates.
  const bool isHeld = Has(held, code);
  if (pressed && !isHeld) {
    held.push_back(code);
    down.push_back(code);
  } else if (!pressed && isHeld) {
    held.erase(std::find(held.begin(), held.end(), code));
    up.push_back(code);
  }
}

void InputSystem::Buttons::BeginFrame() {
  down.clear();
  up.clear();
  // Set may defer a code again while this list is walked, so the walk needs a list of its own.
  // Clearing `down` and `up` first matters too, since Set defers against them.
  std::vector<std::pair<int32_t, bool>> waiting;
  waiting.swap(deferred);
  for (const auto& [code, pressed] : waiting) Set(code, pressed);
}

void InputSystem::Buttons::ReleaseAll() {
  // Waiting presses are dropped so that none fires after the release. A code pressed in this very
  // frame is still released one frame later, through Set.
  deferred.clear();
  // Set erases from `held`, so the loop walks a copy.
  const std::vector<int32_t> wasHeld = held;
  for (int32_t c : wasHeld) Set(c, false);
}

// ---- the system ----

InputSystem::InputSystem(bool deliverToColliders) : previous_(g_current) {
  if (deliverToColliders) dispatcher_ = std::make_unique<PointerDispatcher>();
  // Systems nest: the newest one is current. Destroy them in reverse order of creation, because
  // previous_ is not updated when an older system goes.
  g_current = this;
}

InputSystem::~InputSystem() {
  // The recorder and the replayer may outlive the system; with a null input_ they no longer reach
  // into it.
  if (recorder_) recorder_->input_ = nullptr;
  if (replayer_) replayer_->input_ = nullptr;
  if (g_current == this) g_current = previous_;
}

InputSystem* InputSystem::Current() { return g_current; }

void InputSystem::SetWindowSize(int width, int height) {
  // Zero stands for an unknown size, and Feed then falls back to the screen size.
  windowWidth_ = std::max(0, width);
  windowHeight_ = std::max(0, height);
}

void InputSystem::Enqueue(const InputEvent& e, bool live) {
  // A replay owns the pointers and keys: the real mouse over the window must not disturb it.
  if (live && replayer_) return;
  queue_.push_back(e);
}

void InputSystem::PointerDown(int id, Vec2 p) { Push({InputEvent::Kind::PointerDown, id, p}); }
void InputSystem::PointerMove(int id, Vec2 p) { Push({InputEvent::Kind::PointerMove, id, p}); }
void InputSystem::PointerUp(int id, Vec2 p) { Push({InputEvent::Kind::PointerUp, id, p}); }
void InputSystem::PointerCancel(int id, Vec2 p) { Push({InputEvent::Kind::PointerCancel, id, p}); }

// Finds where the pointer will be once everything waiting has been applied. The lists are walked
// in the order Apply uses, deferred events first, so the last match wins; without one, the touch's
// position or, for the mouse, the current one is used.
Vec2 InputSystem::QueuedPosition(int id) {
  Vec2 p = id == -1 ? mousePosition_ : Vec2{};
  if (const Touch* t = FindTouch(id)) p = t->position;
  for (const auto* q : {&deferred_, &queue_})
    for (const InputEvent& e : *q)
      if (IsPointer(e.kind) && e.id == id) p = e.position;
  return p;
}

void InputSystem::PointerUp(int id) { PointerUp(id, QueuedPosition(id)); }

void InputSystem::KeyDown(int32_t keycode) { Push({InputEvent::Kind::KeyDown, keycode, {}}); }
void InputSystem::KeyUp(int32_t keycode) { Push({InputEvent::Kind::KeyUp, keycode, {}}); }

// Button 0 becomes pointer -1 and so produces a Touch; other buttons go into the button sets and
// carry no position.
void InputSystem::MouseButtonDown(int button) {
  if (button == 0) {
    PointerDown(-1, QueuedPosition(-1));
  } else {
    Push({InputEvent::Kind::ButtonDown, button, {}});
  }
}

void InputSystem::MouseButtonUp(int button) {
  if (button == 0) {
    PointerUp(-1);
  } else {
    Push({InputEvent::Kind::ButtonUp, button, {}});
  }
}

// Not marked live, so the cancel it queues gets through even during a replay.
void InputSystem::SetFocus(bool focused) { ChangeFocus(focused, false); }

void InputSystem::ChangeFocus(bool focused, bool live) {
  // Several SDL events can report one change, such as the two background events, and listeners
  // should hear of it once.
  if (focused == focused_) return;
  focused_ = focused;
  if (!focused) {
    // Lifts that happen while unfocused never arrive: start clean when focus returns.
    fingers_.clear();
    // With a live loss during a replay this event is dropped and the replayed pointers stay down,
    // yet the listeners below are still told.
    Enqueue({InputEvent::Kind::CancelAll, 0, {}}, live);
  }
  // Listeners hear of the change at once, while the cancel takes effect at the next Apply.
  pr::Input::NotifyFocus(focused);
}

// ---- SDL events ----

int InputSystem::MapFinger(int64_t device, int64_t finger, bool allocate) {
  for (const FingerSlot& s : fingers_)
    if (s.device == device && s.finger == finger) return s.id;
  // Moves and lifts must not create a slot, or an unseen finger would get an id without a press.
  if (!allocate) return -1;
  // Takes the lowest free id: with 0 and 2 in use, a new finger becomes 1.
  int id = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(),
                     [id](const FingerSlot& s) { return s.id == id; }))
    ++id;
  fingers_.push_back({device, finger, id});
  return id;
}

void InputSystem::ReleaseFinger(int64_t device, int64_t finger) {
  // The slot is free as soon as the lift is fed, so a new finger in the same frame may reuse the
  // id. MustDefer then holds that press back until the lifted touch has been seen.
  fingers_.erase(
      std::remove_if(fingers_.begin(), fingers_.end(),
                     [&](const FingerSlot& s) { return s.device == device && s.finger == finger; }),
      fingers_.end());
}

void InputSystem::Feed(const SDL_Event& ev) {
  // Window coordinates (y down) to screen pixels, through the same conversion as touches.
  auto fromWindow = [this](float x, float y) {
    // Positions are scaled by the window's size, which may differ from the screen's: x = 100 in a
    // window 400 wide is 0.25, or pixel 200 on a screen 800 wide.
    const float w = static_cast<float>(windowWidth_ > 0 ? windowWidth_ : Screen::width());
    const float h = static_cast<float>(windowHeight_ > 0 ? windowHeight_ : Screen::height());
    return NormalisedToScreen({x / w, y / h});
  };
  using K = InputEvent::Kind;
  switch (ev.type) {
    case SDL_MOUSEMOTION:
      // SDL also makes mouse events out of touches. The finger events already cover those, so
      // taking both would count one touch twice.
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return;
      mousePresent_ = true;
      Enqueue({K::PointerMove, -1,
               fromWindow(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y))},
              true);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.which == SDL_TOUCH_MOUSEID) return;
      mousePresent_ = true;
      const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
      const Vec2 p = fromWindow(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
      int button;
      // SDL numbers the middle button 2 and the right one 3, while here right is 1 and middle is
      // 2. The extra buttons 4 and 5 become 3 and 4.
      switch (ev.button.button) {
        case SDL_BUTTON_LEFT:
          button = 0;
          break;
        case SDL_BUTTON_RIGHT:
          button = 1;
          break;
        case SDL_BUTTON_MIDDLE:
          button = 2;
          break;
        default:
          button = ev.button.button - 1;
          break;  // the extra buttons follow on
      }
      if (button == 0) {
        Enqueue({down ? K::PointerDown : K::PointerUp, -1, p}, true);
      } else {
        // Button events carry no position, so a move goes first to bring the mouse to where the
        // click happened.
        Enqueue({K::PointerMove, -1, p}, true);
        Enqueue({down ? K::ButtonDown : K::ButtonUp, button, {}}, true);
      }
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
#ifdef SDL_MOUSE_TOUCHID
      // The reverse case: touches that SDL makes out of the mouse, already handled as mouse
      // events.
      if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
#endif
      const int64_t device = ev.tfinger.touchId, finger = ev.tfinger.fingerId;
      // A finger the app never saw go down (it went down before a focus loss, or the
      // platform dropped the down) is ignored.
      const int id = MapFinger(device, finger, ev.type == SDL_FINGERDOWN);
      if (id < 0) return;
      if (ev.type == SDL_FINGERUP) ReleaseFinger(device, finger);
      const K kind = ev.type == SDL_FINGERDOWN ? K::PointerDown
                     : ev.type == SDL_FINGERUP ? K::PointerUp
                                               : K::PointerMove;
      Enqueue({kind, id, NormalisedToScreen({ev.tfinger.x, ev.tfinger.y})}, true);
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Repeats of a held key are dropped, so a key counts as down once per press.
      if (ev.key.repeat) return;
      Enqueue({ev.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp, ev.key.keysym.sym, {}}, true);
      return;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) ChangeFocus(true, true);
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ChangeFocus(false, true);
      return;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      ChangeFocus(false, true);
      return;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      ChangeFocus(true, true);
      return;
    default:
      return;
  }
}

// ---- applying the queue ----

Touch* InputSystem::FindTouch(int id) {
  // Can also return a touch that lifted this frame, since those stay listed until the next Apply.
  // Callers check the phase.
  for (Touch& t : touches_)
    if (t.fingerId == id) return &t;
  return nullptr;
}

// An event that would hide a phase waits for the next frame: a lift in the frame the
// pointer went down, a new press in the frame it lifted, and anything queued behind an
// event of the same pointer that already waits.
bool InputSystem::MustDefer(const InputEvent& e) const {
  if (!IsPointer(e.kind)) return false;
  for (const InputEvent& d : deferred_)
    if (IsPointer(d.kind) && d.id == e.id) return true;
  // FindTouch is not const, but nothing is changed through the pointer here.
  const Touch* t = const_cast<InputSystem*>(this)->FindTouch(e.id);
  if (!t) return false;
  switch (e.kind) {
    case InputEvent::Kind::PointerDown:
      return !IsDown(t->phase);
    case InputEvent::Kind::PointerUp:
    case InputEvent::Kind::PointerCancel:
      // Only a touch that began this frame delays its own lift; an older one can end at once.
      return t->phase == TouchPhase::Began;
    default:
      return false;
  }
}

void InputSystem::ApplyEvent(const InputEvent& e) {
  using K = InputEvent::Kind;
  if (IsPointer(e.kind) && MustDefer(e)) {
    deferred_.push_back(e);
    return;
  }
  // The mouse position follows pointer -1 even with no button pressed, when there is no touch to
  // move.
  if (IsPointer(e.kind) && e.id == -1) {
    mousePresent_ = true;
    mousePosition_ = e.position;
  }
  Touch* t = IsPointer(e.kind) ? FindTouch(e.id) : nullptr;
  if (t && !IsDown(t->phase)) t = nullptr;  // lifted this frame; later moves are stale
  switch (e.kind) {
    case K::PointerDown:
      if (!t) {
        Touch n;
        n.fingerId = e.id;
        n.position = n.pressPosition = e.position;
        n.phase = TouchPhase::Began;
        touches_.push_back(n);
        // -2 means no primary finger. The first finger pressed while the mouse button is up takes
        // the role and drives the mouse position and button 0; later fingers do not replace it
        // while it is down.
        if (e.id >= 0 && primaryFinger_ == -2) {
          const Touch* mouse = FindTouch(-1);
          if (!mouse || !IsDown(mouse->phase)) primaryFinger_ = e.id;
        }
        if (e.id == primaryFinger_) mousePosition_ = e.position;
        return;
      }
      [[fallthrough]];  // a second press of a held pointer is a move
    case K::PointerMove:
      // A move without a press is hovering and creates no touch.
      if (!t) return;
      // Movement in the first frame shifts the position but leaves the delta at zero, because the
      // touch has no earlier frame to compare with.
      if (t->phase != TouchPhase::Began) t->deltaPosition += e.position - t->position;
      t->position = e.position;
      if (e.id == primaryFinger_) mousePosition_ = e.position;
      return;
    case K::PointerUp:
    case K::PointerCancel:
      if (!t) return;  // a pointer that is not down
      // The lift may come from a new place, so its last stretch of movement is added before the
      // phase changes.
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      t->phase = e.kind == K::PointerUp ? TouchPhase::Ended : TouchPhase::Canceled;
      if (e.id == primaryFinger_) {
        mousePosition_ = e.position;
        // Fingers already down are not promoted; the role waits for a new press.
        primaryFinger_ = -2;
      }
      return;
    case K::KeyDown:
      keys_.Set(e.id, true);
      return;
    case K::KeyUp:
      keys_.Set(e.id, false);
      return;
    case K::ButtonDown:
      buttons_.Set(e.id, true);
      return;
    case K::ButtonUp:
      buttons_.Set(e.id, false);
      return;
    case K::CancelAll: {
      std::vector<InputEvent> cancels;
      for (const Touch& c : touches_)
        if (IsDown(c.phase)) cancels.push_back({K::PointerCancel, c.fingerId, c.position});
      // Going through ApplyEvent keeps the usual rules: a touch that began this frame is cancelled
      // in the next one.
      for (const InputEvent& c : cancels) ApplyEvent(c);
      keys_.ReleaseAll();
      buttons_.ReleaseAll();
      return;
    }
  }
}

void InputSystem::Apply(uint64_t frame) {
  // Last frame's lifts go; what stays starts the frame still.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const Touch& t) { return !IsDown(t.phase); }),
                 touches_.end());
  // Clearing here, before any event, makes deltaPosition the sum of this frame's moves alone.
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  // Key and button changes held back last frame go in ahead of this frame's events, which keeps
  // their order.
  keys_.BeginFrame();
  buttons_.BeginFrame();

  // Has to run before the queue is recorded and drained, so that replayed events count for this
  // frame.
  if (replayer_) replayer_->FeedUpTo(frame);
  std::vector<InputEvent> pending;
  // ApplyEvent fills deferred_ again while the events are applied, so the old content is moved out
  // first. It goes before the new queue to keep each pointer's events in order.
  pending.swap(deferred_);
  if (recorder_ && !queue_.empty()) {
    // Only new arrivals are written. Deferred events were recorded in the frame they came in, and
    // a replay defers them again by the same rules.
    for (const InputEvent& e : queue_) recorder_->Write(frame, e);
    recorder_->Flush();  // a crash later in the frame keeps what led to it
  }
  pending.insert(pending.end(), queue_.begin(), queue_.end());
  queue_.clear();
  for (const InputEvent& e : pending) ApplyEvent(e);

  // Judged by the sum of the frame's moves: 5 pixels right and 5 back leave the touch Stationary.
  // Began, Ended and Canceled are not overwritten.
  for (Touch& t : touches_)
    if (t.phase == TouchPhase::Stationary && (t.deltaPosition.x != 0 || t.deltaPosition.y != 0))
      t.phase = TouchPhase::Moved;

  // Down and up come from comparing this frame's state with the last. MustDefer spreads a quick
  // tap over two frames, so the comparison does not miss it.
  bool held0 = false;
  for (const Touch& t : touches_)
    if (IsDown(t.phase) && (t.fingerId == -1 || t.fingerId == primaryFinger_)) held0 = true;
  button0Down_ = held0 && !button0_;
  button0Up_ = !held0 && button0_;
  button0_ = held0;
}

void InputSystem::Input(Engine& engine) {
  Apply(engine.time().frameCount);
  // Runs after Apply so that the dispatcher gets this frame's positions and phases.
  if (dispatcher_) dispatcher_->Deliver(engine, touches_);
}

// ---- recording and replay ----

namespace {

struct KindName {
  InputEvent::Kind kind;
  const char* name;
  bool hasPosition;
  bool hasId;
};
// FormatLine and ParseLine share this table, so writing and reading agree. Renaming an entry makes
// existing recordings unreadable, and a new event kind needs a row here.
constexpr KindName kKinds[] = {
    {InputEvent::Kind::PointerDown, "down", true, true},
    {InputEvent::Kind::PointerMove, "move", true, true},
    {InputEvent::Kind::PointerUp, "up", true, true},
    {InputEvent::Kind::PointerCancel, "cancel", true, true},
    {InputEvent::Kind::KeyDown, "keydown", false, true},
    {InputEvent::Kind::KeyUp, "keyup", false, true},
    {InputEvent::Kind::ButtonDown, "buttondown", false, true},
    {InputEvent::Kind::ButtonUp, "buttonup", false, true},
    {InputEvent::Kind::CancelAll, "cancelall", false, false},
};

const KindName& Describe(InputEvent::Kind k) {
  for (const KindName& n : kKinds)
    if (n.kind == k) return n;
  return kKinds[0];
}

// Whole-token integer in [lo, hi].
bool ParseInt(const std::string& s, long long lo, long long hi, long long* out) {
  // Accepts one leading sign but no spaces or other characters, and leaves *out alone on failure.
  if (s.empty()) return false;
  size_t i = 0;
  if (s[0] == '-' || s[0] == '+') i = 1;
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    // Stops before the multiplication could overflow. With hi = 2147483647 the bound is 214748366,
    // so a longer number is refused while v is still small; the exact range is checked at the end.
    if (v > (hi + 9) / 10 + 1) return false;  // far out of range already
    v = v * 10 + (s[i] - '0');
  }
  if (s[0] == '-') v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseFloat(const std::string& s, float* out) {
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  float v;
  in >> v;
  // eof() demands that the whole token was used: "1.5x" stops at the x and fails. Infinite values
  // are refused as well.
  if (in.fail() || !in.eof() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

}  // namespace

std::string InputRecorder::FormatLine(uint64_t frame, const InputEvent& e) {
  const KindName& k = Describe(e.kind);
  std::ostringstream out;
  // The classic locale keeps the decimal point a dot and the digits ungrouped, whatever the global
  // locale is.
  out.imbue(std::locale::classic());
  // Nine significant digits bring a float back exactly. Frame 12, mouse press at (400, 300) gives
  // "12 down -1 400 300".
  out << std::setprecision(9) << frame << ' ' << k.name;
  if (k.hasId) out << ' ' << e.id;
  if (k.hasPosition) out << ' ' << e.position.x << ' ' << e.position.y;
  return out.str();
}

// The stream stays the caller's and has to live until the recorder is closed or destroyed.
InputRecorder::InputRecorder(InputSystem& input, std::ostream& out) : input_(&input), out_(&out) {
  input.recorder_ = this;
}

InputRecorder::InputRecorder(InputSystem& input, const std::string& path)
    : input_(&input), name_(path) {
  auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
  if (!*file) {
    LogError("input record: cannot write " + QuoteForLog(path) + ": " +
             std::strerror(errno ? errno : EIO));
    // The recorder is not attached to the input in this case, and Close() will return false.
    failed_ = true;
    return;
  }
  file_ = std::move(file);
  out_ = file_.get();
  input.recorder_ = this;
}

InputRecorder::~InputRecorder() {
  if (input_ && input_->recorder_ == this) input_->recorder_ = nullptr;
  Close();
}

void InputRecorder::Failed() {
  // Callers clear errno before each operation, so a value found here is from that operation; a
  // stream that fails without setting it is reported as EIO.
  const int err = errno ? errno : EIO;
  failed_ = true;
  // With no stream left, later Write and Flush calls return at once, so the error is logged a
  // single time.
  out_ = nullptr;
  LogError("input record: cannot write " + QuoteForLog(name_) + ": " + std::strerror(err) +
           "; the recording is incomplete");
}

void InputRecorder::Flush() {
  if (!out_) return;
  errno = 0;
  out_->flush();
  if (!*out_) Failed();
}

void InputRecorder::Write(uint64_t frame, const InputEvent& e) {
  if (!out_) return;
  errno = 0;
  *out_ << FormatLine(frame, e) << '\n';
  if (!*out_) return Failed();
  // Counts only lines the stream accepted.
  ++count_;
}

bool InputRecorder::Close() {
  // Flushes first so that a late write error still shows in the result. Calling Close again is
  // harmless and returns the same answer.
  Flush();
  if (file_) {
    errno = 0;
    // After an earlier failure the error has been logged already, so the file is just dropped.
    if (!failed_) {
      file_->close();
      if (file_->fail()) Failed();
    }
    file_.reset();
  }
  out_ = nullptr;
  if (input_ && input_->recorder_ == this) input_->recorder_ = nullptr;
  return !failed_;
}

std::optional<std::pair<uint64_t, InputEvent>> InputReplayer::ParseLine(const std::string& line,
                                                                        std::string* error) {
  // Returning nullopt with an empty error means a blank or comment line; with a text it means a
  // malformed one. Load relies on that difference.
  error->clear();
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty() || words[0][0] == '#') return std::nullopt;
  long long frame = 0;
  // The sign needs its own test, since ParseInt would accept "+5" and read "-0" as 0.
  if (!ParseInt(words[0], 0, 1LL << 53, &frame) || words[0][0] == '-' || words[0][0] == '+') {
    *error = "bad frame number '" + EscapeForLog(words[0]) + "'";
    return std::nullopt;
  }
  if (words.size() < 2) {
    *error = "no event after the frame number";
    return std::nullopt;
  }
  const KindName* kind = nullptr;
  for (const KindName& k : kKinds)
    if (words[1] == k.name) kind = &k;
  if (!kind) {
    *error = "unknown event '" + EscapeForLog(words[1]) + "'";
    return std::nullopt;
  }
  // Counts the frame, the name and the event's values: "down" needs 2 + 1 + 2 = 5 words, "keydown"
  // 3 and "cancelall" 2.
  const size_t expected = 2 + (kind->hasId ? 1 : 0) + (kind->hasPosition ? 2 : 0);
  if (words.size() != expected) {
    *error = std::string("'") + kind->name + "' takes " + std::to_string(expected - 2) +
             " values, not " + std::to_string(words.size() - 2);
    return std::nullopt;
  }
  InputEvent e;
  e.kind = kind->kind;
  long long id = 0;
  if (kind->hasId && !ParseInt(words[2], INT32_MIN, INT32_MAX, &id)) {
    *error = "bad id '" + EscapeForLog(words[2]) + "'";
    return std::nullopt;
  }
  e.id = static_cast<int>(id);
  if (kind->hasPosition &&
      (!ParseFloat(words[3], &e.position.x) || !ParseFloat(words[4], &e.position.y))) {
    *error = "bad position '" + EscapeForLog(words[3]) + " " + EscapeForLog(words[4]) + "'";
    return std::nullopt;
  }
  return std::make_pair(static_cast<uint64_t>(frame), e);
}

InputReplayer::InputReplayer(InputSystem& input, std::istream& in, const std::string& name)
    : input_(&input) {
  // The whole stream is read here, so it is not needed after construction.
  const std::string text(std::istreambuf_iterator<char>(in), {});
  Load(text, name);
  input.replayer_ = this;
}

InputReplayer::InputReplayer(InputSystem& input, const std::string& path) : input_(&input) {
  // A device or a FIFO would stream for ever, a folder holds nothing: regular files only.
  const std::optional<std::string> text = ReadFileText(path, kMaxFileBytes, &error_);
  if (!text) {
    LogError("input replay: " + error_);
    ok_ = false;
    return;
  }
  Load(*text, path);
  // A file without a usable event is not attached, so live input keeps working.
  if (ok_) input.replayer_ = this;
}

InputReplayer::~InputReplayer() {
  if (input_ && input_->replayer_ == this) input_->replayer_ = nullptr;
}

void InputReplayer::Load(std::string_view text, const std::string& name) {
  constexpr int kReportedLines = 20;
  const std::string where = "input replay " + EscapeForLog(name) + ":";
  std::string line, error;
  int rejected = 0, firstRejected = 0;
  size_t pos = 0;
  for (int number = 1; pos < text.size(); ++number) {
    size_t end = text.find('\n', pos);
    // The last line may end without a newline.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    std::optional<std::pair<uint64_t, InputEvent>> parsed;
    // Checked before parsing, so an overlong line is neither copied nor split into words.
    if (raw.size() > kMaxLineLength) {
      error = "a line of " + std::to_string(raw.size()) + " characters is no event";
    } else {
      line.assign(raw);
      parsed = ParseLine(line, &error);
    }
    // FeedUpTo walks the list in a single forward pass, so frames must not go backwards. Equal
    // frames are fine: several events can share one.
    if (parsed && !events_.empty() && parsed->first < events_.back().first) {
      error = "frame " + std::to_string(parsed->first) + " is earlier than frame " +
              std::to_string(events_.back().first) + " before it";
      parsed.reset();
    }
    if (parsed) {
      events_.push_back(*parsed);
    } else if (!error.empty()) {
      if (rejected++ == 0) firstRejected = number;
      // Only the first 20 bad lines get a warning of their own, and the rest are summed up after
      // the loop; 25 bad lines give 20 warnings and one for the other 5.
      if (rejected <= kReportedLines)
        LogWarning(where + std::to_string(number) + ": " + error + "; line skipped");
    }
  }
  if (rejected > kReportedLines)
    LogWarning(where + " " + std::to_string(rejected - kReportedLines) +
               " more malformed lines skipped");
  // Nothing at all parsed: this is no recording.
  if (rejected > 0 && events_.empty()) {
    // Some bad lines among good ones are tolerated. An empty file, or one with comments alone, has
    // no rejected line and stays ok.
    ok_ = false;
    error_ = EscapeForLog(name) + ": no line is an event (the first bad one is line " +
             std::to_string(firstRejected) + ")";
    LogError("input replay: " + error_);
  }
}

void InputReplayer::FeedUpTo(uint64_t frame) {
  if (!input_) return;
  // next_ keeps its place between calls. With events at frames 10, 10 and 12, a call for 11 feeds
  // the first two, and the third waits; events of skipped frames are caught up on rather than
  // lost.
  for (; next_ < events_.size() && events_[next_].first <= frame; ++next_)
    input_->Push(events_[next_].second);
}

}  // namespace pr
