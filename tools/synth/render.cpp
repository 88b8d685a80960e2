/*
 * Turns a parsed recipe into finished audio. Each layer is first expanded into voices, one per
 * note or repeat, whose end times decide how large the mix has to be. The voices are then
 * synthesised one at a time and added into a dry mix and, when reverb is on, a mono send. Echo and
 * then reverb are added to the dry mix, and the result is finished either as a loop, with its tail
 * folded back over the start, or as a one-shot that is cut, faded and scaled. Random values come
 * from seeds derived from the recipe's seed and from layer and voice indexes.
 */
#include "tools/synth/render.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/synth/dsp.h"

namespace pr::synth {
namespace {

constexpr double kSr = kSampleRate;
// A clip without a set length ends where it has fallen this far below its peak.
constexpr double kTrimDb = -54;
// Seconds kept after the last frame above the trim threshold.
constexpr double kTrimPad = 0.01;
// Guards against a recipe whose repeats or notes run on for hours.
constexpr double kMaxSeconds = 180;

// Exp moves by equal ratios: halfway from 200 to 800 is 400, where Linear gives 500. It needs both
// ends above zero and falls back to linear otherwise. Outside the glide, u is clamped, so the
// value holds at either end.
double Glide(double from, double to, double u, Curve curve) {
  u = std::clamp(u, 0.0, 1.0);
  if (curve == Curve::Exp && from > 0 && to > 0) return from * std::pow(to / from, u);
  return from + (to - from) * u;
}

// Each finished sweep leaves pitch at its target, so the next starts from there. With 440 Hz, one
// octave up over 0.1 s and then one down over the next 0.1 s, t = 0.15 is halfway from 880 to 440,
// about 622 Hz. The sweeps have to be in time order and not overlap.
double SweptPitch(const std::vector<Sweep>& sweeps, double pitch, double t) {
  for (const Sweep& s : sweeps) {
    if (t < s.delay) break;
    double target = s.relative ? pitch * std::pow(2.0, s.semitones / 12.0) : s.to;
    double u = (t - s.delay) / s.time;
    if (u < 1) return Glide(pitch, target, u, s.curve);
    pitch = target;
  }
  return pitch;
}

double FilterFreq(const Filter& f, double t) {
  double freq = f.to > 0 ? Glide(f.freq, f.to, (t - f.delay) / f.time, f.curve) : f.freq;
  // The depth is in octaves, so the swing is even in pitch: 1000 Hz with depth 1 moves between 500
  // and 2000.
  if (f.lfoRate > 0) freq *= std::pow(2.0, f.lfoDepth * std::sin(2.0 * kPi * f.lfoRate * t));
  return freq;
}

// A smooth random value in [0, 1] that takes a new target `rate` times per second.
class Wobble {
 public:
  Wobble(uint64_t seed, double rate) : rng_(seed), rate_(rate), a_(rng_.Unit()), b_(rng_.Unit()) {}
  // Time must not go backwards between calls, because targets already passed are discarded.
  double At(double t) {
    double k = t * rate_;
    while (k >= knot_ + 1) {
      ++knot_;
      a_ = b_;
      b_ = rng_.Unit();
    }
    double u = k - knot_;
    return a_ + (b_ - a_) * (0.5 - 0.5 * std::cos(kPi * u));
  }

 private:
  // Has to be declared before a_ and b_: members are initialised in this order, and both draw
  // their first value from it.
  Rng rng_;
  double rate_;
  double a_, b_;
  double knot_ = 0;
};

void SubtractMean(Audio& audio) {
  size_t frames = audio.Frames();
  if (frames == 0) return;
  for (int c = 0; c < audio.channels; ++c) {
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) sum += audio.samples[i * audio.channels + c];
    float mean = static_cast<float>(sum / frames);
    for (size_t i = 0; i < frames; ++i) audio.samples[i * audio.channels + c] -= mean;
  }
}

size_t TrimmedFrames(const Audio& audio) {
  float peak = 0;
  for (float s : audio.samples) peak = std::max(peak, std::fabs(s));
  // -54 dB is about 0.002 of the peak. For a silent clip the threshold is 0 and no sample exceeds
  // it, so only the short pad is kept.
  float threshold = peak * static_cast<float>(std::pow(10.0, kTrimDb / 20.0));
  size_t last = 0;
  for (size_t i = 0; i < audio.samples.size(); ++i) {
    if (std::fabs(audio.samples[i]) > threshold) last = i / audio.channels;
  }
  return std::min(audio.Frames(), last + static_cast<size_t>(kTrimPad * kSr) + 1);
}

void ApplyEcho(std::vector<double>& mix, int channels, const EchoSettings& echo) {
  // Whole frames times channels, so that a stereo echo stays on its own side.
  size_t d = static_cast<size_t>(echo.delay * kSr) * channels;
  std::vector<double> wet(mix.size(), 0.0);
  // Feedback runs through wet alone, so the mix level doesn't affect the decay. With feedback 0.5
  // and mix 0.3 the echoes come at 0.3, 0.15 and 0.075 of the original.
  for (size_t i = d; i < mix.size(); ++i) wet[i] = mix[i - d] + echo.feedback * wet[i - d];
  for (size_t i = 0; i < mix.size(); ++i) mix[i] += echo.mix * wet[i];
}

}  // namespace

