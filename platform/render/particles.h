#pragma once
// Particle emitters: confetti, sparkles, snow puffs, splashes.
//
// A ParticleSystem is a renderer that owns a fixed pool of particles. It emits them from a
// shape (over time and in bursts), moves them with gravity and drag, fades their colour and
// size over their lifetime and draws all of them with one DrawTriangles call: one textured
// quad per particle, tinted per vertex. The built-in looks are anti-aliased textures made
// once per texture cache, several sizes packed into one atlas so that each particle samples
// the size nearest its own on screen. Art through the texture cache works too.
//
// The simulation runs in LateUpdate (after tweens and physics, so a moving emitter emits
// where it is this frame) with the scaled time step times simulationSpeed. Nothing is
// allocated per frame once the pool and the vertex buffers have grown to maxParticles.
// A disabled or destroyed system is neither simulated nor drawn.
//
// Local simulation keeps particles in the system's own space (they travel with the object);
// World simulation leaves them where they were emitted. Either way the object's scale scales
// the whole system as scalingMode says, gravity included, so a scaled system looks like a
// scaled copy.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/render/colored.h"
#include "platform/timing/curve.h"
#include "platform/render/render.h"

namespace pr {

// A value picked uniformly in [min, max] for each particle. Scene data writes a number
// (both ends) or [min, max].
struct ParticleRange {
  float min = 0;
  float max = 0;
  float Pick() const;
};

enum class ParticleShapeType { Cone, Circle, Box, Edge };
enum class ParticleSimulationSpace { Local, World };
// Hierarchy: the object's world scale scales positions, speeds, sizes and gravity; Local:
// only the object's own scale does; Shape: the world scale stretches the emitting shape only.
enum class ParticleScalingMode { Hierarchy, Local, Shape };
// Built-in particle pictures. Rectangle is twice as wide as high (confetti strips); Sparkle is
// a four-point glint with a soft glow; Soft is a blurred dot (snow, dust, puffs).
enum class ParticleLook { Circle, Square, Rectangle, Star, Sparkle, Soft };

// Where particles start and which way they go, in the system's space (+y is "up").
//  Cone    from a segment of half-width `radius` across the base, fanned within +-`angle`
//          degrees of +y: a particle at the segment's edge leans the full angle outwards.
//  Circle  from a disc of `radius` (its rim with emitFromEdge), radially outwards, within
//          `arc` degrees counter-clockwise from +x.
//  Box     from a rectangle of `size` centred on the origin, towards +y.
//  Edge    from a segment of `length` along x centred on the origin, towards +y.
// `randomDirection` (0..1) blends each direction towards a random one; `offset` and
// `rotation` (degrees) place the shape within the system.
struct ParticleShape {
  ParticleShapeType type = ParticleShapeType::Cone;
  float angle = 25;
  float radius = 1;
  float arc = 360;
  bool emitFromEdge = false;
  Vec2 size{1, 1};
  float length = 1;
  float randomDirection = 0;
  Vec2 offset{};
  float rotation = 0;
};

// `count` particles at `time` seconds into the system's duration, repeated `cycles` times
// every `interval` seconds.
struct ParticleBurst {
  float time = 0;
  int count = 10;
  int cycles = 1;
  float interval = 0.1f;
};

// Colour multiplied into each particle from `start` at birth to `end` at death (alpha too).
struct ParticleGradient {
  Color start = Color::White();
  Color end = Color::White();
};

// The size multiplier over normalised lifetime 0..1: `curve` when it has keys, else from
// `start` to `end`. Scene data gives the curve as `keys`, [time, multiplier] points joined by
// straight lines, turned into the curve when the system wakes.
struct ParticleSizeOverLifetime {
  float start = 1;
  float end = 1;
  std::vector<Vec2> keys;
  AnimationCurve curve;
  float Evaluate(float t) const;
};

class ParticleSystem : public Renderer, public Colored {
 public:
  struct Particle {
    Vec2 position;  // in the simulation space
    Vec2 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;      // width in simulation units, before sizeOverLifetime
    float rotation = 0;  // degrees
    float angularVelocity = 0;
    float flutterPhase = 0;  // radians
    float flutterRate = 0;   // radians per second
    Color color;
  };

