/*
 * Drives the input system one engine frame at a time and checks what the static Input queries show
 * after each frame. Events go in as direct calls such as PointerDown or as hand-built SDL events
 * through Feed; touches, keys and buttons change when the engine runs its next frame, while focus
 * listeners are told at once. Touches are compared as text, one string per frame. The recording
 * tests write a session to a file, replay it into a second system and compare both the frames and
 * the text, then try damaged input and failing output.
 */
#include "platform/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/device/screen.h"
#include "tests/hostile_files.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

// One line per frame: every touch as "id:Phase@x,y" (delta "+dx,dy" when it moved).
std::string Describe(const std::vector<Touch>& touches, int precision = 6) {
  std::ostringstream out;
  // Stream precision counts significant digits, not decimals, so 640.5 prints in full at the
  // default of 6.
  out.precision(precision);
  for (const Touch& t : touches) {
    // A fresh stream stands at position 0, so the space goes between touches and no touches give
    // an empty string.
    if (out.tellp() > 0) out << ' ';
    out << t.fingerId << ':' << TouchPhaseName(t.phase) << '@' << t.position.x << ','
        << t.position.y;
    // The plus is a fixed separator, not a sign: a move of 100 right and 50 down reads "+100,-50".
    if (t.deltaPosition.x != 0 || t.deltaPosition.y != 0)
      out << '+' << t.deltaPosition.x << ',' << t.deltaPosition.y;
  }
  return out.str();
}

// Screen size is shared static state, so the fixture sets a small round one and puts 1920x1080
// back for the tests that follow. With 1000x500, SDL's 0..1 finger coordinates turn into pixels
// that are easy to check by hand.
class InputTest : public testing::Test {
 protected:
  InputTest() {
    Screen::SetSize(1000, 500);
    engine.AddSystem(&input);
  }
  ~InputTest() override {
    // The system is taken out while both objects are alive: input is declared after engine and is
    // therefore destroyed before it.
    engine.RemoveSystem(&input);
    Screen::SetSize(1920, 1080);
  }
  // Runs a frame and describes the touches it shows.
  std::string Step() {
    engine.Frame(kFixedStep);
    return Describe(Input::touches());
  }

  Engine engine;
  InputSystem input;
};

// Finger positions are fractions of the window with y pointing down, as SDL sends them. The
// default device is an ordinary touch device; a test passes SDL_MOUSE_TOUCHID to imitate touches
// that SDL makes from the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 7) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Positions are in window units with y pointing down. The default source 0 stands for a real
// mouse, while SDL_TOUCH_MOUSEID marks an event that SDL made from a finger.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL sends held keys as further key-down events, told apart from a real press just by the repeat
// flag.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// SDL uses one event type for all window changes; which change it was sits in the nested event
// field.
SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

TEST_F(InputTest, OneFingerGoesThroughEveryPhase) {
  input.PointerDown(0, {10, 20});
  EXPECT_EQ(Step(), "0:Began@10,20");
  EXPECT_EQ(Step(), "0:Stationary@10,20");
  // Both moves fall into one frame and show as one Moved. The delta runs from the position of the
  // last frame, not of the last event: (15,24) minus (10,20) is 5,4.
  input.PointerMove(0, {12, 20});
  input.PointerMove(0, {15, 24});
  EXPECT_EQ(Step(), "0:Moved@15,24+5,4");
  EXPECT_EQ(Step(), "0:Stationary@15,24");
  // The lift may carry a new position, so the Ended touch has a delta of its own.
  input.PointerUp(0, {16, 24});
  EXPECT_EQ(Step(), "0:Ended@16,24+1,0");
  EXPECT_EQ(Step(), "");
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, DownAndUpWithinOneFrameStillShowBothPhases) {
  input.PointerDown(0, {10, 10});
  input.PointerMove(0, {11, 10});
  input.PointerUp(0, {12, 10});
  // The move joins the Began frame, which shows the newest position and no delta, while the lift
  // waits for the next frame. Otherwise game code that polls once per frame would miss the tap.
  // The Ended delta is then 12 - 11 = 1.
  EXPECT_EQ(Step(), "0:Began@11,10");
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Step(), "0:Ended@12,10+1,0");
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Step(), "");

  // Two whole taps of the same finger between two frames take four frames to show.
  input.PointerDown(0, {1, 1});
  input.PointerUp(0, {1, 1});
  input.PointerDown(0, {2, 2});
  input.PointerUp(0, {3, 3});
  EXPECT_EQ(Step(), "0:Began@1,1");
  EXPECT_EQ(Step(), "0:Ended@1,1");
  // The second tap starts afresh: no delta is carried over from where the first one ended.
  EXPECT_EQ(Step(), "0:Began@2,2");
  EXPECT_EQ(Step(), "0:Ended@3,3+1,1");
  EXPECT_EQ(Step(), "");
}

