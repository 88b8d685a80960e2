/*
 * Mixes playing voices into a stereo float buffer and turns WAV files into the clips they play.
 * Play fills a slot, MixLocked advances it and marks it Finished, and Reap later frees it on the
 * main thread, so the audio callback never releases a clip. The callback and the null device's
 * MixFrame share that mixing code; an open device excludes MixFrame. Voice changes happen under
 * the device lock. Loading goes through a size and format check, SDL's decoder, conversion to mono
 * and resampling, and ends in a cache keyed by path.
 */
#include "platform/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "platform/audio/wav_check.h"
#include "platform/base/log.h"
#include "platform/device/storage.h"

namespace pr {
namespace {

// Volume changes ramp over this many frames (5 ms) instead of jumping.
constexpr int kRampFrames = 240;
// A single MixFrame call mixes at most this much; a longer step is a stall, not audio.
constexpr double kMaxMixSeconds = 10;

// Above the knee the excess is squeezed through tanh, whose slope of 1 at zero joins the straight
// part without a corner. An input of 1.0 gives 0.8 + 0.2 * tanh(1), about 0.952; copysign restores
// the sign.
float Limit(float x) {
  const float a = std::fabs(x);
  constexpr float knee = Mixer::kLimiterKnee;
  if (a <= knee) return x;
  constexpr float range = 1 - knee;
  return std::copysign(knee + range * std::tanh((a - knee) / range), x);
}

float SanitizeVolume(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }  // NaN -> 0
// Zero, negative and NaN pitches all become 0, which MixLocked reads as held. Positive ones are
// clamped, so 0.01 becomes 0.05 and 20 becomes 8.
float SanitizePitch(float p) {
  return p > 0 ? std::clamp(p, Mixer::kMinPitch, Mixer::kMaxPitch) : 0.0f;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples)
    : name_(std::move(name)), samples_(std::move(samples)) {
  for (float& s : samples_)
    if (!std::isfinite(s)) s = 0;  // one bad sample would poison the whole mix
}

ClipPtr AudioClip::FromSamples(std::string name, std::vector<float> samples) {
  return std::make_shared<const AudioClip>(std::move(name), std::move(samples));
}

// ---- voices ----

struct Mixer::Voice {
  // Paused, delayed and held voices all stay Playing. Finished means mixing is over but the slot
  // still owns its clip until Reap or Release frees it.
  enum class State : uint8_t { Free, Playing, Finished };
  ClipPtr clip;  // keeps the samples alive; only the main thread touches it
  // Points into the clip's samples, so the mixing thread can read them without touching the shared
  // pointer or its reference count.
  const float* data = nullptr;
  size_t frames = 0;
  double position = 0;  // in clip frames
  // Counted in output frames, so pitch does not change the length of the delay.
  int64_t delayFrames = 0;
  float volume = 1;
  float pitch = 1;  // 0: held silent
  float gain = 0;   // the gain applied last, ramping towards volume * master
  bool loop = false;
  bool paused = false;
  State state = State::Free;
  // Raised by each Release, which makes ids handed out for the slot's earlier voices stale.
  uint32_t generation = 1;
  uint64_t order = 0;  // start order; the oldest voice gives way when all slots are busy
};

// Held around every change to voice state while the device may be mixing.
class Mixer::Lock {
 public:
  explicit Lock(uint32_t device) : device_(device) {
    // Device 0 is the null device, where no callback thread exists and there is nothing to lock.
    if (device_) SDL_LockAudioDevice(device_);
  }
  ~Lock() {
    if (device_) SDL_UnlockAudioDevice(device_);
  }
  // A copy would unlock the device a second time.
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  uint32_t device_;
};

// One extra slot, because index 0 stands for no voice and the loops start at 1.
Mixer::Mixer() : voices_(kMaxVoices + 1) {}

Mixer::~Mixer() { CloseDevice(); }

// Call with the lock held and use the pointer only under it. The generation must match: once slot
// 5 with generation 1 is released it holds generation 2, and the old id {5, 1} finds nothing. A
// Finished voice is still found until it is reaped.
Mixer::Voice* Mixer::Find(VoiceId id) {
  if (id.index == 0 || id.index >= voices_.size()) return nullptr;
  Voice& v = voices_[id.index];
  return v.generation == id.generation && v.state != Voice::State::Free ? &v : nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const { return const_cast<Mixer*>(this)->Find(id); }

// Frees a slot (under the lock); the clip reference is handed out so that the last release
// of a clip happens after the lock is dropped.
void Mixer::Release(Voice& v, std::vector<ClipPtr>& dropped) {
  if (v.clip) dropped.push_back(std::move(v.clip));
  v.data = nullptr;
  v.frames = 0;
  v.state = Voice::State::Free;
  ++v.generation;
}

void Mixer::Reap() {
  // Declared before the lock, so it is destroyed after it: clips are freed with the device
  // unlocked and a large deallocation can't hold up the callback.
  std::vector<ClipPtr> dropped;
  Lock lock(device_);
  for (size_t i = 1; i < voices_.size(); ++i)
    if (voices_[i].state == Voice::State::Finished) Release(voices_[i], dropped);
}

VoiceId Mixer::Play(const ClipPtr& clip, const PlayParams& params) {
  // Frees finished voices first, so that a live voice is evicted only when all slots are really in
  // use.
  Reap();
  std::vector<ClipPtr> dropped;
  VoiceId id;
  {
    Lock lock(device_);
    size_t slot = 0;
    for (size_t i = 1; i < voices_.size() && !slot; ++i)
      if (voices_[i].state == Voice::State::Free) slot = i;
    if (!slot) {
      // Evicts the voice with the smallest start number. Paused and looping voices get no
      // protection.
      slot = 1;
      for (size_t i = 2; i < voices_.size(); ++i)
        if (voices_[i].order < voices_[slot].order) slot = i;
      Release(voices_[slot], dropped);
    }
    Voice& v = voices_[slot];
    v.clip = clip;
    // A null clip gets zero frames; MixLocked finishes such a voice, after its delay, before
    // reading any data.
    v.data = clip ? clip->samples().data() : nullptr;
    v.frames = clip ? clip->frames() : 0;
    v.position = 0;
    // Negative and NaN delays fail the comparison and become 0. The cap keeps an infinite delay
    // within the range of the integer; 0.5 s becomes 24000 frames.
    v.delayFrames = params.delay > 0
                        ? static_cast<int64_t>(std::llround(std::min<double>(params.delay, 86400) *
                                                            kAudioSampleRate))
                        : 0;
    v.volume = SanitizeVolume(params.volume);
    v.pitch = SanitizePitch(params.pitch);
    // Starts at the target gain, so the clip's attack is not softened by a ramp.
    v.gain = v.volume * master_;
    v.loop = params.loop;
    v.paused = false;
    v.state = Voice::State::Playing;
    v.order = ++startCounter_;
    // Taken after a possible eviction has raised the generation, so the id matches the new voice
    // and not the evicted one.
    id = {static_cast<uint32_t>(slot), v.generation};
  }
  // Logs the values as requested, before clamping. The log lies outside the lock because mixing
  // never touches it.
  starts_.push_back({clip ? clip->name() : std::string(), params.volume, params.pitch, params.loop,
                     params.delay});
  if (starts_.size() > kStartLogSize) starts_.pop_front();
  return id;
}

void Mixer::Stop(VoiceId id) {
  std::vector<ClipPtr> dropped;
  Lock lock(device_);
  if (Voice* v = Find(id)) Release(*v, dropped);
}

void Mixer::StopAll() {
  std::vector<ClipPtr> dropped;
  Lock lock(device_);
  for (size_t i = 1; i < voices_.size(); ++i)
    if (voices_[i].state != Voice::State::Free) Release(voices_[i], dropped);
}

bool Mixer::IsAlive(VoiceId id) const {
  Lock lock(device_);
  const Voice* v = Find(id);
  // A Finished voice awaiting Reap already counts as ended.
  return v && v->state == Voice::State::Playing;
}

bool Mixer::IsPlaying(VoiceId id) const {
  Lock lock(device_);
  const Voice* v = Find(id);
  return v && v->state == Voice::State::Playing && !v->paused;
}

void Mixer::SetVolume(VoiceId id, float volume) {
  Lock lock(device_);
  // Sets only the target; MixLocked moves the applied gain towards it.
  if (Voice* v = Find(id)) v->volume = SanitizeVolume(volume);
}

void Mixer::SetPitch(VoiceId id, float pitch) {
  Lock lock(device_);
  // Takes effect from the next mixed buffer, without a ramp, and leaves the position alone.
  if (Voice* v = Find(id)) v->pitch = SanitizePitch(pitch);
}

void Mixer::SetLoop(VoiceId id, bool loop) {
  Lock lock(device_);
  if (Voice* v = Find(id)) v->loop = loop;
}

void Mixer::SetPaused(VoiceId id, bool paused) {
  Lock lock(device_);
  if (Voice* v = Find(id)) v->paused = paused;
}

size_t Mixer::playingCount() const {
  Lock lock(device_);
  size_t n = 0;
  for (size_t i = 1; i < voices_.size(); ++i)
    n += voices_[i].state == Voice::State::Playing && !voices_[i].paused;
  return n;
}

void Mixer::SetMasterVolume(float volume) {
  Lock lock(device_);
  master_ = SanitizeVolume(volume);
}

// ---- mixing ----

void Mixer::MixLocked(float* out, int frames) {
  // Voices add into the buffer, so it must start at zero. The caller holds the lock, or no device
  // is open.
  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  for (size_t vi = 1; vi < voices_.size(); ++vi) {
    Voice& v = voices_[vi];
    // Skipping a paused voice here also stops its delay from counting down.
    if (v.state != Voice::State::Playing || v.paused) continue;
    int n = 0;
    if (v.delayFrames > 0) {
      // With 800-frame buffers a delay of 1000 leaves 200 after the first buffer; in the second
      // the voice starts at n = 200, so starts are exact to the frame.
      if (v.delayFrames >= frames) {
        v.delayFrames -= frames;
        continue;
      }
      n = static_cast<int>(v.delayFrames);
      v.delayFrames = 0;
    }
    if (v.frames == 0) {
      v.state = Voice::State::Finished;
      continue;
    }
    // A held voice keeps its position and stays Playing, so raising the pitch resumes it there.
    // Its delay has already been counted down above.
    if (v.pitch <= 0) continue;

    const float* data = v.data;
    const size_t length = v.frames;
    const double end = static_cast<double>(length);
    const double step = v.pitch;
    const float target = v.volume * master_;
    float gain = v.gain;
    if (std::fabs(target - gain) < 1e-6f) gain = target;  // a step this small would stall
    // Spreads the remaining gap over the ramp: from 1 to 0.5 each frame moves by -0.5 / 240. The
    // step is worked out anew for each buffer, so buffers shorter than the ramp stretch it.
    const float gainStep = (target - gain) / kRampFrames;
    double pos = v.position;
    for (; n < frames; ++n) {
      if (gain != target) {
        gain += gainStep;
        // Rounding can step past the target; landing exactly on it ends the ramp.
        if ((gainStep > 0 && gain > target) || (gainStep < 0 && gain < target)) gain = target;
      }
      const size_t i = static_cast<size_t>(pos);
      const float frac = static_cast<float>(pos - static_cast<double>(i));
      const float a = data[i];
      // The last sample blends into the first when looping, which keeps the seam smooth, and into
      // silence otherwise. At position 2.25, samples of 0.4 and 0.8 give 0.5 before gain.
      const float b = i + 1 < length ? data[i + 1] : (v.loop ? data[0] : 0.0f);
      const float s = (a + (b - a) * frac) * gain;
      out[2 * n] += s;
      out[2 * n + 1] += s;
      pos += step;
      if (pos >= end) {
        if (!v.loop) {
          v.state = Voice::State::Finished;
          break;
        }
        // One step can pass the end of a short clip several times: with 3 frames and pitch 8,
        // position 2 goes to 10 and wraps to 1. Subtracting the length once would leave an index
        // outside the data.
        pos = std::fmod(pos, end);
      }
    }
    v.position = pos;
    v.gain = gain;
  }
  // Measured after the limiter and kept across buffers until TakePeak resets it.
  float peak = peak_;
  for (size_t i = 0, count = 2 * static_cast<size_t>(frames); i < count; ++i) {
    const float y = Limit(out[i]);
    out[i] = y;
    peak = std::max(peak, std::fabs(y));
  }
  peak_ = peak;
}

void Mixer::Mix(float* out, int frames) {
  if (frames <= 0) return;
  Lock lock(device_);
  MixLocked(out, frames);
}

void Mixer::MixFrame(double seconds) {
  // The callback is already advancing the voices; mixing here too would make them run ahead.
  if (deviceOpen()) return;
  // Written as a negation so that NaN also becomes 0.
  if (!(seconds > 0)) seconds = 0;
  // Fractions add up across calls: three steps of 0.48 frames reach 1.44, which mixes one frame
  // and carries 0.44.
  pendingFrames_ += std::min(seconds, kMaxMixSeconds) * kAudioSampleRate;
  // The epsilon keeps 1/60 s steps at exactly 800 frames despite rounding.
  const double whole = std::floor(pendingFrames_ + 1e-6);
  // The epsilon can round up to a frame slightly larger than what was pending, so the remainder is
  // kept from going negative.
  pendingFrames_ = std::max(0.0, pendingFrames_ - whole);
  // Also runs for zero frames, so lastBuffer never shows an earlier call's sound.
  lastBuffer_.assign(2 * static_cast<size_t>(whole), 0.0f);
  if (whole > 0) MixLocked(lastBuffer_.data(), static_cast<int>(whole));
  Reap();
}

float Mixer::TakePeak() {
  Lock lock(device_);
  const float p = peak_;
  peak_ = 0;
  return p;
}

void Mixer::EndOfFrame(Engine& engine) {
  // The mixer can be attached to more than one engine; letting only the current one pump it keeps
  // time from advancing twice.
  if (&engine != Engine::Current()) return;
  if (deviceOpen())
    Reap();
  else
    MixFrame(engine.time().unscaledDeltaTime);
}

// ---- device ----

void Mixer::Callback(void* self, uint8_t* stream, int len) {
  // SDL holds the device lock while it runs the callback.
  static_cast<Mixer*>(self)->MixLocked(reinterpret_cast<float*>(stream),
                                       len / static_cast<int>(2 * sizeof(float)));
}

bool Mixer::OpenDevice() {
  if (device_) return true;
  // Remembers whether audio was already running, so that only a subsystem started here is shut
  // down here.
  const bool wasInit = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  if (!wasInit && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogWarning(std::string("audio: no sound device (") + SDL_GetError() +
               "); mixing on the null device");
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kAudioSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
#ifdef __EMSCRIPTEN__
  want.samples = 2048;  // the browser's audio runs on the main thread between frames
#else
  want.samples = 1024;
#endif
  want.callback = &Mixer::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware wants.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device) {
    LogWarning(std::string("audio: no sound device (") + SDL_GetError() +
               "); mixing on the null device");
    if (!wasInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // SDL opens devices paused, so the callback can't run until the unpause below. The id must be
  // stored by then, since Lock relies on it.
  device_ = device;
  ownsAudioSubsystem_ = !wasInit;
  pendingFrames_ = 0;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void Mixer::CloseDevice() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);  // returns once the callback has stopped
  // Voices survive the close: from here locks do nothing and MixFrame carries them on.
  device_ = 0;
  if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  ownsAudioSubsystem_ = false;
}

// ---- the global mixer and clips ----

namespace {

// A function-local static is built on first use, so callers don't depend on the initialization
// order of globals.
std::unordered_map<std::string, ClipPtr>& ClipCache() {
  static std::unordered_map<std::string, ClipPtr> cache;
  return cache;
}

// Returns an empty clip and not null, so callers can play the result and simply get silence.
ClipPtr Failed(std::string name, const std::string& label, const std::string& what) {
  LogError("audio: cannot load clip '" + label + "': " + what);
  return std::make_shared<const AudioClip>(std::move(name), std::vector<float>{});
}

// Sample format and channels to mono float, at the file's own rate.
bool ToMonoFloat(const SDL_AudioSpec& spec, const Uint8* data, Uint32 length,
                 std::vector<float>& out) {
  // Input and output rates are the same, which limits this step to format and channels; Resample
  // handles the rate.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, spec.freq) <
      0)
    return false;
  // SDL converts in place, so the buffer needs room for the largest intermediate size. 1000 bytes
  // of 16-bit mono, for instance, end as 2000 bytes of float.
  std::vector<Uint8> buffer(static_cast<size_t>(length) * std::max(cvt.len_mult, 1));
  std::memcpy(buffer.data(), data, length);
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return false;
  // Without a needed conversion the bytes are mono float already and are copied as they are.
  const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
  out.resize(bytes / sizeof(float));
  std::memcpy(out.data(), buffer.data(), out.size() * sizeof(float));
  return true;
}

// Mono float from `rate` to the mixer's rate. SDL's resampler keeps the tail of the input in
// its filter even after a flush, so silence is pushed after the clip and the result is cut
// to the exact length.
bool Resample(int rate, std::vector<float>& samples) {
  if (rate == kAudioSampleRate || samples.empty()) return true;
  SDL_AudioStream* stream =
      SDL_NewAudioStream(AUDIO_F32SYS, 1, rate, AUDIO_F32SYS, 1, kAudioSampleRate);
  if (!stream) return false;
  // Computed before the padding is added, so it counts the clip alone: 1000 samples at 44100 Hz
  // give 1088.
  const size_t length = static_cast<size_t>(
      std::llround(static_cast<double>(samples.size()) * kAudioSampleRate / rate));
  // Adds a fifth of a second of silence, 8820 samples at 44100 Hz, to push the clip's tail out of
  // the filter.
  samples.resize(samples.size() + static_cast<size_t>(rate) / 5, 0.0f);
  bool ok = SDL_AudioStreamPut(stream, samples.data(),
                               static_cast<int>(samples.size() * sizeof(float))) == 0 &&
            SDL_AudioStreamFlush(stream) == 0;
  if (ok) {
    samples.assign(static_cast<size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float), 0.0f);
    const int got = SDL_AudioStreamGet(stream, samples.data(),
                                       static_cast<int>(samples.size() * sizeof(float)));
    ok = got >= 0;
    // Cuts off the resampled padding; if SDL returned less than expected, the clip is just
    // shorter.
    samples.resize(std::min(length, ok ? static_cast<size_t>(got) / sizeof(float) : 0));
  }
  SDL_FreeAudioStream(stream);
  return ok;
}

// Decodes a WAV stream (closing it) into mono float at the mixer's rate; `label` names the
// source in the error line, `name` is the clip's name.
ClipPtr DecodeStream(SDL_RWops* rw, std::string name, const std::string& label) {
  if (!rw) return Failed(std::move(name), label, SDL_GetError());
  SDL_AudioSpec spec{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length))
    return Failed(std::move(name), label, SDL_GetError());
  std::vector<float> samples;
  const bool converted = ToMonoFloat(spec, buffer, length, samples);
  // Freed before the result is checked, so the failure path below can't leak it.
  SDL_FreeWAV(buffer);
  if (!converted || !Resample(spec.freq, samples))
    return Failed(std::move(name), label, SDL_GetError());
  // A float file can hold NaN or infinite samples, which would poison the whole mix.
  for (float v : samples)
    if (!std::isfinite(v)) return Failed(std::move(name), label, "samples that are not numbers");
  return AudioClip::FromSamples(std::move(name), std::move(samples));
}

// The front check, then SDL's decoder.
ClipPtr Decode(std::string name, const void* data, size_t size, const std::string& label) {
  if (size > kMaxWavBytes)
    return Failed(std::move(name), label, "larger than the " + std::to_string(kMaxWavBytes) +
                                              " bytes a clip may have");
  std::string why;
  if (!CheckWavBytes({static_cast<const uint8_t*>(data), size}, why))
    return Failed(std::move(name), label, why);
  // SDL reads the bytes in place without copying; they need to live only until DecodeStream has
  // closed the stream.
  return DecodeStream(SDL_RWFromConstMem(data, static_cast<int>(size)), std::move(name), label);
}

}  // namespace

Mixer& Audio::mixer() {
  static Mixer mixer;
  return mixer;
}

bool Audio::OpenDevice() { return mixer().OpenDevice(); }

void Audio::Attach(Engine& engine) { engine.AddSystem(&mixer()); }

ClipPtr Audio::LoadClip(const std::string& path) {
  auto& cache = ClipCache();
  // The key is the path text as given, so "a.wav" and "./a.wav" are loaded and cached separately.
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  // The clip takes the bare file name, "click" for "sounds/click.wav", while error lines carry the
  // full path.
  std::string name = std::filesystem::path(path).stem().string(), why;
  const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(path, kMaxWavBytes, &why);
  ClipPtr clip = bytes ? Decode(std::move(name), bytes->data(), bytes->size(), path)
                       : Failed(std::move(name), path, why);
  cache.emplace(path, clip);
  return clip;
}

ClipPtr Audio::DecodeWav(std::string name, const void* data, size_t size) {
  // Copied first, because the name is moved into Decode in the same call.
  const std::string label = name;
  return Decode(std::move(name), data, size, label);
}

// Drops only the cache's references; voices and other holders keep their clips, and the next
// LoadClip reads the file again.
void Audio::ClearClipCache() { ClipCache().clear(); }

}  // namespace pr
