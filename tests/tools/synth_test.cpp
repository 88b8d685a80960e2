/*
 * Checks a sound synthesiser stage by stage, from recipe text to finished WAV bytes. ParseRecipe
 * turns text into layers, LayerVoices spreads a layer over timed voices, RenderVoice makes the
 * samples of one voice, Render mixes a whole clip, and EncodeWav and WriteWav store it. The early
 * tests compare these stages with values worked out by hand, using small signal meters defined at
 * the top. The later ones render the game's own recipes from the asset folder and hold length,
 * level and spectrum against a table of expectations, which also has to cover the recipes found in
 * that folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/synth/analysis.h"
#include "tools/synth/dsp.h"
#include "tools/synth/recipe.h"
#include "tools/synth/render.h"
#include "tools/synth/wav.h"

namespace pr::synth {
namespace {

// The linear value of -3 dB, about 0.708, which is the peak a clip gets when its recipe sets none.
const double kPeak = std::pow(10.0, -3.0 / 20.0);

// Power of one frequency in a stretch of samples (Goertzel).
double PowerAt(const std::vector<float>& x, size_t from, size_t count, double hz) {
  // The loop is a resonator tuned to hz: w is the angle that frequency turns per sample, and s1
  // and s2 are the last two states. Dividing by count squared makes the result independent of the
  // stretch's length, so a sine of amplitude A that fits a whole number of cycles gives A * A / 4.
  // The stretch must not be empty and must lie inside x.
  double w = 2.0 * kPi * hz / kSampleRate, c = 2.0 * std::cos(w), s1 = 0, s2 = 0;
  for (size_t i = from; i < from + count; ++i) {
    double s0 = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / (count * count);
}

// Frequency of a clean tone from its rising zero crossings.
double ZeroCrossingHz(const std::vector<float>& x, size_t from, size_t count) {
  // A cycle crosses upwards once, so crossings per second is the frequency. The answer moves in
  // steps of kSampleRate / count: 50 Hz for 960 samples at 48 kHz, 10 Hz for 4800. Noise or strong
  // overtones would add crossings, hence the need for a clean tone.
  int crossings = 0;
  for (size_t i = from + 1; i < from + count; ++i) crossings += x[i - 1] < 0 && x[i] >= 0;
  return crossings * static_cast<double>(kSampleRate) / count;
}

// The largest jump between neighbouring frames within one channel. It serves as the yardstick for
// SeamStep: a loop's seam should not jump further than the sound does elsewhere. Fewer than two
// frames give 0.
double MaxStep(const Audio& a) {
  double step = 0;
  for (size_t i = 1; i < a.Frames(); ++i) {
    for (int c = 0; c < a.channels; ++c) {
      step = std::max(step, static_cast<double>(std::fabs(a.At(i, c) - a.At(i - 1, c))));
    }
  }
  return step;
}

// The jump heard when a loop goes from its last frame back to its first, taken from the worst
// channel. The clip needs at least one frame, as the last index is Frames() - 1.
double SeamStep(const Audio& a) {
  double step = 0;
  for (int c = 0; c < a.channels; ++c) {
    step = std::max(step, static_cast<double>(std::fabs(a.At(0, c) - a.At(a.Frames() - 1, c))));
  }
  return step;
}

// ---- The recipe parser ----

TEST(SynthRecipe, ReadsEveryCommand) {
  Recipe r = ParseRecipe(R"(# a comment line
clip length=1.5 peak=-6 fade=0.02 stereo=yes seed=7   # trailing comment
reverb mix=0.3 size=0.6
echo delay=0.2 feedback=0.4 mix=0.25
layer saw pitch=C4 at=0.1 len=0.4 gain=0.5 pan=-0.5 transpose=12
  env adsr attack=0.01 decay=0.2 sustain=0.6 release=0.3
  sweep to=880 time=0.1 curve=lin
  sweep by=-12 time=0.2
  vibrato rate=6 depth=0.5 delay=0.1
  tremolo rate=3 depth=0.4 shape=random
  fm ratio=2 index=3 to=0 time=0.5
  filter bandpass freq=1000 q=2 to=2000 time=0.3 lfo=2 depth=0.5
  repeat count=3 every=0.25 jitter=0.01 pitchstep=2
notes triangle tempo=90 gate=0.5
  seq C5:1/2 r:1/2 F#4+A4@0.5 Bb3:2
  seq times=2 x:1/4
)",
                         "good");
  EXPECT_EQ(r.name, "good");
  EXPECT_DOUBLE_EQ(r.length, 1.5);
  EXPECT_DOUBLE_EQ(r.peakDb, -6);
  // One fade value sets both ends.
  EXPECT_DOUBLE_EQ(r.fadeIn, 0.02);
  EXPECT_DOUBLE_EQ(r.fadeOut, 0.02);
  EXPECT_TRUE(r.stereo);
  EXPECT_EQ(r.seed, 7u);
  EXPECT_TRUE(r.reverb.on);
  EXPECT_DOUBLE_EQ(r.reverb.size, 0.6);
  EXPECT_TRUE(r.echo.on);
  EXPECT_DOUBLE_EQ(r.echo.feedback, 0.4);
  ASSERT_EQ(r.layers.size(), 2u);

  const Layer& a = r.layers[0];
  EXPECT_EQ(a.line, 5);
  EXPECT_EQ(a.wave, Wave::Saw);
  EXPECT_NEAR(a.pitch, 261.63, 0.01);
  EXPECT_DOUBLE_EQ(a.len, 0.4);
  EXPECT_DOUBLE_EQ(a.transpose, 12);
  EXPECT_EQ(a.env.kind, Envelope::Kind::Adsr);
  EXPECT_DOUBLE_EQ(a.env.sustain, 0.6);
  ASSERT_EQ(a.sweeps.size(), 2u);
  EXPECT_EQ(a.sweeps[0].curve, Curve::Linear);
  EXPECT_TRUE(a.sweeps[1].relative);
  EXPECT_DOUBLE_EQ(a.sweeps[1].delay, 0.1);  // follows on from the first glide
  EXPECT_DOUBLE_EQ(a.vibrato.depth, 0.5);
  EXPECT_TRUE(a.tremolo.random);
  EXPECT_DOUBLE_EQ(a.fm.to, 0);
  ASSERT_EQ(a.filters.size(), 1u);
  EXPECT_EQ(a.filters[0].type, FilterType::Bandpass);
  EXPECT_DOUBLE_EQ(a.filters[0].lfoDepth, 0.5);
  EXPECT_EQ(a.repeat.count, 3);
  EXPECT_DOUBLE_EQ(a.repeat.pitchStep, 2);

  const Layer& b = r.layers[1];
  EXPECT_TRUE(b.sequence);
  EXPECT_DOUBLE_EQ(b.tempo, 90);
  // Beats add up along the line: C5 takes 0 to 0.5, the rest moves on to 1 without storing a note,
  // the chord stores two notes at 1 and lasts the default one beat, and Bb3 runs from 2 to 4. The
  // second seq line carries on from there, so its two quarter-beat hits land at 4 and 4.25.
  ASSERT_EQ(b.notes.size(), 6u);  // C5, the two-note chord, Bb3, two hits
  EXPECT_DOUBLE_EQ(b.notes[0].beats, 0.5);
  EXPECT_DOUBLE_EQ(b.notes[1].beat, 1);  // after the rest
  EXPECT_DOUBLE_EQ(b.notes[2].beat, 1);  // the chord's notes start together
  EXPECT_NEAR(b.notes[1].freq, 369.99, 0.01);
  EXPECT_DOUBLE_EQ(b.notes[2].velocity, 0.5);
  EXPECT_DOUBLE_EQ(b.notes[3].beat, 2);
  // An x is a hit without a pitch, stored as frequency 0.
  EXPECT_DOUBLE_EQ(b.notes[4].freq, 0);
  EXPECT_DOUBLE_EQ(b.notes[5].beat, 4.25);
}

struct BadRecipe {
  const char* text;
  int line;
  const char* problem;
};

TEST(SynthRecipe, NamesTheLineAndTheProblem) {
  // The line named is the one to correct, which need not be where the parser notices the fault: a
  // notes layer without a seq is reported at its own line, although further lines follow it. For
  // the overlapping glides, the first ends at 0.2 s while the second asks to start at 0.1 s, and
  // the second one's line is named.
  const BadRecipe cases[] = {
      {"layer sine\nbogus x=1\n", 2, "unknown command 'bogus'"},
      {"layer sinus\n", 1, "unknown wave 'sinus'"},
      {"layer\n", 1, "needs a wave"},
      {"layer sine frq=3\n", 1, "unknown key 'frq' for 'layer' (expected at, len"},
      {"layer sine gain=loud\n", 1, "'gain' needs a number, got 'loud'"},
      {"layer sine gain=1.2.3\n", 1, "'gain' needs a number"},
      {"layer sine pan=2\n", 1, "'pan' = 2 is out of range [-1, 1]"},
      {"layer sine pitch=H4\n", 1, "'pitch' needs Hz or a note name"},
      {"layer sine gain=1 gain=2\n", 1, "key 'gain' given twice"},
      {"layer sine gain=\n", 1, "expected key=value"},
      {"env perc decay=0.1\nlayer sine\n", 1, "'env' must follow a 'layer' or 'notes' line"},
      {"layer sine\n  env perc sustain=0.5\n", 2, "'sustain' has no meaning"},
      {"layer sine\n  env wobbly\n", 2, "unknown envelope 'wobbly'"},
      {"layer sine\n  sweep time=0.1\n", 2, "either 'to'"},
      {"layer sine\n  sweep to=1 by=2\n", 2, "either 'to'"},
      {"layer sine\n  sweep to=300 time=0.2\n  sweep to=200 delay=0.1\n", 3,
       "starts before the one above it has ended"},
      {"layer sine\n  filter notch freq=100\n", 2, "unknown filter 'notch'"},
      {"layer sine\n  filter lowpass q=2\n", 2, "'filter' needs a 'freq'"},
      {"layer sine\n  repeat count=2.5\n", 2, "whole number"},
      {"layer sine\n  seq C4\n", 2, "'seq' belongs to a 'notes' layer"},
      {"notes sine\n  repeat count=2\n", 2, "'repeat' belongs to a 'layer'"},
      {"notes sine\n\n# nothing\nlayer sine\n", 1, "this notes layer has no 'seq' line"},
      {"notes sine\n  seq C4 H2\n", 2, "bad note 'H2'"},
      {"notes sine\n  seq C4:0\n", 2, "bad length in 'C4:0'"},
      {"notes sine\n  seq C4@loud\n", 2, "bad velocity"},
      {"notes sine len=1\n  seq C4\n", 1, "takes each note's length"},
      {"clip length=1\nclip length=2\nlayer sine\n", 2,
       "a second 'clip' line (the first is line 1)"},
      {"clip length=1 beats=4\nlayer sine\n", 1, "not both"},
      {"clip loop=maybe\nlayer sine\n", 1, "needs yes or no"},
      {"clip loop=yes\nlayer sine\n", 1, "a looping clip needs 'length' or 'beats'"},
      {"# only a comment\n", 0, "the recipe has no 'layer' or 'notes' line"},
  };
  for (const BadRecipe& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseRecipe(c.text, "bad");
      // Reached when the parser accepts the text; without it a recipe wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << "parsed";
    } catch (const RecipeError& e) {
      EXPECT_EQ(e.line, c.line);
      EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.problem;
      std::string prefix = c.line > 0 ? "bad:" + std::to_string(c.line) + ": " : "bad: ";
      EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    }
  }
}

// Names are a capital letter, an optional # or b, and an octave, tuned to A4 = 440 Hz in equal
// steps of a twelfth of an octave. C-1 lies 69 steps lower: 440 * 2^(-69/12) = 8.176. The octave
// number belongs to the letter before the flat is applied, so Cb4 is B3 and not B4. A name that
// cannot be read gives 0, which is not a usable pitch.
TEST(SynthRecipe, NoteNames) {
  EXPECT_DOUBLE_EQ(NoteFrequency("A4"), 440.0);
  EXPECT_NEAR(NoteFrequency("C4"), 261.626, 0.001);
  EXPECT_DOUBLE_EQ(NoteFrequency("A#4"), NoteFrequency("Bb4"));
  EXPECT_NEAR(NoteFrequency("C-1"), 8.176, 0.001);
  EXPECT_NEAR(NoteFrequency("Cb4"), NoteFrequency("B3"), 1e-9);
  for (const char* bad : {"", "A", "H4", "a4", "C10", "C4.5", "Cx4", "4"}) {
    EXPECT_EQ(NoteFrequency(bad), 0) << bad;
  }
}

// ---- Envelopes and oscillators ----

TEST(SynthEnvelope, ShapesOverTime) {
  // The numbers are attack, decay, sustain and release. EnvelopeLevel takes the time and then the
  // gate, the moment the note is let go. With a gate of 1 the level climbs to 1 by 0.1 s, settles
  // near 0.5, and dies between 1 and 1.3 s.
  Envelope adsr{Envelope::Kind::Adsr, 0.1, 0.2, 0.5, 0.3};
  EXPECT_DOUBLE_EQ(EnvelopeLevel(adsr, 0, 1), 0);
  EXPECT_DOUBLE_EQ(EnvelopeLevel(adsr, 0.05, 1), 0.5);
  EXPECT_DOUBLE_EQ(EnvelopeLevel(adsr, 0.1, 1), 1);
  EXPECT_NEAR(EnvelopeLevel(adsr, 0.9, 1), 0.5, 1e-3);  // settled at the sustain
  // Just before and just after the gate the level must agree, or letting go of a note would click.
  EXPECT_NEAR(EnvelopeLevel(adsr, 1.0001, 1), EnvelopeLevel(adsr, 0.9999, 1), 1e-3);
  EXPECT_GT(EnvelopeLevel(adsr, 1.29, 1), 0);
  EXPECT_EQ(EnvelopeLevel(adsr, 1.31, 1), 0);  // past gate + release
  EXPECT_EQ(EnvelopeLevel(adsr, 5, 1), 0);
  // A gate that closes during the attack releases from where it got to.
  EXPECT_LT(EnvelopeLevel(adsr, 0.06, 0.05), 0.5);

  Envelope perc{Envelope::Kind::Perc, 0.01, 0.5, 1, 0.02};
  EXPECT_DOUBLE_EQ(EnvelopeLevel(perc, 0.01, 1), 1);
  EXPECT_NEAR(EnvelopeLevel(perc, 0.51, 1), 0.001, 1e-6);  // -60 dB after the decay
  // With no length given, a percussive sound is held for its attack and decay together: 0.01 + 0.5
  // s.
  EXPECT_NEAR(DefaultGate(perc), 0.51, 1e-12);
}

TEST(SynthOscillator, WavesHaveTheirPitchLevelAndNoDc) {
  struct Case {
    Wave wave;
    double minPeak, maxPeak;
    bool tonal;
  };
  // The peak ranges are loose where a wave's highest sample depends on chance or on rounded
  // corners. The last column marks waves with a pitch that zero crossings can measure; the noises
  // have none.
  const Case cases[] = {{Wave::Sine, 0.99, 1.01, true},  {Wave::Triangle, 0.99, 1.01, true},
                        {Wave::Square, 0.9, 1.2, true},  {Wave::Saw, 0.9, 1.2, true},
                        {Wave::Noise, 0.95, 1.0, false}, {Wave::Pink, 0.5, 1.2, false},
                        {Wave::Brown, 0.5, 1.2, false},  {Wave::Dust, 0.4, 1.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.wave));
    Oscillator osc(c.wave, 3);
    // One second of samples, so the crossing count is the frequency itself, in steps of 1 Hz.
    std::vector<float> x(kSampleRate);
    for (float& s : x) s = static_cast<float>(osc.Next(440));
    double peak = 0, sum = 0;
    for (float s : x) peak = std::max(peak, static_cast<double>(std::fabs(s))), sum += s;
    EXPECT_GE(peak, c.minPeak);
    EXPECT_LE(peak, c.maxPeak);
    // Pink and brown wander slowly by nature; a second of them need not average out.
    if (c.wave != Wave::Pink && c.wave != Wave::Brown) {
      // The mean is the constant offset, which would waste headroom and make a click where the
      // sound starts or stops.
      EXPECT_LT(std::fabs(sum / x.size()), 0.01);
    }
    if (c.tonal) {
      EXPECT_NEAR(ZeroCrossingHz(x, 0, x.size()), 440, 2);
    }
  }
}

TEST(SynthOscillator, SawAndSquareAreBandLimited) {
  // A 5 kHz tone's ninth harmonic (45 kHz) folds back to 3 kHz; a naive saw puts it only
  // about 19 dB under the fundamental.
  for (Wave wave : {Wave::Saw, Wave::Square}) {
    Oscillator osc(wave, 1);
    // A quarter of a second holds whole cycles of both tones, 750 at 3 kHz and 1250 at 5 kHz, so
    // the strong one does not leak into the reading of the weak one.
    std::vector<float> x(kSampleRate / 4);
    for (float& s : x) s = static_cast<float>(osc.Next(5000));
    double ratio = PowerAt(x, 0, x.size(), 3000) / PowerAt(x, 0, x.size(), 5000);
    // The ratio is one of powers, hence 10 rather than 20 times the logarithm. A limit of -30 dB
    // lies well below the -19 dB of a naive saw, so that one would fail.
    EXPECT_LT(10 * std::log10(ratio), -30) << static_cast<int>(wave);
  }
}

TEST(SynthOscillator, NoiseDependsOnlyOnTheSeed) {
  Oscillator a(Wave::Noise, 9), b(Wave::Noise, 9), c(Wave::Noise, 10);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    double va = a.Next(0), vb = b.Next(0), vc = c.Next(0);
    EXPECT_EQ(va, vb);
    // One differing sample in the hundred is enough, since two seeds may agree on a value by
    // chance, while equal seeds must match at each step.
    differs = differs || va != vc;
  }
  EXPECT_TRUE(differs);
}

// ---- Rendering ----

TEST(SynthRender, ClipHasItsLengthPeakAndSilentEnds) {
  Audio a =
      Render(ParseRecipe("clip length=0.5\nlayer saw pitch=220 len=1\n  filter lowpass "
                         "freq=2000\n",
                         "tone"));
  ASSERT_EQ(a.channels, 1);
  // The layer lasts 1 s but the clip's length wins: 0.5 s at 48 kHz is 24000 frames.
  EXPECT_EQ(a.Frames(), 24000u);
  ClipStats s = Measure(a);
  EXPECT_NEAR(s.peakDb, -3, 0.01);
  EXPECT_EQ(s.edge, 0);
  EXPECT_LT(s.dc, 1e-4);
  EXPECT_GT(s.rmsDb, -12);

  // Without a length the clip ends once the release has died away.
  Audio b = Render(ParseRecipe("clip peak=-6\nlayer sine len=0.3\n  env adsr release=0.2\n", "b"));
  // The 0.3 s note plus its 0.2 s release.
  EXPECT_NEAR(b.Seconds(), 0.5, 0.02);
  EXPECT_NEAR(Measure(b).peakDb, -6, 0.01);
}

TEST(SynthRender, FadesLeaveNoStepAtEitherEnd) {
  // A square starting and stopping at full level would click without the fades.
  Audio a =
      Render(ParseRecipe("clip length=0.2 fade=0.01\nlayer square pitch=100 len=1\n  env "
                         "adsr attack=0\n",
                         "square"));
  ClipStats s = Measure(a);
  EXPECT_EQ(s.edge, 0);
  EXPECT_LT(s.dc, 1e-4);
  // The samples next to the ends must be close to silence as well, so forcing just the outermost
  // one to zero at a full-level edge would not be enough.
  EXPECT_LT(std::fabs(a.samples[1]), 0.001);
  EXPECT_LT(std::fabs(a.samples[a.samples.size() - 2]), 0.001);
}

TEST(SynthRender, PanPlacesALayerInTheStereoField) {
  Audio a = Render(ParseRecipe("clip stereo=yes\nlayer sine pan=-1 len=0.2\n", "left"));
  ASSERT_EQ(a.channels, 2);
  double left = 0, right = 0;
  for (size_t i = 0; i < a.Frames(); ++i) {
    left = std::max(left, static_cast<double>(std::fabs(a.At(i, 0))));
    right = std::max(right, static_cast<double>(std::fabs(a.At(i, 1))));
  }
  // The peak level is reached on the left channel although the right one is silent, so panning a
  // layer aside does not leave the clip quieter than its target.
  EXPECT_NEAR(left, kPeak, 1e-3);
  EXPECT_LT(right, 1e-6);
}

TEST(SynthRender, GlidesFollowOneAnother) {
  Recipe r = ParseRecipe(
      "layer sine pitch=440 len=0.5\n  sweep to=880 time=0.1\n  sweep by=-24 "
      "delay=0.2 time=0.1\n",
      "glide");
  // Renders the voice alone, without the clip's fades or peak level, so positions in x are plain
  // times from the voice's start. At 48 kHz the windows below cover 0.04 to 0.06 s, 0.1 to 0.2 s,
  // and 0.3125 to 0.4125 s, the last one beginning after the second glide has ended at 0.3 s.
  std::vector<float> x = RenderVoice(r.layers[0], Voice{0, 0.5, 440, 1, 1});
  double rising = ZeroCrossingHz(x, 1920, 960);  // halfway up: about 622 Hz
  // The bounds are wide because 960 samples resolve no finer than 50 Hz and the pitch is still
  // moving.
  EXPECT_GT(rising, 550);
  EXPECT_LT(rising, 700);
  EXPECT_NEAR(ZeroCrossingHz(x, 4800, 4800), 880, 12);   // held between the glides
  EXPECT_NEAR(ZeroCrossingHz(x, 15000, 4800), 220, 12);  // two octaves under that
}

TEST(SynthRender, LayersExpandToVoices) {
  Recipe r = ParseRecipe(R"(clip tempo=120
layer sine pitch=A4 at=0.1 len=0.05 gain=0.5
  repeat count=3 every=0.2 pitchstep=12 gainstep=0.5
notes sine gain=0.8 gate=0.5 transpose=-12
  seq A4 r:1/2 C5+E5:2@0.5
)",
                         "voices");
  // Repeats build on the layer's own values. The third starts at 0.1 + 2 * 0.2 = 0.5 s, sits two
  // octaves up at 440 * 4 = 1760 Hz, and has gain 0.5 * 0.5 * 0.5 = 0.125.
  std::vector<Voice> rep = LayerVoices(r.layers[0], r.tempo, 1);
  ASSERT_EQ(rep.size(), 3u);
  EXPECT_DOUBLE_EQ(rep[2].start, 0.5);
  EXPECT_DOUBLE_EQ(rep[2].gate, 0.05);
  EXPECT_NEAR(rep[2].freq, 1760, 1e-9);
  EXPECT_DOUBLE_EQ(rep[2].gain, 0.125);
  // With equal seeds, repeats of a noise would be exact copies of each other.
  EXPECT_NE(rep[0].seed, rep[1].seed);

  // At tempo 120 a beat is 0.5 s. One beat and a half-beat rest put the chord at 1.5 beats, or
  // 0.75 s. Its two beats last 1 s, halved by the gate to 0.5 s, and its gain is the layer's 0.8
  // times the velocity 0.5. Transposing by -12 takes A4 down to 220 Hz.
  std::vector<Voice> seq = LayerVoices(r.layers[1], r.tempo, 1);
  ASSERT_EQ(seq.size(), 3u);
  EXPECT_NEAR(seq[0].freq, 220, 1e-9);
  EXPECT_DOUBLE_EQ(seq[0].gate, 0.25);  // half of a 0.5 s beat
  EXPECT_DOUBLE_EQ(seq[1].start, 0.75);
  EXPECT_DOUBLE_EQ(seq[2].start, 0.75);
  EXPECT_DOUBLE_EQ(seq[2].gate, 0.5);
  EXPECT_DOUBLE_EQ(seq[1].gain, 0.4);
}

TEST(SynthRender, SameRecipeSameBytesAndTheSeedMatters) {
  // Brings together the features that draw random numbers: noise, random tremolo, and jitter in
  // time and in gain. The percent sign marks where the seed goes and must be the first in the
  // text.
  const std::string text = R"(clip seed=%
reverb mix=0.3
layer noise len=0.2
  filter bandpass freq=1500 to=4000 time=0.2
  tremolo rate=9 depth=0.5 shape=random
  repeat count=4 every=0.05 jitter=0.02 gainjitter=0.5
)";
  auto withSeed = [&text](const char* seed) {
    std::string t = text;
    t.replace(t.find('%'), 1, seed);
    // Comparing the encoded bytes leaves no tolerance, so a draw that depended on anything but the
    // recipe and its seed would show up here.
    return EncodeWav(Render(ParseRecipe(t, "seeded")));
  };
  EXPECT_EQ(withSeed("4"), withSeed("4"));
  EXPECT_NE(withSeed("4"), withSeed("5"));
}

TEST(SynthRender, LoopCarriesItsTailOverTheSeam) {
  // A note sounding across the end and a reverb tail must reappear at the start.
  Audio a = Render(ParseRecipe(R"(clip loop=yes length=1
reverb mix=0.4
layer sine pitch=300 at=0.8 len=0.5
  env adsr attack=0.05 release=0.1
)",
                               "loop"));
  ASSERT_EQ(a.Frames(), 48000u);
  float opening = 0;  // the note, wrapped round
  // The note is held from 0.8 to 1.3 s and released by 1.4 s, in a clip of 1 s. The 0.4 s beyond
  // the end are added at the start, so the first 480 frames, 10 ms, must already sound.
  for (size_t i = 0; i < 480; ++i) opening = std::max(opening, std::fabs(a.samples[i]));
  EXPECT_GT(opening, 0.1);
  EXPECT_LE(SeamStep(a), MaxStep(a));
  EXPECT_LT(Measure(a).dc, 1e-4);
}

TEST(SynthRender, RefusesAClipThatWouldRunForHours) {
  // The last of 1000 repeats would start at 999 * 60 = 59940 s, more than 16 hours in. The recipe
  // itself parses; it is Render that must refuse, before it fills memory with samples.
  Recipe r = ParseRecipe("layer sine\n  repeat count=1000 every=60\n", "endless");
  EXPECT_THROW(Render(r), std::runtime_error);
}

// ---- WAV files ----

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // WAV numbers are stored lowest byte first. The top byte is made unsigned before the shift
  // because a value of 128 or more would not fit a signed int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// Gives 0 to 65535; a caller reading samples casts to int16_t to get the sign back.
int U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

TEST(SynthWav, HeaderAndSamples) {
  Audio a;
  a.channels = 2;
  a.samples = {0.5f, -1.0f, 1.5f, -0.00001f, 0.0f, 1.0f};
  std::vector<uint8_t> b = EncodeWav(a);
  // A 44-byte header, then three stereo frames: 6 samples of 2 bytes.
  ASSERT_EQ(b.size(), 44u + 12u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  // The RIFF size leaves out the 8 bytes up to and including itself, so it is 8 less than the
  // file's.
  EXPECT_EQ(U32(b, 4), 36u + 12u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(b, 16), 16u);
  EXPECT_EQ(U16(b, 20), 1);  // PCM
  EXPECT_EQ(U16(b, 22), 2);
  EXPECT_EQ(U32(b, 24), 48000u);
  // Bytes per second: the rate times 2 channels times 2 bytes.
  EXPECT_EQ(U32(b, 28), 48000u * 4);
  EXPECT_EQ(U16(b, 32), 4);
  EXPECT_EQ(U16(b, 34), 16);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(U32(b, 40), 12u);
  // Samples are scaled by 32767 and rounded: 0.5 gives 16383.5 and so 16384, and -0.00001 gives 0.
  // Values outside -1 to 1 are clamped, as 1.5 is to 32767; wrapping round would turn a loud peak
  // into a loud crack of the opposite sign.
  const int16_t expected[] = {16384, -32767, 32767, 0, 0, 32767};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(static_cast<int16_t>(U16(b, 44 + 2 * i)), expected[i]) << i;
  }
}

TEST(SynthWav, WritesTheFileAndItsFolder) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "playroom-synth-wav";
  // Clears what an interrupted run may have left, so that the folder really has to be created by
  // WriteWav.
  std::filesystem::remove_all(dir);
  std::string path = (dir / "sub" / "x.wav").string();
  Audio a;
  a.samples = {0.25f, -0.25f};
  ASSERT_TRUE(WriteWav(path, a));
  // The 44-byte header plus two samples of 2 bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 48u);
  std::filesystem::remove_all(dir);
}

// ---- The game's clips, judged by numbers in place of ears ----

enum class Trait {
  // No claim about pitch or colour; the checks of length, level, offset and harshness still apply.
  None,
  Rises,   // the strongest frequency climbs
  Falls,   // ... or drops
  Low,     // a thump: the energy sits low
  Bright,  // a sparkle: the energy sits high
  Airy,    // noise: spread over the middle bands rather than one tone
};

// What one clip is expected to be: its name, which is also the recipe's file name without the
// extension, the allowed length with both limits included, and the trait its spectrum must show.
struct ClipSpec {
  const char* name;
  double minSeconds, maxSeconds;
  Trait trait;
};

// A new recipe in the sounds folder needs a row here, or EveryRecipeIsAKnownClip fails; a row
// without a recipe makes the clip test fail instead.
const ClipSpec kClips[] = {
    {"pop", 0.05, 0.3, Trait::Rises},
    {"clamps", 1.0, 2.0, Trait::Airy},
    {"swish", 0.15, 0.5, Trait::Airy},
    {"complete_game", 1.8, 3.0, Trait::None},
    {"complete", 0.6, 1.8, Trait::Rises},
    {"complete_stage", 0.8, 2.0, Trait::None},
    {"complete_spline", 0.6, 2.0, Trait::Bright},
    {"swooshes", 0.3, 0.7, Trait::Airy},
    {"swoosh", 0.3, 1.0, Trait::Airy},
    {"placed", 0.04, 0.3, Trait::None},
    {"appear", 0.6, 2.0, Trait::Bright},
    {"door_open", 0.6, 1.8, Trait::None},
    {"door_close", 0.2, 1.0, Trait::Low},
    {"cloth_thud", 0.08, 0.5, Trait::Low},
    {"switcher", 0.04, 0.3, Trait::None},
    {"button", 0.05, 0.4, Trait::None},
    {"water_flow", 1.9, 2.1, Trait::Airy},
    {"washer_work", 2.9, 3.1, Trait::Low},
    {"card_swap", 0.05, 0.3, Trait::Airy},
    {"move", 0.05, 0.3, Trait::Rises},
    {"bear_go", 0.8, 1.8, Trait::Low},
    {"bear_up", 0.3, 1.0, Trait::Rises},
    {"bear_down", 0.3, 1.0, Trait::Falls},
    {"ground_hit", 0.15, 0.6, Trait::Low},
    {"harvest_hit", 0.15, 0.6, Trait::None},
    {"start_engine", 1.0, 2.5, Trait::None},
    {"speed_up", 0.8, 2.0, Trait::Rises},
    {"cars_crash", 0.3, 1.2, Trait::None},
    {"lifes_end", 1.5, 4.0, Trait::Falls},
    {"eat", 0.2, 0.8, Trait::None},
    {"jump", 0.15, 0.6, Trait::Rises},
    {"thud", 0.1, 0.5, Trait::Low},
    {"magic", 0.6, 2.0, Trait::Bright},
    {"ouch_1", 0.1, 0.6, Trait::Falls},
    {"ouch_2", 0.15, 0.6, Trait::Falls},
    {"ouch_3", 0.15, 0.6, Trait::Falls},
    {"snow_move", 0.2, 0.6, Trait::Airy},
    {"snow_impact", 0.1, 0.5, Trait::Low},
    {"crack", 0.05, 0.4, Trait::Airy},
    {"splash_1", 0.1, 0.5, Trait::None},
    {"splash_2", 0.1, 0.5, Trait::None},
    {"hammer_1", 0.05, 0.3, Trait::None},
    {"hammer_2", 0.05, 0.3, Trait::None},
    {"giggle", 0.3, 0.9, Trait::Falls},
    {"squeak", 0.1, 0.5, Trait::Falls},
    {"wrong", 0.4, 1.5, Trait::Falls},
    {"balloon_pop_1", 0.05, 0.7, Trait::None},
    {"balloon_pop_2", 0.05, 0.7, Trait::None},
    {"balloon_pop_3", 0.05, 0.7, Trait::None},
    {"tap", 0.02, 0.2, Trait::None},
    {"engine_loop", 0.9, 1.1, Trait::Low},
    {"siren", 1.9, 2.1, Trait::None},
};

std::string RecipePath(const std::string& name) {
  return std::string(PLAYROOM_ASSET_DIR) + "/sounds/" + name + ".txt";
}

// The strongest frequency of the first and of the last loud stretch.
std::pair<double, double> PitchEnds(const Summary& s) {
  // Starts below any level worth hearing, so the first real slice replaces it. Slices within 20 dB
  // of the loudest, a tenth of its amplitude, count as loud; this keeps quiet attacks and dying
  // tails, whose strongest frequency means little, from deciding the pitch. There must be at least
  // one slice, as front and back need an entry.
  double loudest = -200;
  for (const Slice& sl : s.slices) loudest = std::max(loudest, sl.rmsDb);
  std::vector<double> peaks;
  for (const Slice& sl : s.slices) {
    if (sl.rmsDb > loudest - 20) peaks.push_back(sl.peakHz);
  }
  return {peaks.front(), peaks.back()};
}

TEST(SynthGameClips, EachSoundsPlausibleForItsName) {
  for (const ClipSpec& c : kClips) {
    SCOPED_TRACE(c.name);
    const Recipe recipe = LoadRecipe(RecipePath(c.name));
    Audio a = Render(recipe);
    ClipStats s = Measure(a);
    EXPECT_EQ(a.channels, 1);
    EXPECT_GE(s.seconds, c.minSeconds);
    EXPECT_LE(s.seconds, c.maxSeconds);
    EXPECT_NEAR(s.peakDb, -3, 0.05);
    EXPECT_GT(s.rmsDb, -35);  // not a near-silent blip
    // A loop has no fades: its end runs on into its start without a jump.
    if (recipe.loop)
      EXPECT_LE(SeamStep(a), MaxStep(a));
    else
      EXPECT_EQ(s.edge, 0);
    EXPECT_LT(s.dc, 1e-3);

    // One slice over the whole clip gives its overall colour, while eight slices further down show
    // how the pitch moves from start to end.
    Summary whole = Summarise(a, 1);
    double centroid = whole.slices[0].centroidHz;
    const std::vector<double>& bands = whole.slices[0].bandDb;  // <150 ... >6k
    auto [first, last] = PitchEnds(Summarise(a, 8));
    switch (c.trait) {
      case Trait::Rises:
        // A factor of 1.15 is about two and a half semitones, enough to tell a real climb from
        // measuring jitter. Falls uses the same factor the other way.
        EXPECT_GT(last, first * 1.15) << first << " -> " << last;
        break;
      case Trait::Falls:
        EXPECT_LT(last, first / 1.15) << first << " -> " << last;
        break;
      case Trait::Low:
        EXPECT_LT(centroid, 500);
        break;
      case Trait::Bright:
        EXPECT_GT(centroid, 1500);
        break;
      case Trait::Airy:
        EXPECT_GT(centroid, 700);
        // Either of the two bands may carry the sound, so a dull hiss and a brighter one both
        // pass.
        EXPECT_GT(std::max(bands[3], bands[4]), -12);  // 1-6 kHz carries the sound
        break;
      case Trait::None:
        break;
    }
    // Nothing harsh for small ears: little energy above 6 kHz.
    EXPECT_LT(bands[5], -6);
  }
}

TEST(SynthGameClips, MusicLoopsSeamlessly) {
  Recipe r = LoadRecipe(RecipePath("music"));
  Audio a = Render(r);
  EXPECT_TRUE(r.loop);
  EXPECT_EQ(a.channels, 2);
  EXPECT_GE(a.Seconds(), 16);
  EXPECT_LE(a.Seconds(), 24);
  EXPECT_NEAR(Measure(a).peakDb, -3, 0.05);
  EXPECT_LT(Measure(a).dc, 1e-3);
  // The step from the last frame back to the first is an ordinary one.
  std::vector<double> steps;
  for (size_t i = 1; i < a.Frames(); ++i) {
    steps.push_back(std::fabs(a.At(i, 0) - a.At(i - 1, 0)));
    steps.push_back(std::fabs(a.At(i, 1) - a.At(i - 1, 1)));
  }
  // Puts in place the step that 99.9% of the steps do not exceed, without sorting the rest. This
  // is stricter than MaxStep: in 20 s of stereo about 1900 steps may be larger, so one sharp drum
  // hit cannot excuse an audible click at the seam.
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
  EXPECT_LE(SeamStep(a), steps[steps.size() * 999 / 1000]);
  // Every stretch of the tune is playing.
  for (const Slice& sl : Summarise(a, 20).slices) EXPECT_GT(sl.rmsDb, -30) << sl.start;
}

TEST(SynthGameClips, EveryRecipeIsAKnownClip) {
  // The music has a test of its own and no row in the table, so its name is added by hand.
  std::vector<std::string> known = {"music"};
  for (const ClipSpec& c : kClips) known.push_back(c.name);
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(PLAYROOM_ASSET_DIR) + "/sounds")) {
    // Other kinds of file may lie in the folder without needing a row.
    if (entry.path().extension() != ".txt") continue;
    std::string stem = entry.path().stem().string();
    EXPECT_NE(std::find(known.begin(), known.end(), stem), known.end())
        << stem << " has no expectations here";
  }
}

}  // namespace
}  // namespace pr::synth