TEST_F(InputTest, SeveralFingersKeepTheirIdsAndPhases) {
  input.PointerDown(0, {10, 10});
  EXPECT_EQ(Step(), "0:Began@10,10");
  input.PointerDown(1, {50, 50});
  EXPECT_EQ(Step(), "0:Stationary@10,10 1:Began@50,50");
  input.PointerUp(0, {10, 10});
  input.PointerMove(1, {60, 50});
  input.PointerDown(2, {90, 90});
  EXPECT_EQ(Step(), "0:Ended@10,10 1:Moved@60,50+10,0 2:Began@90,90");
  // Without a position the finger ends at its last known one, here (60,50).
  input.PointerUp(1);  // where it is
  input.PointerUp(2, {90, 90});
  EXPECT_EQ(Step(), "1:Ended@60,50 2:Ended@90,90");
  EXPECT_EQ(Step(), "");
  test::LogCapture log;
  // The argument is an index into this frame's touches, not a finger id, and the list is empty by
  // now.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // out of range: a default touch
  EXPECT_TRUE(log.Contains("no touch 0"));
}

TEST_F(InputTest, FingersFromSdlAreNumberedFromZeroAndConvertedToPixelsYUp) {
  // SDL's ids are arbitrary, so they are mapped to small numbers in order of arrival. For this
  // finger x is 0.25 * 1000 = 250 and y is (1 - 0.1) * 500 = 450.
  input.Feed(Finger(SDL_FINGERDOWN, 912345, 0.25f, 0.1f));
  input.Feed(Finger(SDL_FINGERDOWN, 55, 1.0f, 1.0f));
  EXPECT_EQ(Step(), "0:Began@250,450 1:Began@1000,0");
  input.Feed(Finger(SDL_FINGERUP, 912345, 0.25f, 0.1f));
  // This frame shows finger 0 as Ended; after it the number 0 is free.
  Step();
  // The lowest free number is taken again.
  input.Feed(Finger(SDL_FINGERDOWN, 77, 0.0f, 0.0f));
  // Touches are listed in order of press, not by number, so the new finger 0 comes after finger 1.
  EXPECT_EQ(Step(), "1:Stationary@1000,0 0:Began@0,500");
}

TEST_F(InputTest, MouseCoordinatesScaleFromWindowToScreenPixels) {
  input.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
  EXPECT_EQ(Step(), "-1:Began@100,450");  // the window is the screen by default
  input.SetWindowSize(500, 250);          // a high-density display: two pixels per window unit
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 100;
  motion.motion.y = 50;
  input.Feed(motion);
  // The window point (100,50) doubles to (200,100), and turning y up gives 500 - 100 = 400. The
  // delta is taken in screen pixels against the earlier (100,450). The mouse shows as pointer -1.
  EXPECT_EQ(Step(), "-1:Moved@200,400+100,-50");
  EXPECT_EQ(Input::mousePosition(), (Vec2{200, 400}));
  EXPECT_TRUE(Input::mousePresent());
}