  // ---- main ----
  float duration = 5;  // seconds of one emission cycle
  bool looping = true;
  bool playOnAwake = true;  // plays each time the system is enabled and not already playing
  float startDelay = 0;
  ParticleRange startLifetime{2, 2};
  ParticleRange startSpeed{3, 3};
  ParticleRange startSize{0.3f, 0.3f};
  ParticleRange startRotation{0, 0};    // degrees
  ParticleRange angularVelocity{0, 0};  // degrees per second
  Color startColor = Color::White();
  // When not empty, each particle takes one of these at random instead of startColor.
  std::vector<Color> startColors;
  float gravityModifier = 0;  // times 9.81 units/s² downwards
  float drag = 0;             // velocity damping per second: v *= exp(-drag * dt)
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
  float simulationSpeed = 1;
  bool useUnscaledTime = false;  // keeps celebrating while the game's time is paused
  ParticleScalingMode scalingMode = ParticleScalingMode::Hierarchy;
  int maxParticles = 1000;
  static constexpr int kParticleLimit = 100000;

  // ---- emission ----
  float rateOverTime = 10;  // particles per second while emitting
  std::vector<ParticleBurst> bursts;

  ParticleShape shape;

  // ---- over lifetime ----
  ParticleGradient colorOverLifetime;
  ParticleSizeOverLifetime sizeOverLifetime;

  // ---- look ----
  ParticleLook look = ParticleLook::Circle;
  // Art path (relative to the art root, or absolute); when set it replaces `look`.
  std::string texture;
  // Confetti flutter: full flips per second about the particle's own vertical axis (its width
  // follows cos of a per-particle phase, its back side a little darker). Zero: none.
  ParticleRange flutterSpeed{0, 0};
  // Multiplies every particle (Colored: colour and fade tweens drive it).
  Color tint = Color::White();

  ParticleSystem();
  ~ParticleSystem() override;

  // Starts (or resumes after Pause). A system already emitting goes on as it is.
  void Play();
  // Ends emission; existing particles live out their lifetime unless `clearParticles`.
  void Stop(bool clearParticles = false);
  // Freezes simulation and emission; Play resumes.
  void Pause();
  // Removes every particle.
  void Clear();
  // Emits `count` particles now (as many as fit under maxParticles), playing or not.
  void Emit(int count);
  // Advances the system by `seconds` of its own time (LateUpdate calls it with the frame's
  // step times simulationSpeed).
  void Simulate(float seconds);

  // Playing from Play() until emission has ended and its last particle is gone (or a
  // clearing Stop); false while paused.
  bool isPlaying() const { return playing_ && !paused_; }
  bool isEmitting() const { return emitting_ && !paused_; }
  bool isPaused() const { return paused_; }
  int particleCount() const { return count_; }
  // Seconds into the current cycle (after the start delay).
  float time() const { return time_; }
  std::span<const Particle> particles() const {
    return {particles_.data(), static_cast<size_t>(count_)};
  }
  // Where a particle of this system is in the world now.
  Vec2 WorldPosition(const Particle& p) const;

  Color GetColor() const override { return tint; }
  void SetColor(Color c) override { tint = c; }

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  void Draw(RenderContext& ctx) override;

 private:
  // The system's space in the world (scalingMode applied) and its uniform scale factor.
  Affine2 SystemToWorld() const;
  static float ScaleOf(const Affine2& m);
  Vec2 Gravity(const Affine2& toWorld) const;
  void Reserve();
  void EmitAt(int count, float ageSeconds);
  void EmitBursts(float from, float to);
  void StepParticles(float dt);

  std::vector<Particle> particles_;
  int count_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<int> indices_;
  int indexedQuads_ = 0;

  bool playing_ = false;
  bool emitting_ = false;
  bool paused_ = false;
  float time_ = 0;
  float delayLeft_ = 0;
  float rateCarry_ = 0;
  float stepEnd_ = 0;   // cycle time at which the current step ends (ages of new particles)
  float lastStep_ = 0;  // length of the current step's emission
  // World sim: where the emitter was at the previous step, so particles emitted during one
  // step spread along its path instead of clumping at its new position.
  Vec2 lastEmitterOrigin_;
  bool hasLastEmitter_ = false;
};

}  // namespace pr