std::vector<Voice> LayerVoices(const Layer& layer, double tempo, uint64_t seed) {
  std::vector<Voice> voices;
  const double shift = std::pow(2.0, layer.transpose / 12.0);
  if (layer.sequence) {
    // Seconds per beat. At tempo 120 it is 0.5, so a one-beat note at beat 3 starts 1.5 s into the
    // layer and, with gate 0.9, is held for 0.45 s.
    double beat = 60.0 / (layer.tempo > 0 ? layer.tempo : tempo);
    for (size_t j = 0; j < layer.notes.size(); ++j) {
      const Note& n = layer.notes[j];
      voices.push_back(Voice{layer.at + n.beat * beat, n.beats * beat * layer.gate,
                             (n.freq > 0 ? n.freq : layer.pitch) * shift, layer.gain * n.velocity,
                             MixSeed(seed, j)});
    }
    return voices;
  }
  const Repeat& r = layer.repeat;
  double gate = layer.len >= 0 ? layer.len : DefaultGate(layer.env);
  for (int i = 0; i < r.count; ++i) {
    // Separate from the voice seeds made from i below; the parser's limit of 1000 copies keeps the
    // two ranges apart. The three draws happen even when a jitter is 0, so enabling one leaves the
    // others' values unchanged.
    Rng rng(MixSeed(seed, 5000 + i));
    // Jitter can push an early copy before time 0, and AddLayer needs a start that isn't negative.
    double start = std::max(0.0, layer.at + i * r.every + r.jitter * rng.Bipolar());
    double semitones = i * r.pitchStep + r.pitchJitter * rng.Bipolar();
    // With gainstep 0.5 the third copy has a quarter of the gain. The first keeps its full gain
    // even for gainstep 0, because pow(0, 0) is 1.
    double gain = layer.gain * std::pow(r.gainStep, i) * (1.0 - r.gainJitter * rng.Unit());
    voices.push_back(Voice{start, gate, layer.pitch * shift * std::pow(2.0, semitones / 12.0), gain,
                           MixSeed(seed, i)});
  }
  return voices;
}

// Renders one voice from its own time 0, long enough for the gate and the release. Voice gain, pan
// and start time are left for AddLayer to apply.
std::vector<float> RenderVoice(const Layer& layer, const Voice& voice) {
  const size_t frames = static_cast<size_t>(std::ceil((voice.gate + layer.env.release) * kSr));
  std::vector<float> out(frames);
  Oscillator osc(layer.wave, voice.seed, layer.duty, layer.density);
  Oscillator modulator(Wave::Sine, 0);
  std::vector<Biquad> filters(layer.filters.size());
  bool moving = false;
  for (const Filter& f : layer.filters) moving = moving || f.to > 0 || f.lfoRate > 0;
  Wobble wobble(MixSeed(voice.seed, 77), layer.tremolo.rate);

  const Vibrato& vib = layer.vibrato;
  const Fm& fm = layer.fm;
  const Tremolo& trem = layer.tremolo;
  // Dividing by tanh(drive) keeps an input of 1 at 1. With drive 2, an input of 0.5 rises to about
  // 0.79.
  const double driveNorm = layer.drive > 0 ? std::tanh(layer.drive) : 1.0;

  for (size_t i = 0; i < frames; ++i) {
    const double t = i / kSr;
    double f = SweptPitch(layer.sweeps, voice.freq, t);
    if (vib.rate > 0 && t >= vib.delay) {
      // Counting from the end of the delay starts the sine at zero, so the pitch doesn't jump when
      // the vibrato sets in.
      double since = t - vib.delay;
      double depth = vib.depth * (vib.decay > 0 ? std::max(0.0, 1.0 - since / vib.decay) : 1.0);
      f *= std::pow(2.0, depth * std::sin(2.0 * kPi * vib.rate * since) / 12.0);
    }
    double offset = 0;
    if (fm.ratio > 0) {
      double index =
          fm.to >= 0 ? fm.index + (fm.to - fm.index) * std::min(1.0, t / fm.time) : fm.index;
      // The index is in radians and is turned into cycles here. The modulator follows f, so the
      // ratio holds through sweeps and vibrato.
      offset = index * modulator.Next(f * fm.ratio) / (2.0 * kPi);
    }
    double x = osc.Next(f, offset);
    if (layer.drive > 0) x = std::tanh(layer.drive * x) / driveNorm;
    // Fixed filters are set once, at the first sample. If any filter in the layer moves, they are
    // all updated every 16 samples, sparing the per-sample cost.
    if (i % 16 == 0 && (i == 0 || moving)) {
      for (size_t k = 0; k < filters.size(); ++k) {
        const Filter& spec = layer.filters[k];
        filters[k].Set(spec.type, FilterFreq(spec, t), spec.q, kSr);
      }
    }
    for (Biquad& b : filters) x = b.Process(x);
    double amp = EnvelopeLevel(layer.env, t, voice.gate);
    if (trem.rate > 0) {
      // Both shapes lie between 0 and 1 and only lower the level: depth 0.4 swings between full
      // and 0.6. The sine form starts at full level.
      double shape = trem.random ? wobble.At(t) : 0.5 - 0.5 * std::cos(2.0 * kPi * trem.rate * t);
      amp *= 1.0 - trem.depth * shape;
    }
    out[i] = static_cast<float>(x * amp);
  }
  return out;
}