TEST_F(InputTest, UnknownFingersAreIgnored) {
  input.Feed(Finger(SDL_FINGERUP, 42, 0.5f, 0.5f));
  input.Feed(Finger(SDL_FINGERMOTION, 42, 0.5f, 0.5f));
  // Direct calls follow the same rule as SDL events: a move or lift without a press before it
  // changes nothing, for the mouse pointer -1 too.
  input.PointerUp(9, {1, 1});
  input.PointerMove(9, {1, 1});
  input.PointerUp(-1);
  EXPECT_EQ(Step(), "");
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  // A finger lifted twice ends once.
  input.Feed(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
  Step();
  input.Feed(Finger(SDL_FINGERUP, 42, 0.5f, 0.5f));
  // The first lift has already ended the finger, so this one must not queue a second Ended for the
  // frame after.
  input.Feed(Finger(SDL_FINGERUP, 42, 0.5f, 0.5f));
  EXPECT_EQ(Step(), "0:Ended@500,250");
  EXPECT_EQ(Step(), "");
}

TEST_F(InputTest, FirstFingerDrivesTheMouseButOnlyOnePointerExists) {
  input.PointerDown(0, {10, 10});
  Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), (Vec2{10, 10}));
  // Touches move the emulated mouse but do not count as a mouse being there.
  EXPECT_FALSE(Input::mousePresent());
  // A second finger counts once and leaves the mouse to the first.
  input.PointerDown(1, {80, 80});
  input.PointerMove(0, {20, 10});
  Step();
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::mousePosition(), (Vec2{20, 10}));
  // Button 0 is already held by finger 0, so the second finger's press must not show as another
  // click.
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  input.PointerUp(0);
  Step();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Step();
  EXPECT_FALSE(Input::GetMouseButton(0));  // finger 1 is still down but never took over
  EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, SyntheticSdlEventsAreNotCountedTwice) {
  // A touch screen: SDL adds mouse events made from the finger.
  input.Feed(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
  // If this copy were taken, a pointer -1 would show beside finger 0 and mousePresent would turn
  // true.
  input.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 500, 250, SDL_TOUCH_MOUSEID));
  EXPECT_EQ(Step(), "0:Began@500,250");
  EXPECT_FALSE(Input::mousePresent());
  input.Feed(Finger(SDL_FINGERUP, 3, 0.5f, 0.5f));
  input.Feed(MouseButton(SDL_MOUSEBUTTONUP, 500, 250, SDL_TOUCH_MOUSEID));
  // The first frame shows the finger as Ended, the second drops it, so the mouse part starts with
  // no touches.
  Step();
  Step();
  // A mouse: SDL may add touch events made from the mouse.
  input.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 100));
  // The same doubling the other way round: if taken, it would show as finger 0 beside pointer -1.
  input.Feed(Finger(SDL_FINGERDOWN, 0, 0.1f, 0.2f, SDL_MOUSE_TOUCHID));
  EXPECT_EQ(Step(), "-1:Began@100,400");
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // A finger while the real mouse holds button 0 is a pointer of its own, not the mouse.
  input.Feed(Finger(SDL_FINGERDOWN, 9, 0.9f, 0.9f));
  EXPECT_EQ(Step(), "-1:Stationary@100,400 0:Began@900,50");
  EXPECT_EQ(Input::mousePosition(), (Vec2{100, 400}));
}

TEST_F(InputTest, KeysAreDownAndUpForOneFrameEach) {
  input.KeyDown(Key::Escape);
  Step();
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  // SDL keycodes can be passed in place of Key values, and both name the same key.
  EXPECT_TRUE(Input::GetKeyDown(SDLK_ESCAPE));
  EXPECT_TRUE(Input::GetKey(Key::Escape));
  EXPECT_TRUE(Input::anyKeyDown());
  EXPECT_FALSE(Input::GetKey(Key::Space));
  input.Feed(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, true));  // auto-repeat is not a new press
  Step();
  EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKey(Key::Escape));
  EXPECT_TRUE(Input::anyKey());
  EXPECT_FALSE(Input::anyKeyDown());
  input.Feed(KeyEvent(SDL_KEYUP, SDLK_ESCAPE));
  Step();
  EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
  EXPECT_FALSE(Input::GetKey(Key::Escape));
  Step();
  EXPECT_FALSE(Input::GetKeyUp(Key::Escape));

  // Pressed and released between two frames: the press shows first, the release next.
  input.Feed(KeyEvent(SDL_KEYDOWN, SDLK_l));
  input.Feed(KeyEvent(SDL_KEYUP, SDLK_l));
  Step();
  EXPECT_TRUE(Input::GetKeyDown(Key::L));
  EXPECT_TRUE(Input::GetKey(Key::L));
  EXPECT_FALSE(Input::GetKeyUp(Key::L));
  Step();
  EXPECT_TRUE(Input::GetKeyUp(Key::L));
  EXPECT_FALSE(Input::GetKeyDown(Key::L));

  // Other mouse buttons split a quick click over two frames in the same way, and button 1 leaves
  // button 0 alone.
  input.MouseButtonDown(1);
  input.MouseButtonUp(1);
  Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_FALSE(Input::GetMouseButton(0));
  Step();
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
}

