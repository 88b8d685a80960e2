// Mixing cost: 32 looping voices at different pitches, one second of 48 kHz stereo per
// iteration, in blocks of the argument's size (800 = one 60 fps frame on the null device,
// 1024 = the desktop device's callback). "core_pct" is the share of one core that playing
// in real time takes; it must stay at or below 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/audio/audio.h"

namespace pr {
namespace {

void BM_Mix32Voices(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  std::vector<float> tone(kAudioSampleRate / 2);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.2f * std::sin(6.2831853f * 440.0f * static_cast<float>(i) / kAudioSampleRate);
  const ClipPtr clip = AudioClip::FromSamples("tone", std::move(tone));
  Mixer mixer;
  for (int v = 0; v < 32; ++v)
    mixer.Play(clip, {.volume = 0.5f, .pitch = 0.5f + 0.047f * v, .loop = true});
  std::vector<float> out(2 * static_cast<size_t>(block));
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int done = 0; done < kAudioSampleRate; done += block) {
      mixer.Mix(out.data(), std::min(block, kAudioSampleRate - done));
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Seconds of mixing per second of audio, as a percentage.
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
  state.counters["core_pct"] = 100 * spent.count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Mix32Voices)->Arg(800)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pr
