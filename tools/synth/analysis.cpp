/*
 * Reduces a clip to level figures and a coarse spectrogram printed as text. The report takes its
 * level line from the interleaved samples and its table from a mono mix cut into slices. Each
 * slice is windowed, transformed and summed into frequency bands; the decibel scaling waits until
 * the last slice is done, because it is relative to the loudest cell of the whole clip. No state
 * survives a call.
 */
#include "tools/synth/analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "tools/synth/dsp.h"

namespace pr::synth {
namespace {

// Windows are zero-padded to twice their length, which spaces the bins more closely (48000 / 4096
// = 11.7 Hz) without resolving closer tones.
constexpr size_t kWindow = 2048;
constexpr size_t kFft = 4096;
const std::vector<double> kBandTops = {150, 400, 1000, 2500, 6000, 24000};

// Takes a power, not an amplitude, hence 10 and not 20. The cutoff 1e-20 is itself -200 dB, so the
// floor joins the curve without a jump.
double Db(double power) { return power > 1e-20 ? 10.0 * std::log10(power) : -200; }

// In-place, unscaled forward transform; the length must be a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // j counts in bit-reversed order: for n = 8 it runs 4, 2, 6 as i runs 1, 2, 3. Swapping only
  // when i < j keeps a pair from being swapped back.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> step = std::polar(1.0, -2.0 * kPi / len);
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

}  // namespace

ClipStats Measure(const Audio& audio) {
  ClipStats s;
  s.seconds = audio.Seconds();
  size_t frames = audio.Frames();
  // Leaves the silent defaults in place and keeps frames - 1 from wrapping below.
  if (frames == 0) return s;
  double peak = 0, power = 0;
  for (float x : audio.samples) {
    peak = std::max(peak, static_cast<double>(std::fabs(x)));
    power += static_cast<double>(x) * x;
  }
  s.peakDb = peak > 0 ? 20.0 * std::log10(peak) : -200;
  s.rmsDb = Db(power / audio.samples.size());
  for (int c = 0; c < audio.channels; ++c) {
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) sum += audio.At(i, c);
    // Taken per channel so that opposite offsets, such as +0.1 and -0.1, report 0.1 instead of
    // cancelling.
    s.dc = std::max(s.dc, std::fabs(sum / frames));
    s.edge = std::max({s.edge, static_cast<double>(std::fabs(audio.At(0, c))),
                       static_cast<double>(std::fabs(audio.At(frames - 1, c)))});
  }
  return s;
}

Summary Summarise(const Audio& audio, int sliceCount) {
  Summary summary;
  summary.bandTops = kBandTops;
  const size_t frames = audio.Frames();
  if (frames == 0 || sliceCount <= 0) return summary;
  std::vector<double> mono(frames);
  for (size_t i = 0; i < frames; ++i) {
    // Averaging keeps a sound common to both channels at its level, but opposite-phase channels
    // cancel here while still counting in Measure.
    for (int c = 0; c < audio.channels; ++c) mono[i] += audio.At(i, c) / audio.channels;
  }
  const double binHz = static_cast<double>(audio.sampleRate) / kFft;
  std::vector<std::vector<double>> bandPower;
  double loudest = 0;
  for (int k = 0; k < sliceCount; ++k) {
    Slice slice;
    // Neighbours share a boundary, so no frame is lost or counted twice: 10 frames in 3 slices
    // give 0-3, 3-6 and 6-10.
    size_t a = frames * k / sliceCount, b = frames * (k + 1) / sliceCount;
    slice.start = static_cast<double>(a) / audio.sampleRate;
    slice.end = static_cast<double>(b) / audio.sampleRate;
    double power = 0;
    for (size_t i = a; i < b; ++i) power += mono[i] * mono[i];
    slice.rmsDb = Db(power / std::max<size_t>(1, b - a));
    std::vector<double> spectrum(kFft / 2, 0.0);
    // A short slice shrinks the window to fit; an empty one makes it 0, which skips the loop below
    // and leaves the spectrum at zero.
    size_t window = std::min(kWindow, b - a);
    size_t hop = std::max<size_t>(1, window / 2);
    for (size_t w = a; w + window <= b && window > 0; w += hop) {
      std::vector<std::complex<double>> buf(kFft);
      for (size_t i = 0; i < window; ++i) {
        double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * i / window);
        buf[i] = mono[w + i] * hann;
      }
      Fft(buf);
      for (size_t i = 0; i < kFft / 2; ++i) spectrum[i] += std::norm(buf[i]);
    }
    std::vector<double> bands(kBandTops.size(), 0.0);
    double total = 0, weighted = 0, best = 0;
    // Bin 0 is left out so a constant offset does not pull the centroid down.
    for (size_t i = 1; i < kFft / 2; ++i) {
      double hz = i * binHz;
      size_t band = 0;
      while (band + 1 < kBandTops.size() && hz >= kBandTops[band]) ++band;
      bands[band] += spectrum[i];
      total += spectrum[i];
      weighted += spectrum[i] * hz;
      // At 48 kHz this bars bins 1 and 2 (11.7 and 23.4 Hz) from being the peak, though they still
      // count in the bands and the centroid.
      if (hz > 30 && spectrum[i] > best) {
        best = spectrum[i];
        slice.peakHz = hz;
      }
    }
    slice.centroidHz = total > 0 ? weighted / total : 0;
    for (double p : bands) loudest = std::max(loudest, p);
    bandPower.push_back(bands);
    summary.slices.push_back(slice);
  }
  for (size_t k = 0; k < summary.slices.size(); ++k) {
    for (double p : bandPower[k]) {
      summary.slices[k].bandDb.push_back(loudest > 0 && p > 0 ? Db(p / loudest) : -200);
    }
  }
  return summary;
}

std::string Report(const std::string& name, const Audio& audio, int slices) {
  ClipStats s = Measure(audio);
  Summary sum = Summarise(audio, slices);
  char line[256];
  std::string out;
  std::snprintf(line, sizeof line,
                "%-16s %6.3f s %s  peak %6.1f dBFS  rms %6.1f dB  dc %.5f  "
                "edge %.5f\n",
                name.c_str(), s.seconds, audio.channels == 2 ? "stereo" : "mono", s.peakDb, s.rmsDb,
                s.dc, s.edge);
  out += line;
  // One digit per band: 9 = within 6 dB of the clip's loudest band cell, each step 6 dB less.
  out += "    time   rms   <150 <400  <1k <2.5k <6k  >6k   centroid   peak\n";
  for (const Slice& sl : sum.slices) {
    std::snprintf(line, sizeof line, "  %6.2f %6.1f   ", sl.start, sl.rmsDb);
    out += line;
    for (double db : sl.bandDb) {
      // 0 dB gives 10 and is capped to 9, -20 dB gives 6, and below -54 dB a dot is printed.
      int level = static_cast<int>(std::floor(9.0 + db / 6.0 + 1.0));
      out += level < 1 ? "  .  " : "  " + std::to_string(std::min(level, 9)) + "  ";
    }
    std::snprintf(line, sizeof line, " %7.0f Hz %6.0f Hz\n", sl.centroidHz, sl.peakHz);
    out += line;
  }
  return out;
}

}  // namespace pr::synth
