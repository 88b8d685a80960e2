#pragma once
// Input: mouse and touch as one pointer model, keyboard keys and app focus.
//
// Every pointer is a "touch": fingers keep small ids (0, 1, ... the lowest free one when the
// finger goes down) and a real mouse with its left button held is pointer -1. When only a
// finger is down, the first finger also drives mousePosition and mouse button 0, so code
// written for a mouse works on phones; it is still one pointer, never two.
//
// Positions are screen pixels with y up and (0, 0) at the bottom-left corner.
//
// Raw events enter through an InputSystem (an engine System): the window loop feeds SDL
// events, tests and bots use the scripted calls. Everything queued is applied at the start
// of the frame (the engine's input stage), so phases and key states are stable for the whole
// frame: Began in the frame a finger goes down, Ended in the frame it lifts (a finger that
// goes down and up between two frames shows Began in one frame and Ended in the next).
// Main thread only.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/base/math.h"

union SDL_Event;

namespace pr {

class Engine;
class PointerDispatcher;
class InputRecorder;
class InputReplayer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
const char* TouchPhaseName(TouchPhase phase);

struct Touch {
  int fingerId = 0;  // -1 for the mouse
  Vec2 position;
  Vec2 deltaPosition;  // movement since the previous frame
  TouchPhase phase = TouchPhase::Began;
  Vec2 pressPosition;  // where it went down
};

// Keys by name; the values are SDL keycodes, so GetKey(Key::Escape) and GetKey(SDLK_ESCAPE)
// ask the same thing. The Android back button arrives as Back.
enum class Key : int32_t {
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Num0 = '0', Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  A = 'a', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Right = (1 << 30) | 79,
  Left = (1 << 30) | 80,
  Down = (1 << 30) | 81,
  Up = (1 << 30) | 82,
  Back = (1 << 30) | 270,
};

// A focus subscription; destroying or resetting it unsubscribes.
class FocusListener {
 public:
  FocusListener() = default;
  FocusListener(FocusListener&& o) noexcept : id_(o.id_) { o.id_ = 0; }
  FocusListener& operator=(FocusListener&& o) noexcept;
  FocusListener(const FocusListener&) = delete;
  FocusListener& operator=(const FocusListener&) = delete;
  ~FocusListener() { Reset(); }
  void Reset();
  explicit operator bool() const { return id_ != 0; }

 private:
  friend class Input;
  explicit FocusListener(int id) : id_(id) {}
  int id_ = 0;
};

// The state of the current InputSystem for this frame; with none, nothing is pressed.
class Input {
 public:
  static int touchCount();
  // Out of range: a default touch (and a warning).
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();

  // Whether a real mouse has been seen (a mouse event arrived, or the presentation layer
  // said so).
  static bool mousePresent();
  static Vec2 mousePosition();
  // Buttons: 0 left (also the first finger), 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  static bool GetKey(Key key) { return GetKey(static_cast<int32_t>(key)); }
  static bool GetKeyDown(Key key) { return GetKeyDown(static_cast<int32_t>(key)); }
  static bool GetKeyUp(Key key) { return GetKeyUp(static_cast<int32_t>(key)); }
  static bool GetKey(int32_t keycode);
  static bool GetKeyDown(int32_t keycode);
  static bool GetKeyUp(int32_t keycode);
  // A key or mouse button is held / went down this frame.
  static bool anyKey();
  static bool anyKeyDown();

  // Focus: false while the window is unfocused or the app is in the background.
  static bool hasFocus();
  // `fn` runs once per change of focus, with the new state.
  [[nodiscard]] static FocusListener AddFocusListener(std::function<void(bool focused)> fn);

 private:
  friend class InputSystem;
  static void NotifyFocus(bool focused);
};

// One queued input event. Pointer ids as in Touch; key events carry the keycode and mouse
// button events the button number in `id`.
struct InputEvent {
  enum class Kind { PointerDown, PointerMove, PointerUp, PointerCancel, KeyDown, KeyUp,
                    ButtonDown, ButtonUp, CancelAll };
  Kind kind = Kind::PointerMove;
  int id = 0;
  Vec2 position;
  bool operator==(const InputEvent&) const = default;
};

class InputSystem : public System {
 public:
  // With `deliverToColliders` the input stage also sends press, drag and release to the
  // front-most 2D collider under each pointer (platform/input/pointer_events.h).
  explicit InputSystem(bool deliverToColliders = true);
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // The system Input reads (the most recently created one still alive).
  static InputSystem* Current();

  // Queues an SDL event from the window loop. Synthetic events (mouse from touch, touch
  // from mouse) are ignored; focus and background changes are told to the listeners at once,
  // because the app may be suspended before another frame runs.
  void Feed(const SDL_Event& event);
  // The window size in SDL's window coordinates, to turn mouse coordinates into screen
  // pixels on high-density displays; 0 (the default) means the same as the screen.
  void SetWindowSize(int width, int height);
  void SetMousePresent(bool present) { mousePresent_ = present; }

  // Scripted input for tests and bots, queued like real events.
  void PointerDown(int id, Vec2 screenPos);
  void PointerMove(int id, Vec2 screenPos);
  void PointerUp(int id, Vec2 screenPos);
  void PointerCancel(int id, Vec2 screenPos);
  void PointerUp(int id);  // where it was
  void KeyDown(Key key) { KeyDown(static_cast<int32_t>(key)); }
  void KeyUp(Key key) { KeyUp(static_cast<int32_t>(key)); }
  void KeyDown(int32_t keycode);
  void KeyUp(int32_t keycode);
  void MouseButtonDown(int button);
  void MouseButtonUp(int button);
  // Tells the listeners at once when it changes; losing focus also cancels every pointer
  // and releases every key and button at the next input stage.
  void SetFocus(bool focused);
  void Push(const InputEvent& event) { Enqueue(event, false); }