TEST_F(InputTest, FocusListenersHearEachChangeOnce) {
  std::vector<bool> heard;
  // The returned token stands for the subscription: Reset on it ends the calls, so it has to be
  // kept while the listener is wanted.
  FocusListener listener = Input::AddFocusListener([&](bool f) { heard.push_back(f); });
  input.Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  SDL_Event bg{};
  bg.type = SDL_APP_WILLENTERBACKGROUND;
  input.Feed(bg);
  bg.type = SDL_APP_DIDENTERBACKGROUND;
  input.Feed(bg);
  // No frame has run yet: focus changes take effect inside Feed.
  EXPECT_FALSE(Input::hasFocus());
  bg.type = SDL_APP_WILLENTERFOREGROUND;
  input.Feed(bg);
  input.Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  // Five events make two calls. The three before the hasFocus check report the loss once, the two
  // after it report the return once.
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));

  // A listener may leave while being told; others still hear it; a reset token hears nothing.
  FocusListener self;
  int selfCalls = 0;
  // The callback resets the token through a reference, so the token is declared before the
  // callback and outlives it.
  self = Input::AddFocusListener([&](bool) {
    ++selfCalls;
    self.Reset();
  });
  input.SetFocus(false);
  // The third entry in heard comes from the loss just above; after this reset the gain below adds
  // no fourth.
  listener.Reset();
  input.SetFocus(true);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
}

TEST_F(InputTest, LosingFocusCancelsPointersAndReleasesKeys) {
  input.Feed(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  input.KeyDown(Key::Space);
  Step();
  input.Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  // Losing focus gives Canceled instead of Ended, so game code can tell a broken-off touch from a
  // real lift. The key and button 0 are released as well, although no release event came for them.
  EXPECT_EQ(Step(), "0:Canceled@500,250");
  EXPECT_TRUE(Input::GetKeyUp(Key::Space));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // A lift that arrives later belongs to a finger that is gone; the next finger is 0 again.
  input.Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  input.Feed(Finger(SDL_FINGERDOWN, 6, 0.5f, 0.5f));
  // SDL finger 5 was number 0 before the loss, and finger 6 has that number now. If the old
  // mapping had survived, this late lift would end the new touch.
  input.Feed(Finger(SDL_FINGERUP, 5, 0.5f, 0.5f));
  EXPECT_EQ(Step(), "0:Began@500,250");
  // One more frame proves that the late lift was not merely held back.
  EXPECT_EQ(Step(), "0:Stationary@500,250");
}

// This frame's touches at full precision, and the Escape key's press.
std::string Snapshot() {
  // Nine significant digits tell any two different floats apart, so a replay that lost precision
  // would not match.
  return Describe(Input::touches(), 9) + (Input::GetKeyDown(Key::Escape) ? " esc" : "");
}

// A session with fingers, the mouse and keys; returns the snapshots frame by frame.
std::vector<std::string> PlaySession(InputSystem& input, Engine& engine) {
  std::vector<std::string> frames;
  auto step = [&] {
    engine.Frame(kFixedStep);
    frames.push_back(Snapshot());
  };
  input.PointerDown(0, {640.5f, 360.25f});
  step();
  // This value needs more than six digits, which makes rounding in the recording visible.
  input.PointerMove(0, {700.123456f, 300});
  input.PointerDown(1, {10, 10});
  step();
  // A frame without events: the replay has to keep the gaps between events, not just their order.
  step();
  input.PointerUp(0, {701, 299});
  input.PointerCancel(1, {11, 10});
  input.KeyDown(Key::Escape);
  step();
  input.PointerDown(-1, {5, 5});
  input.PointerUp(-1, {6, 5});
  input.KeyUp(Key::Escape);
  step();
  // The mouse tap above falls into one frame, so its Ended needs this extra one.
  step();
  return frames;
}

TEST(InputRecordTest, ReplayReproducesTheRecordedSession) {
  test::TempDataDir dir;
  const std::string file = dir.File("session.txt");
  std::vector<std::string> live;
  {
    Engine engine;
    InputSystem input;
    engine.AddSystem(&input);
    // The recorder lives in an inner block, so it is destroyed before the file is read back.
    InputRecorder recorder(input, file);
    ASSERT_TRUE(recorder.ok());
    live = PlaySession(input, engine);
    // One event for each of the nine pointer and key calls in PlaySession.
    EXPECT_EQ(recorder.eventCount(), 9u);
  }
  std::string recorded;
  {
    std::ifstream in(file);
    recorded.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A line holds the frame, the event, the pointer id and the position. Frames count from 1, so
  // what is sent before the first Frame call belongs to frame 1.
  EXPECT_NE(recorded.find("1 down 0 640.5 360.25\n"), std::string::npos) << recorded;
  // PlaySession presses Escape ahead of its fourth step, and 27 is SDL's keycode for Escape.
  EXPECT_NE(recorded.find("4 keydown 27\n"), std::string::npos) << recorded;

  Engine engine;
  InputSystem input;
  engine.AddSystem(&input);
  InputReplayer replayer(input, file);
  ASSERT_TRUE(replayer.ok());
  EXPECT_EQ(replayer.eventCount(), 9u);
  std::ostringstream again;
  // Recording the replay itself must give the same text again, which the last check compares.
  InputRecorder recorder(input, again);
  std::vector<std::string> replayed;
  for (size_t i = 0; i < live.size(); ++i) {
    // Live events from the window do not disturb the replay.
    input.Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 3, 3));
    engine.Frame(kFixedStep);
    replayed.push_back(Snapshot());
  }
  EXPECT_EQ(replayed, live);
  EXPECT_TRUE(replayer.finished());
  EXPECT_EQ(again.str(), recorded);
}

