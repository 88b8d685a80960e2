#pragma once
// A rendered clip: interleaved float samples in [-1, 1] at one sample rate.
#include <cstddef>
#include <vector>

namespace pr::synth {

constexpr int kSampleRate = 48000;

struct Audio {
  int channels = 1;
  int sampleRate = kSampleRate;
  std::vector<float> samples;

  size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
  double Seconds() const { return static_cast<double>(Frames()) / sampleRate; }
  float At(size_t frame, int channel) const { return samples[frame * channels + channel]; }
};

}  // namespace pr::synth
