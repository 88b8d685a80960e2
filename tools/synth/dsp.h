#pragma once
// Signal building blocks: a seeded random source, oscillators, envelopes, biquad filters and
// a small stereo reverb. Everything is deterministic for a given seed.
#include <cstdint>
#include <vector>

#include "tools/synth/audio.h"
#include "tools/synth/recipe.h"

namespace pr::synth {

constexpr double kPi = 3.14159265358979323846;

// xorshift32 behind a splitmix step, so neighbouring seeds give unrelated streams.
class Rng {
 public:
  explicit Rng(uint64_t seed);
  uint32_t Next();
  double Unit() { return Next() * (1.0 / 4294967296.0); }  // [0, 1)
  double Bipolar() { return Unit() * 2.0 - 1.0; }          // [-1, 1)

 private:
  uint32_t state_;
};

// Mixes several values into one seed (layer, copy, note).
uint64_t MixSeed(uint64_t a, uint64_t b);

// One voice's waveform source. Square and saw are band-limited with polynomial steps;
// the noises ignore the frequency.
class Oscillator {
 public:
  Oscillator(Wave wave, uint64_t seed, double duty = 0.5, double density = 200);
  // `phaseOffset` in cycles, for phase modulation.
  double Next(double freq, double phaseOffset = 0);
  double phase = 0;  // cycles, [0, 1)

 private:
  Wave wave_;
  Rng rng_;
  double duty_;
  double density_;
  double pink_[3] = {0, 0, 0};
  double brown_ = 0;
};

// Amplitude of an envelope `t` seconds after its start, with the gate open for `gate`
// seconds; it reaches 0 at gate + release.
double EnvelopeLevel(const Envelope& env, double t, double gate);
// A layer's gate when it gives no `len`: the attack and decay.
double DefaultGate(const Envelope& env);

class Biquad {
 public:
  void Set(FilterType type, double freq, double q, double sampleRate);
  double Process(double x) {
    double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_ = 0, z2_ = 0;
};

// Parallel damped combs into series all-passes, with the two channels' delays spread
// apart for width.
class RoomReverb {
 public:
  RoomReverb(double size, double damp, double sampleRate);
  // Returns left and right wet samples for one mono input.
  void Process(double in, double& left, double& right);

 private:
  struct Comb {
    std::vector<double> buffer;
    size_t pos = 0;
    double store = 0;
  };
  struct AllPass {
    std::vector<double> buffer;
    size_t pos = 0;
  };
  double Run(std::vector<Comb>& combs, std::vector<AllPass>& passes, double in);
  std::vector<Comb> combs_[2];
  std::vector<AllPass> passes_[2];
  double feedback_;
  double damp_;
};

// Seconds for a reverb of this size to fall by 60 dB, and for an echo.
double ReverbTail(double size);
double EchoTail(double delay, double feedback);

}  // namespace pr::synth
