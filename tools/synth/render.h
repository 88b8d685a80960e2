#pragma once
// Turns a recipe into a finished clip: every layer's voices, then echo and reverb, then the
// finishing (DC removal, trim, fades, peak normalisation; a loop instead wraps its tail
// around to its start so it repeats without a seam).
#include <cstdint>
#include <vector>

#include "tools/synth/audio.h"
#include "tools/synth/recipe.h"

namespace pr::synth {

// Throws std::runtime_error for a clip that would run longer than three minutes.
Audio Render(const Recipe& recipe);

// One sounding copy of a layer: when it starts, how long its gate is open, its pitch.
struct Voice {
  double start = 0;
  double gate = 0;
  double freq = 0;
  double gain = 1;
  uint64_t seed = 0;
};

// The voices a layer expands to (its repeats or its notes); `tempo` is the clip's.
std::vector<Voice> LayerVoices(const Layer& layer, double tempo, uint64_t seed);

// Renders one voice of a layer, without gain or pan, as mono samples from its start.
std::vector<float> RenderVoice(const Layer& layer, const Voice& voice);

// Finishing steps, each in place. RemoveDc runs a 10 Hz high-pass, then takes out what mean
// is left.
void RemoveDc(Audio& audio);
// Raised-cosine fades that leave the first and last frame at zero and the mean at zero.
void Fade(Audio& audio, double fadeIn, double fadeOut);
void Normalise(Audio& audio, double peakDb);

}  // namespace pr::synth
