// Feeds arbitrary bytes to the WAV loader: the front check, then the decoder behind it. A
// refusal says why; whatever decodes gives only finite samples.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/wav_check.h"
#include "platform/base/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (pr::SetLogQuiet(true), true);
  (void)quiet;
  std::string why;
  const bool ok = pr::CheckWavBytes({data, size}, why);
  if (!ok && why.empty()) std::abort();
  if (!ok || size > (1u << 16)) return 0;
  const pr::ClipPtr clip = pr::Audio::DecodeWav("fuzz", data, size);
  if (!clip) std::abort();
  for (float v : clip->samples())
    if (!std::isfinite(v)) std::abort();
  return 0;
}
