#pragma once
// Audio: clips, our own mixer and the global mixer of the run.
//
// Format. Every clip holds mono float samples at 48 kHz (kAudioSampleRate): WAV files of any
// rate, sample format and channel count are converted on load, stereo files are mixed down.
// The mixer's output is interleaved float stereo at 48 kHz; a mono voice goes to both
// channels.
//
// Voices. Mixer::Play starts a voice and returns its id; every other call takes that id, and
// an id whose voice has ended (or was stopped, or was taken over by a newer voice when all
// slots were busy) is a no-op that reads as not playing. Volume is clamped to 0..1, pitch is
// the playback rate (linear interpolation), clamped to 0.05..8; a pitch of 0 or below (or
// NaN) holds the voice silent where it is. Volume and master volume changes ramp over a few
// milliseconds so a tweened volume does not click. The sum is soft-limited into (-1, 1):
// samples up to kLimiterKnee pass unchanged, louder ones bend smoothly towards 1.
//
// Devices. A mixer starts on the null device: nothing plays, and the frame loop pumps it
// (as a System of the engine it mixes the frame's real time step at the end of every frame;
// or call MixFrame). What it mixed can be inspected: the last buffer, the peak level, and a log of
// voice starts. OpenDevice moves it onto the SDL audio device, whose callback thread then
// mixes; the voice state is shared under the SDL device lock, held only for short updates.
// If no device can be opened, one line is logged and the mixer stays on the null device.
//
// All calls belong to the main thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/base/handle.h"

namespace pr {

constexpr int kAudioSampleRate = 48000;

// An immutable sound: mono float samples at kAudioSampleRate. Shared by every voice playing it.
class AudioClip {
 public:
  // Samples that are not finite become silence.
  AudioClip(std::string name, std::vector<float> samples);

  // A clip from mono samples at kAudioSampleRate (tests, generated sound).
  static std::shared_ptr<const AudioClip> FromSamples(std::string name, std::vector<float> samples);

  const std::string& name() const { return name_; }
  const std::vector<float>& samples() const { return samples_; }
  size_t frames() const { return samples_.size(); }
  double duration() const { return static_cast<double>(samples_.size()) / kAudioSampleRate; }
  bool empty() const { return samples_.empty(); }

 private:
  std::string name_;
  std::vector<float> samples_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

struct VoiceTag;
using VoiceId = Id<VoiceTag>;

struct PlayParams {
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  float delay = 0;  // seconds of silence before the clip starts
};

// One entry of the start log: what a voice was asked to play.
struct VoiceStart {
  std::string clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  float delay = 0;
};

class Mixer : public System {
 public:
  static constexpr size_t kMaxVoices = 128;
  static constexpr float kLimiterKnee = 0.8f;
  static constexpr float kMinPitch = 0.05f;
  static constexpr float kMaxPitch = 8.0f;
  static constexpr size_t kStartLogSize = 1024;  // oldest entries drop out beyond this

  Mixer();
  ~Mixer() override;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Starts a voice. A null or empty clip gives a voice that ends at once (silence). When
  // every slot is busy the oldest voice makes room.
  VoiceId Play(const ClipPtr& clip, const PlayParams& params = {});
  void Stop(VoiceId id);
  void StopAll();
  // Playing covers the delay before the start; a paused voice is not playing.
  bool IsPlaying(VoiceId id) const;
  // The voice still exists (playing, delayed or paused).
  bool IsAlive(VoiceId id) const;
  void SetVolume(VoiceId id, float volume);
  void SetPitch(VoiceId id, float pitch);
  void SetLoop(VoiceId id, bool loop);
  void SetPaused(VoiceId id, bool paused);
  size_t playingCount() const;

  float masterVolume() const { return master_; }
  void SetMasterVolume(float volume);

  // Device. OpenDevice returns whether the SDL device is now in use.
  bool OpenDevice();
  void CloseDevice();
  bool deviceOpen() const { return device_ != 0; }

  // Adds `frames` of interleaved stereo into `out` (overwriting it). The device callback runs
  // this; on the null device anyone may.
  void Mix(float* out, int frames);
  // Null device: mixes `seconds` of audio (fractions of a sample carry over to the next
  // call) into lastBuffer(). Does nothing while the device is open.
  void MixFrame(double seconds);
  const std::vector<float>& lastBuffer() const { return lastBuffer_; }
  // The loudest output sample since the previous call.
  float TakePeak();
  const std::deque<VoiceStart>& starts() const { return starts_; }
  void ClearStarts() { starts_.clear(); }

  // System: pumps the null device once a frame with the frame's real time step.
  void EndOfFrame(Engine& engine) override;

 private:
  struct Voice;
  class Lock;
  static void Callback(void* self, uint8_t* stream, int len);
  void MixLocked(float* out, int frames);
  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  void Release(Voice& v, std::vector<ClipPtr>& dropped);
  void Reap();

  std::vector<Voice> voices_;  // slot 0 is never used, so a zero id means none
  float master_ = 1;
  uint32_t device_ = 0;
  bool ownsAudioSubsystem_ = false;
  uint64_t startCounter_ = 0;
  double pendingFrames_ = 0;
  float peak_ = 0;
  std::vector<float> lastBuffer_;
  std::deque<VoiceStart> starts_;
};

// The run's audio: one global mixer and the clip cache.
struct Audio {
  // Created on first use, on the null device.
  static Mixer& mixer();
  // Moves the global mixer onto the sound card (the game binary does this when it runs with
  // sound); false when it stays on the null device.
  static bool OpenDevice();
  // Makes `engine` pump the global mixer at the end of each frame (only the current engine
  // does); audio sources do this when they wake.
  static void Attach(Engine& engine);

  // The clip of a WAV file, cached by path: every call with the same path shares one clip.
  // A missing or broken file logs one error naming it and gives an empty clip (silence);
  // the failure is cached too.
  static ClipPtr LoadClip(const std::string& path);
  // Decodes WAV bytes; `name` names the clip and the error line.
  static ClipPtr DecodeWav(std::string name, const void* data, size_t size);
  static void ClearClipCache();
};

}  // namespace pr