  // Applies the queue and delivers pointer events (the engine's input stage).
  void Input(Engine& engine) override;

  const std::vector<Touch>& touches() const { return touches_; }
  const PointerDispatcher* dispatcher() const { return dispatcher_.get(); }
  PointerDispatcher* dispatcher() { return dispatcher_.get(); }

 private:
  friend class Input;
  friend class InputRecorder;
  friend class InputReplayer;

  struct Buttons {
    std::vector<int32_t> held, down, up;
    std::vector<std::pair<int32_t, bool>> deferred;
    void BeginFrame();
    void Set(int32_t code, bool pressed);
    void ReleaseAll();
    static bool Has(const std::vector<int32_t>& v, int32_t c);
  };

  void Apply(uint64_t frame);
  void Enqueue(const InputEvent& e, bool live);
  void ChangeFocus(bool focused, bool live);
  Vec2 QueuedPosition(int id);
  void ApplyEvent(const InputEvent& e);
  bool MustDefer(const InputEvent& e) const;
  Touch* FindTouch(int id);
  int MapFinger(int64_t touchDevice, int64_t finger, bool allocate);
  void ReleaseFinger(int64_t touchDevice, int64_t finger);

  std::vector<InputEvent> queue_;
  std::vector<InputEvent> deferred_;
  std::vector<Touch> touches_;
  Buttons keys_;
  Buttons buttons_;  // mouse buttons 1 and 2; button 0 follows the pointers
  bool button0_ = false, button0Down_ = false, button0Up_ = false;
  int primaryFinger_ = -2;  // the finger that drives the mouse; -2 none
  Vec2 mousePosition_;
  bool mousePresent_ = false;
  bool focused_ = true;
  int windowWidth_ = 0, windowHeight_ = 0;
  struct FingerSlot {
    int64_t device, finger;
    int id;
  };
  std::vector<FingerSlot> fingers_;
  std::unique_ptr<PointerDispatcher> dispatcher_;
  InputRecorder* recorder_ = nullptr;
  InputReplayer* replayer_ = nullptr;
  InputSystem* previous_ = nullptr;
};

// Converts SDL's normalised touch coordinates (0..1, y down) to screen pixels (y up).
Vec2 NormalisedToScreen(Vec2 normalised);

// Writes every pointer and key event the input stage applies, one line each, with its
// frame number: "120 down 0 640.5 360". Detaches when destroyed.
class InputRecorder {
 public:
  InputRecorder(InputSystem& input, std::ostream& out);
  // Writes to a file; ok() is false (and an error logged) when it cannot be opened.
  InputRecorder(InputSystem& input, const std::string& path);
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;
  // False once opening or a write failed (a full disk): the failure is logged once, and
  // nothing more is written.
  bool ok() const { return out_ != nullptr && !failed_; }
  bool failed() const { return failed_; }
  size_t eventCount() const { return count_; }
  // Flushes, closes the file and detaches; true when every line reached the file.
  bool Close();

  // One line of the format, without the newline.
  static std::string FormatLine(uint64_t frame, const InputEvent& e);

 private:
  friend class InputSystem;
  void Write(uint64_t frame, const InputEvent& e);
  void Flush();
  void Failed();
  InputSystem* input_;
  std::string name_ = "stream";
  std::unique_ptr<std::ofstream> file_;
  std::ostream* out_ = nullptr;
  size_t count_ = 0;
  bool failed_ = false;
};

// Feeds recorded events back at their frame numbers. While it is attached, live pointer
// and key events from the window are ignored. Malformed lines are logged with their line
// number (the first twenty, then a count) and skipped; a file in which no line is an event
// is unusable.
class InputReplayer {
 public:
  // A recording has a few dozen bytes per event; a larger file is no recording of ours.
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;
  static constexpr size_t kMaxLineLength = 256;

  InputReplayer(InputSystem& input, std::istream& in, const std::string& name = "replay");
  // Reads only a regular file of at most kMaxFileBytes. ok() is false (error() says why, and
  // it is logged) when the file cannot be read or nothing in it is an event.
  InputReplayer(InputSystem& input, const std::string& path);
  ~InputReplayer();
  InputReplayer(const InputReplayer&) = delete;
  InputReplayer& operator=(const InputReplayer&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  size_t eventCount() const { return events_.size(); }
  bool finished() const { return next_ >= events_.size(); }
  // The frame of the last event (0 when there is none).
  uint64_t lastFrame() const { return events_.empty() ? 0 : events_.back().first; }

  // Parses one line into its frame and event. Nothing comes back for a blank line or a
  // comment ('#'), and for a malformed one, which also sets `*error`.
  static std::optional<std::pair<uint64_t, InputEvent>> ParseLine(const std::string& line,
                                                                  std::string* error);

 private:
  friend class InputSystem;
  void Load(std::string_view text, const std::string& name);
  void FeedUpTo(uint64_t frame);
  InputSystem* input_;
  std::vector<std::pair<uint64_t, InputEvent>> events_;
  size_t next_ = 0;
  bool ok_ = true;
  std::string error_;
};

}  // namespace pr
