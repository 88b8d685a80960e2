#pragma once
// What a game's bot strategy plays through. Bot is the finger: gestures in screen pixels
// (y up) that the shell's autoplay (shell/autoplay.h) plays one frame at a time as real
// pointer input, plus helpers to aim at what the game shows. BotStrategy is what a game
// implements: an object made afresh for each visit of the game, which queues the next
// gestures whenever the finger is free. Games register a factory per scene name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/math.h"

namespace pr {

class Collider2D;
class RectTransform;

class Bot {
 public:
  virtual ~Bot() = default;

  // The primitives the shell turns into pointer input; all are queued.
  // Finger down at a point.
  virtual void Press(Vec2 at) = 0;
  // The finger glides to a point over `frames` frames (pressed or not).
  virtual void MoveTo(Vec2 at, int frames) = 0;
  // Finger up where it is.
  virtual void Release() = 0;
  virtual void Wait(int frames) = 0;

  // Gestures built on the primitives.
  // A short press and release on one spot.
  void Tap(Vec2 at);
  // Press, a short pause, a glide to `to`, a short pause, release: how a child moves a piece.
  void Drag(Vec2 from, Vec2 to, int frames = 24);
  // A drag through every point of `path` in turn (tracing a line); nothing for an empty path.
  void DragAlong(const std::vector<Vec2>& path, int framesPerStep = 6);
  // A quick flick: no pause at either end, so it ends still moving.
  void Swipe(Vec2 from, Vec2 to, int frames = 8);
  // Press and keep the finger still for `frames` frames, then release.
  void Hold(Vec2 at, int frames);

  // Aiming.
  // A world point on screen, in pixels (y up), through the main camera; (0, 0) without one.
  static Vec2 WorldToScreen(Vec3 world);
  // The middle of a collider's shape in the world, at its object's depth.
  static Vec3 ColliderCentre(const Collider2D& collider);
  // The middle of an interface rectangle on screen, in pixels (y up).
  static Vec2 RectCentre(RectTransform& rect);
};

class BotStrategy {
 public:
  // Game time a visit may take when the strategy names no limit of its own.
  static constexpr double kDefaultTimeLimit = 180;

  virtual ~BotStrategy() = default;
  // Called whenever the finger is free and no scene change runs, in any game state (choice
  // screens and set-up included), from the game's first frame until its celebration starts.
  // Queues the next gestures, or nothing when there is nothing to do yet (it is asked again
  // next frame).
  virtual void Act(Bot& bot) = 0;
  // Game time in seconds the visit may take: opening the game from the menu, playing it and
  // popping the celebration's balloons.
  virtual double TimeLimit() const { return kDefaultTimeLimit; }

  using Factory = std::function<std::unique_ptr<BotStrategy>()>;
  // Registered by each game for its scene name (static registration in the game's files).
  static bool Register(const std::string& sceneName, Factory factory);
  // A fresh strategy for `sceneName`, or nullptr when no game registered one.
  static std::unique_ptr<BotStrategy> Make(const std::string& sceneName);
};

}  // namespace pr
