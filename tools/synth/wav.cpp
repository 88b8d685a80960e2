/*
 * Builds the whole WAV image in memory, header first and then the samples, and only then opens the
 * file and writes it in one go.
 */
#include "tools/synth/wav.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace pr::synth {
namespace {

// Low byte first, whatever the host's byte order: 0x1234 goes out as 34 12. Bits above the
// sixteenth are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeWav(const Audio& audio) {
  const uint32_t dataBytes = static_cast<uint32_t>(audio.samples.size() * 2);
  const uint32_t blockAlign = static_cast<uint32_t>(audio.channels * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, so it is 44 - 8 = 36 plus the data.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, static_cast<uint32_t>(audio.channels));
  Put32(out, static_cast<uint32_t>(audio.sampleRate));
  Put32(out, static_cast<uint32_t>(audio.sampleRate) * blockAlign);
  Put16(out, blockAlign);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (float s : audio.samples) {
    // Clamping comes first so a loud sample can't wrap around in the 16-bit cast; -1 maps to
    // -32767, keeping the scale symmetric.
    long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    Put16(out, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF);
  }
  return out;
}

bool WriteWav(const std::string& path, const Audio& audio) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has no parent to create. An error here is ignored because the open below then
  // fails.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::vector<uint8_t> bytes = EncodeWav(audio);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace pr::synth