TEST(InputRecordTest, MalformedLinesAreReportedWithTheirNumberAndSkipped) {
  test::LogCapture log;
  std::istringstream in(
      "# a comment\n"
      "\n"
      "2 down 0 10 20\n"
      "x down 0 10 20\n"
      "3 wiggle 0 10 20\n"
      "3 down 1 10\n"
      "3 down 1 10 20 30\n"
      "3 down z 10 20\n"
      "3 down 1 ten 20\n"
      "3 down 1 nan 20\n"
      "-4 up 0 1 1\n"
      "5\n"
      "5 up 0 11 20\n"
      "4 up 1 1 1\n"
      "6 keydown 99999999999\n");
  Engine engine;
  InputSystem input;
  engine.AddSystem(&input);
  InputReplayer replayer(input, in, "bad.txt");
  EXPECT_EQ(replayer.eventCount(), 2u);
  EXPECT_EQ(log.lines.size(), 11u);
  for (int line : {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15})
    EXPECT_TRUE(log.Contains("bad.txt:" + std::to_string(line) + ": ")) << line;
  EXPECT_TRUE(log.Contains("unknown event 'wiggle'"));
  EXPECT_TRUE(log.Contains("earlier than frame 5"));
  std::vector<std::string> frames;
  for (int i = 0; i < 6; ++i) {
    engine.Frame(kFixedStep);
    frames.push_back(Describe(Input::touches()));
  }
  // The frame numbers in the file decide when events show: the first frame is empty, the press
  // comes in the second and the lift in the fifth. The skipped lines between them do not shift
  // anything.
  EXPECT_EQ(frames, (std::vector<std::string>{"", "0:Began@10,20", "0:Stationary@10,20",
                                              "0:Stationary@10,20", "0:Ended@11,20+1,0", ""}));

  InputReplayer missing(input, std::string("/nonexistent/dir/replay.txt"));
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(log.Contains("cannot read /nonexistent/dir/replay.txt"));
}

