#pragma once
// A bot that plays games the way a child would, through the same pointer input a finger
// produces (never by calling game code). For each visit of a game it makes the game's
// strategy afresh (framework/bot.h), opens the game through its menu button, lets the
// strategy queue gestures in whatever state the game is in until the celebration runs,
// pops balloons until the celebration's follow-up starts, then taps back until the menu
// shows (at most kMaxBackTaps taps). Each visit has the time limit its strategy names, in
// game time; a visit that runs out of time is recorded as not finished and the bot goes on
// with the next game. The run ends after the last game, or when the bot cannot get back to
// the menu; Table() then gives one line per game.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/bot.h"
#include "platform/base/math.h"

namespace pr {

class Engine;
class InputSystem;
class SceneManager;

class Autoplay : public Bot {
 public:
  // Back taps per leaving: a game with views needs up to three (stage view to its main
  // view, then the two taps the main view's back button asks for).
  static constexpr int kMaxBackTaps = 4;
  // Game time the bot waits for the menu: at the start, and after its last back tap.
  static constexpr double kMenuWait = 60;
  static constexpr double kLeaveWait = 10;

  struct Setup {
    // The games to play in this order; empty: every game of the menu row whose scene is in
    // this build, left to right.
    std::vector<std::string> games;
    // Makes the strategy of a visit (tests swap it).
    std::function<std::unique_ptr<BotStrategy>(const std::string&)> strategies =
        &BotStrategy::Make;
  };

  // How one visit went.
  struct Result {
    std::string game;
    bool finished = false;  // the celebration ran to its follow-up and back led to the menu
    double seconds = 0;     // game time from starting to open it until back at the menu
    std::string note;       // why not, when not finished
  };

  Autoplay(Engine& engine, InputSystem& input, SceneManager& scenes, Setup setup);
  ~Autoplay() override;

  // Feeds this frame's pointer events; call before each engine frame.
  void Step();
  // The run is over (every game visited, or the bot gave up).
  bool done() const { return phase_ == Phase::Done; }
  // Over, with at least one game, every one played to its end.
  bool succeeded() const;
  const std::vector<Result>& results() const { return results_; }
  // One line per game (name, played to the end or not, game time), then a summary line; a
  // run not yet over lists the game under way and the rest as not finished.
  std::vector<std::string> Table() const;
  // Where the bot stands, for a message when the run is cut short.
  std::string where() const;

  void Press(Vec2 at) override;
  void MoveTo(Vec2 at, int frames) override;
  void Release() override;
  void Wait(int frames) override;

 private:
  enum class Phase { Starting, Opening, Playing, Celebrating, Leaving, Done };
  struct Act {
    enum class Kind { Down, Move, Up, Wait } kind = Kind::Wait;
    Vec2 at;
    int frames = 1;  // a Move glides over this many frames
  };

  void Plan();
  void CheckTime();
  // Starts the visit of games_[next_], or ends the run after the last.
  void BeginVisit();
  // Records the visit's result and goes on (or, when `stop`, ends the run).
  void EndVisit(bool finished, const std::string& note, bool stop = false);
  // Drops the queued gestures and lifts the finger.
  void Interrupt();
  void OpenFromMenu();
  void TapBack();
  bool CelebrationRunning() const;
  bool PopABalloon();
  std::vector<std::string> BuiltGamesOfMenu() const;
  const std::string& target() const;
  double now() const;

  Engine& engine_;
  InputSystem& input_;
  SceneManager& scenes_;
  Setup setup_;
  std::vector<std::string> games_;
  bool gamesKnown_ = false;
  size_t next_ = 0;
  Phase phase_ = Phase::Starting;
  std::unique_ptr<BotStrategy> strategy_;
  std::vector<Result> results_;
  std::string problem_;  // why the run ended early, when it did
  double visitStart_ = 0, visitLimit_ = 0, phaseStart_ = 0;
  bool visitFinished_ = false;  // the celebration reached its follow-up
  std::string visitNote_;
  std::deque<Act> queue_;
  Vec2 pointer_;
  bool down_ = false;
  int idleFrames_ = 0;
  int backTaps_ = 0;
};

// The table's lines for `results` (exposed for tests and for the message of a cut-short run).
std::vector<std::string> AutoplayTable(const std::vector<Autoplay::Result>& results);

}  // namespace pr