void RemoveDc(Audio& audio) {
  // Pole of a 10 Hz high-pass; at 48 kHz, for example, it is about 0.9987. Closer to 1 would
  // remove slow drift more slowly.
  const double r = std::exp(-2.0 * kPi * 10.0 / audio.sampleRate);
  size_t frames = audio.Frames();
  for (int c = 0; c < audio.channels; ++c) {
    double x1 = 0, y1 = 0;
    for (size_t i = 0; i < frames; ++i) {
      float& s = audio.samples[i * audio.channels + c];
      double y = s - x1 + r * y1;
      // Saves the input before s, a reference into the buffer, is overwritten with the output.
      x1 = s;
      y1 = y;
      s = static_cast<float>(y);
    }
  }
  SubtractMean(audio);
}

void Fade(Audio& audio, double fadeIn, double fadeOut) {
  const size_t frames = audio.Frames();
  // Limiting each ramp to half the clip keeps the two from overlapping when the clip is short.
  const size_t in = std::min(frames / 2, static_cast<size_t>(fadeIn * audio.sampleRate));
  const size_t out = std::min(frames / 2, static_cast<size_t>(fadeOut * audio.sampleRate));
  // Raised-cosine ramps; the first and the last frame come out exactly zero.
  std::vector<float> gain(frames, 1.0f);
  for (size_t i = 0; i < in; ++i) gain[i] = static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / in));
  for (size_t i = 0; i < out; ++i) {
    gain[frames - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / out));
  }
  double weight = 0;
  for (float g : gain) weight += g;
  if (weight <= 0) return;
  // Cutting into the ends shifts the mean; take it out in the same shape so the ends stay zero.
  for (int c = 0; c < audio.channels; ++c) {
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) {
      float& s = audio.samples[i * audio.channels + c];
      s *= gain[i];
      sum += s;
    }
    // Subtracting shift * gain[i] takes away shift * weight = sum in total, so the channel's mean
    // becomes zero.
    double shift = sum / weight;
    for (size_t i = 0; i < frames; ++i) {
      audio.samples[i * audio.channels + c] -= static_cast<float>(shift * gain[i]);
    }
  }
}

void Normalise(Audio& audio, double peakDb) {
  float peak = 0;
  for (float s : audio.samples) peak = std::max(peak, std::fabs(s));
  // Silence stays silent; dividing by a zero peak would fill the clip with invalid values.
  if (peak <= 0) return;
  float gain = static_cast<float>(std::pow(10.0, peakDb / 20.0)) / peak;
  for (float& s : audio.samples) s *= gain;
}

