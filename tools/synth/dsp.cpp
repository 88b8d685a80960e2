/*
 * Generates and shapes sound one sample at a time. Oscillators and filters carry their state from
 * call to call, as do the reverb's delay lines, so samples must be asked for in order; the
 * envelope is a plain function of time and can be read anywhere. Randomness comes from the seeded
 * generator alone, which makes a render repeatable. The tail estimates reuse the reverb's feedback
 * formula and comb lengths, so a change to one must be carried to the other.
 */
#include "tools/synth/dsp.h"

#include <algorithm>
#include <cmath>

namespace pr::synth {
namespace {

// Every step is reversible, so different inputs never give the same 64-bit result.
uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Smooths the jump of a discontinuity that falls within one sample of phase 0.
double PolyBlep(double t, double dt) {
  if (dt <= 0) return 0;
  // The correction runs from -1 at the step to 0 one sample later, and on the other side from 0 up
  // to +1. Subtracted from a saw at phase 0, it turns -1 into 0, the middle of the jump.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0;
}

// floor, unlike a truncating remainder, also brings negative phases round: -0.25 becomes 0.75.
double Wrap(double p) { return p - std::floor(p); }

// -60 dB as a natural-log amplitude ratio.
constexpr double kLn1000 = 6.907755278982137;

// Comb and all-pass lengths in samples at 44.1 kHz, mutually prime-ish so the echoes blur.
constexpr int kCombTuning[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kPassTuning[4] = {556, 441, 341, 225};
// Added to every right-channel delay, so the two sides echo at different times.
constexpr int kStereoSpread = 23;

}  // namespace

Rng::Rng(uint64_t seed) {
  state_ = static_cast<uint32_t>(SplitMix(seed));
  // Xorshift would stay at zero for ever; from any other state it never reaches zero.
  if (state_ == 0) state_ = 0x6D2B79F5u;
}

uint32_t Rng::Next() {
  uint32_t x = state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  return x;
}

// With either argument fixed, different values of the other always give different seeds.
uint64_t MixSeed(uint64_t a, uint64_t b) { return SplitMix(a * 0x100000001B3ull ^ SplitMix(b)); }

Oscillator::Oscillator(Wave wave, uint64_t seed, double duty, double density)
    : wave_(wave), rng_(seed), duty_(duty), density_(density) {}

// Returns the value at the current phase, then advances. The offset moves only the point that is
// read, so modulation does not build up in the stored phase.
double Oscillator::Next(double freq, double phaseOffset) {
  double dt = std::min(0.5, std::fabs(freq) / kSampleRate);
  double p = phaseOffset == 0 ? phase : Wrap(phase + phaseOffset);
  double out = 0;
  switch (wave_) {
    case Wave::Sine:
      out = std::sin(2.0 * kPi * p);
      break;
    case Wave::Triangle:
      // Starts at zero like the sine, so a note begins without a step.
      out = 1.0 - 4.0 * std::fabs(Wrap(p + 0.25) - 0.5);
      break;
    case Wave::Square: {
      out = p < duty_ ? 1.0 : -1.0;
      // The wave rises at phase 0 and falls at duty_, so one correction is added and the other,
      // shifted to be zero at duty_, is subtracted.
      out += PolyBlep(p, dt) - PolyBlep(Wrap(p + 1.0 - duty_), dt);
      // With duty 0.25 the mean is -0.5, so the levels become 1.5 and -0.5: centred, but peaking
      // above 1.
      out -= 2.0 * duty_ - 1.0;  // a pulse that is not half and half carries DC
      break;
    }
    case Wave::Saw:
      out = 2.0 * p - 1.0 - PolyBlep(p, dt);
      break;
    case Wave::Noise:
      out = rng_.Bipolar();
      break;
    case Wave::Pink: {
      // Three leaky integrators approximate a -3 dB/octave slope over the audible range.
      double w = rng_.Bipolar();
      pink_[0] = 0.99765 * pink_[0] + w * 0.0990460;
      pink_[1] = 0.96300 * pink_[1] + w * 0.2965164;
      pink_[2] = 0.57000 * pink_[2] + w * 1.0526913;
      out = (pink_[0] + pink_[1] + pink_[2] + w * 0.1848) * 0.13;
      break;
    }
    case Wave::Brown:
      // The division leaks the walk back towards zero and bounds it: from 1, the largest step
      // gives 1.02 / 1.02 = 1.
      brown_ = (brown_ + 0.02 * rng_.Bipolar()) / 1.02;
      out = brown_ * 3.5;
      break;
    case Wave::Dust: {
      double u = rng_.Unit();
      // A density of 200 gives a click on one sample in 240 on average, about 200 a second.
      if (u < density_ / kSampleRate) {
        double magnitude = 0.4 + 0.6 * rng_.Unit();
        out = (rng_.Next() & 1) ? magnitude : -magnitude;
      }
      break;
    }
  }
  phase = Wrap(phase + freq / kSampleRate);
  return out;
}

double EnvelopeLevel(const Envelope& env, double t, double gate) {
  auto open = [&env](double u) {
    if (u < 0) return 0.0;
    // A zero attack never enters this branch, so it starts at full level without dividing by zero.
    if (u < env.attack) return u / env.attack;
    double d = u - env.attack;
    // Down to 0.001 after one decay; the other kind has by then closed all but 0.7% of the gap to
    // its sustain level.
    if (env.kind == Envelope::Kind::Perc) return std::exp(-kLn1000 * d / env.decay);
    return env.sustain + (1.0 - env.sustain) * std::exp(-5.0 * d / env.decay);
  };
  if (t < gate) return open(t);
  double v = (t - gate) / env.release;
  if (v >= 1) return 0;
  // Falls mostly exponentially yet reaches exactly zero at the end of the release.
  return open(gate) * std::exp(-5.0 * v) * (1.0 - v);
}

double DefaultGate(const Envelope& env) { return env.attack + env.decay; }

// Only the coefficients change; the filter's memory is kept, so the cutoff can be moved while
// sound is running. q is a divisor and must be above zero.
void Biquad::Set(FilterType type, double freq, double q, double sampleRate) {
  freq = std::clamp(freq, 10.0, sampleRate * 0.45);
  double w = 2.0 * kPi * freq / sampleRate;
  double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  double b0 = 0, b1 = 0, b2 = 0;
  switch (type) {
    case FilterType::Lowpass:
      b0 = b2 = (1.0 - cw) / 2.0;
      b1 = 1.0 - cw;
      break;
    case FilterType::Highpass:
      b0 = b2 = (1.0 + cw) / 2.0;
      b1 = -(1.0 + cw);
      break;
    case FilterType::Bandpass:  // 0 dB at the centre
      b0 = alpha;
      b1 = 0;
      b2 = -alpha;
      break;
  }
  double a0 = 1.0 + alpha;
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = -2.0 * cw / a0;
  a2_ = (1.0 - alpha) / a0;
}

RoomReverb::RoomReverb(double size, double damp, double sampleRate) {
  // Sizes 0 to 1 map to 0.7 to 0.98. Feedback must stay below 1 or the combs would grow instead of
  // dying away.
  feedback_ = 0.7 + 0.28 * size;
  damp_ = damp * 0.4;
  // Keeps the delay times the same at other rates: at 48 kHz the 1116-sample comb becomes 1214.
  double scale = sampleRate / 44100.0;
  for (int ch = 0; ch < 2; ++ch) {
    for (int len : kCombTuning) {
      Comb c;
      c.buffer.assign(static_cast<size_t>((len + ch * kStereoSpread) * scale), 0.0);
      combs_[ch].push_back(std::move(c));
    }
    for (int len : kPassTuning) {
      AllPass a;
      a.buffer.assign(static_cast<size_t>((len + ch * kStereoSpread) * scale), 0.0);
      passes_[ch].push_back(std::move(a));
    }
  }
}

double RoomReverb::Run(std::vector<Comb>& combs, std::vector<AllPass>& passes, double in) {
  double out = 0;
  for (Comb& c : combs) {
    // The slot about to be overwritten holds the value from one full buffer ago, so the buffer's
    // length is the delay. Smoothing what is fed back makes high frequencies fade sooner.
    double y = c.buffer[c.pos];
    c.store = y * (1.0 - damp_) + c.store * damp_;
    c.buffer[c.pos] = in + c.store * feedback_;
    c.pos = c.pos + 1 == c.buffer.size() ? 0 : c.pos + 1;
    out += y;
  }
  for (AllPass& a : passes) {
    double b = a.buffer[a.pos];
    // Must be stored before out is replaced, since it needs this stage's input.
    a.buffer[a.pos] = out + b * 0.5;
    out = b - out;
    a.pos = a.pos + 1 == a.buffer.size() ? 0 : a.pos + 1;
  }
  return out;
}

void RoomReverb::Process(double in, double& left, double& right) {
  // The combs ring up to roughly 1 / (1 - feedback); this keeps the wet level near the dry.
  double scaled = in * 0.06 * (1.0 - feedback_) / 0.16;
  left = Run(combs_[0], passes_[0], scaled);
  right = Run(combs_[1], passes_[1], scaled);
}

double ReverbTail(double size) {
  double feedback = 0.7 + 0.28 * size;
  double longest = kCombTuning[7] / 44100.0;
  // Each trip round the longest comb multiplies the level by the feedback, and 60 dB is three
  // factors of ten. Size 0.5 gives feedback 0.84 and about 1.45 s; size 1 would give 12.5 s and is
  // capped at 6.
  return std::min(6.0, 3.0 * longest / -std::log10(feedback));
}

double EchoTail(double delay, double feedback) {
  if (feedback <= 0.001) return delay;
  // Counts whole repeats until the level is at most 0.001: feedback 0.5 needs 10, so a 0.25 s
  // delay gives 2.5 s. Feedback must be below 1 for the logarithm to be negative.
  return std::min(8.0, delay * std::ceil(std::log(0.001) / std::log(feedback)));
}

}  // namespace pr::synth