// A device never finished loading, a FIFO blocked for ever, an endless line of zero bytes
// grew until memory ran out, a folder replayed nothing without a word: each is now an
// unusable file with its reason.
TEST(InputRecordTest, ReplayFilesThatAreNoRecordingAreRefusedWithTheReason) {
  test::TempDataDir dir;
  Engine engine;
  InputSystem input;
  engine.AddSystem(&input);
  // Each case builds its file with make, which returns false if that failed; why is text that both
  // error() and the log must contain.
  struct Case {
    std::string name;
    std::function<bool(const std::string&)> make;
    const char* why;
  };
  auto hostile = [](test::Hostile kind) {
    // The kind is captured by value because the returned function runs after this call has ended.
    return [kind](const std::string& path) { return test::MakeHostile(kind, path); };
  };
  auto text = [](std::string content) {
    return [content](const std::string& path) {
      std::ofstream(path, std::ios::binary) << content;
      return true;
    };
  };
  const std::vector<Case> cases = {
      {"folder", hostile(test::Hostile::Folder), "is a directory"},
      {"fifo", hostile(test::Hostile::Fifo), "not a regular file"},
      {"device", hostile(test::Hostile::Device), "not a regular file"},
      {"huge", hostile(test::Hostile::Huge), "more than the 67108864 bytes"},
      {"zeros", text(std::string(1 << 20, '\0')), "no line is an event (the first bad one is line 1)"},
      {"garbage", text("\x01\x02 wiggle\nnot an event\n"), "no line is an event"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    ASSERT_TRUE(c.make(path));
    // A new capture per case, so a message from an earlier case cannot satisfy this one.
    test::LogCapture log;
    InputReplayer replayer(input, path);
    EXPECT_FALSE(replayer.ok());
    EXPECT_NE(replayer.error().find(c.why), std::string::npos) << replayer.error();
    EXPECT_TRUE(log.Contains(c.why));
    EXPECT_EQ(replayer.eventCount(), 0u);
  }
}

TEST(InputRecordTest, ManyBadLinesAreCountedNotAllLogged) {
  std::string text = "1 down 0 10 20\n";
  for (int i = 0; i < 500; ++i) text += "junk " + std::to_string(i) + "\n";
  // An overlong line joins the 500 junk lines, which makes 501 bad ones between two good events.
  text += std::string(300, 'x') + "\n2 up 0 10 20\n";
  std::istringstream in(text);
  Engine engine;
  InputSystem input;
  engine.AddSystem(&input);
  test::LogCapture log;
  InputReplayer replayer(input, in, "long.txt");
  EXPECT_TRUE(replayer.ok());
  EXPECT_EQ(replayer.eventCount(), 2u);
  // The first 20 bad lines are logged one by one and a last message counts the rest: 501 - 20 =
  // 481.
  ASSERT_EQ(log.lines.size(), 21u);
  EXPECT_TRUE(log.Contains("long.txt:2: bad frame number 'junk'"));
  EXPECT_TRUE(log.Contains("481 more malformed lines skipped"));
  // 300 digits plus the 11 characters of " down 0 1 1" make 311. The message gives the length
  // instead of repeating the line.
  std::istringstream longLine(std::string(300, '1') + " down 0 1 1\n3 up 0 1 1\n");
  test::LogCapture log2;
  InputReplayer second(input, longLine, "line.txt");
  EXPECT_TRUE(log2.Contains("line.txt:1: a line of 311 characters is no event"));
}

TEST(InputRecordTest, ARecordingToAFullDiskIsReportedAsIncomplete) {
  Engine engine;
  InputSystem input;
  engine.AddSystem(&input);
  test::LogCapture log;
  // On Linux this device opens normally but fails each write with "no space left", which imitates
  // a full disk.
  InputRecorder recorder(input, std::string("/dev/full"));
  ASSERT_TRUE(recorder.ok());  // opening works; the writes do not
  for (int i = 0; i < 3; ++i) {
    input.PointerDown(0, {10, 10});
    engine.Frame(kFixedStep);
    input.PointerUp(0, {10, 10});
    engine.Frame(kFixedStep);
  }
  EXPECT_TRUE(recorder.failed());
  EXPECT_FALSE(recorder.Close());
  // Six events were sent over six frames, yet the failure is logged once.
  EXPECT_EQ(log.Count("input record: cannot write \"/dev/full\": No space left on device"), 1);

  test::TempDataDir dir;
  InputRecorder good(input, dir.File("ok.txt"));
  input.PointerDown(0, {10, 10});
  engine.Frame(kFixedStep);
  EXPECT_TRUE(good.Close());
  // The count can still be read after Close.
  EXPECT_EQ(good.eventCount(), 1u);
  // The folder does not exist, so this recorder fails at opening, unlike the one on the full disk.
  InputRecorder nowhere(input, dir.File("no/folder/rec.txt"));
  EXPECT_FALSE(nowhere.ok());
  EXPECT_TRUE(nowhere.failed());
}

}  // namespace
}  // namespace pr
