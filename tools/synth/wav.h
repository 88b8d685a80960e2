#pragma once
// 16-bit PCM WAV files: the canonical 44-byte header, then little-endian samples.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/synth/audio.h"

namespace pr::synth {

// Samples are rounded to 16 bits and clipped to [-1, 1].
std::vector<uint8_t> EncodeWav(const Audio& audio);
// Writes the file, creating its folder; false when it cannot be written.
bool WriteWav(const std::string& path, const Audio& audio);

}  // namespace pr::synth
