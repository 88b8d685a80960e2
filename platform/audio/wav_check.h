#pragma once
// The front check of WAV bytes before SDL decodes them: SDL takes a file whose chunks claim
// more bytes than it has (a cut download, a bad header) and plays what it finds, so that a
// broken clip sounds like noise or stops early instead of being reported.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pr {

// A sound file larger than this is not one of our clips (the longest are a few seconds).
constexpr size_t kMaxWavBytes = size_t{64} << 20;

// True when `bytes` are a RIFF/WAVE file whose RIFF size and every chunk up to the sample
// data fit in the bytes there are, with a "fmt " chunk before a "data" chunk. Otherwise false
// with the reason in `why`.
bool CheckWavBytes(std::span<const uint8_t> bytes, std::string& why);

}  // namespace pr