namespace {

// The layers summed into a dry mix (interleaved) and a mono reverb send.
struct Mix {
  int channels = 1;
  size_t frames = 0;
  std::vector<double> dry;
  // One value per frame, taken before panning. Left empty when reverb is off, which AddLayer uses
  // as the test.
  std::vector<double> send;
};

void AddLayer(Mix& mix, const Layer& layer, const std::vector<Voice>& voices) {
  double angle = (layer.pan + 1.0) * kPi / 4.0;  // equal power
  double gains[2] = {std::cos(angle), std::sin(angle)};
  // A mono mix ignores pan; otherwise a centred layer would lose about 3 dB.
  if (mix.channels == 1) gains[0] = 1;
  for (const Voice& v : voices) {
    std::vector<float> samples = RenderVoice(layer, v);
    size_t first = static_cast<size_t>(std::llround(v.start * kSr));
    // Drops samples beyond the mix. The inner min keeps the subtraction from wrapping when a voice
    // starts past the end.
    size_t count = std::min(samples.size(), mix.frames - std::min(mix.frames, first));
    for (size_t i = 0; i < count; ++i) {
      double s = samples[i] * v.gain;
      for (int c = 0; c < mix.channels; ++c)
        mix.dry[(first + i) * mix.channels + c] += s * gains[c];
      if (!mix.send.empty()) mix.send[first + i] += s * layer.send;
    }
  }
}

void AddReverb(Mix& mix, const ReverbSettings& settings) {
  RoomReverb reverb(settings.size, settings.damp, kSr);
  for (size_t i = 0; i < mix.frames; ++i) {
    double l = 0, r = 0;
    reverb.Process(mix.send[i], l, r);
    // Mono takes the average of the two reverb outputs.
    if (mix.channels == 1) {
      mix.dry[i] += settings.mix * 0.5 * (l + r);
    } else {
      mix.dry[i * 2] += settings.mix * l;
      mix.dry[i * 2 + 1] += settings.mix * r;
    }
  }
}

// What rings past the end sounds again over the start, as it will when the clip repeats.
Audio FinishLoop(const Mix& mix, double length, double peakDb) {
  Audio audio;
  audio.channels = mix.channels;
  size_t loopFrames = static_cast<size_t>(std::llround(length * kSr));
  std::vector<double> folded(loopFrames * mix.channels, 0.0);
  // In a 2 s loop, sound at 2.5 s lands on 0.5 s. The size is a whole number of frames, so
  // channels stay aligned.
  for (size_t i = 0; i < mix.dry.size(); ++i) folded[i % folded.size()] += mix.dry[i];
  audio.samples.assign(folded.begin(), folded.end());
  // A constant shift leaves the join between end and start intact, whereas fades would leave a dip
  // there at each repeat.
  SubtractMean(audio);
  Normalise(audio, peakDb);
  return audio;
}

Audio FinishOneShot(const Mix& mix, const Recipe& recipe, double length) {
  Audio audio;
  audio.channels = mix.channels;
  audio.samples.assign(mix.dry.begin(), mix.dry.end());
  // A set length is exact: the resize below cuts a longer mix and pads a shorter one with silence.
  size_t keep = length > 0 ? static_cast<size_t>(std::llround(length * kSr)) : TrimmedFrames(audio);
  audio.samples.resize(keep * mix.channels, 0.0f);
  RemoveDc(audio);
  // Has to follow the cut, so the new end is ramped down, and come before Normalise, because
  // fading can change the peak.
  Fade(audio, recipe.fadeIn, recipe.fadeOut);
  Normalise(audio, recipe.peakDb);
  return audio;
}

}  // namespace

Audio Render(const Recipe& recipe) {
  // 8 beats at tempo 120 make 4 s. The result is 0 when neither beats nor length is set.
  const double length = recipe.beats > 0 ? recipe.beats * 60.0 / recipe.tempo : recipe.length;
  std::vector<std::vector<Voice>> voices;
  double end = 0;
  for (size_t li = 0; li < recipe.layers.size(); ++li) {
    // Voices are made once and kept, so the starts measured here, jitter included, are the ones
    // rendered below.
    voices.push_back(LayerVoices(recipe.layers[li], recipe.tempo, MixSeed(recipe.seed, li)));
    for (const Voice& v : voices.back()) {
      end = std::max(end, v.start + v.gate + recipe.layers[li].env.release);
    }
  }
  double tail = (recipe.reverb.on ? ReverbTail(recipe.reverb.size) : 0) +
                (recipe.echo.on ? EchoTail(recipe.echo.delay, recipe.echo.feedback) : 0);
  const double total = std::max(end, length) + tail;
  if (total > kMaxSeconds) {
    throw std::runtime_error(recipe.name + ": the clip would last " +
                             std::to_string(static_cast<int>(total)) + " s, more than " +
                             std::to_string(static_cast<int>(kMaxSeconds)));
  }

  Mix mix;
  mix.channels = recipe.stereo ? 2 : 1;
  // The extra frame leaves room for a start that AddLayer rounds up.
  mix.frames = static_cast<size_t>(std::ceil(total * kSr)) + 1;
  mix.dry.assign(mix.frames * mix.channels, 0.0);
  if (recipe.reverb.on) mix.send.assign(mix.frames, 0.0);
  for (size_t li = 0; li < recipe.layers.size(); ++li) AddLayer(mix, recipe.layers[li], voices[li]);
  // Runs before the reverb and touches only the dry mix, so echoes get no reverb and the reverb is
  // not echoed.
  if (recipe.echo.on) ApplyEcho(mix.dry, mix.channels, recipe.echo);
  if (recipe.reverb.on) AddReverb(mix, recipe.reverb);

  if (recipe.loop && length > 0) return FinishLoop(mix, length, recipe.peakDb);
  return FinishOneShot(mix, recipe, length);
}

}  // namespace pr::synth
