/*
 * Ties a scene component to at most one voice of the global mixer. The source keeps its own
 * volume, pitch and loop settings, hands them over when a voice starts and forwards later changes
 * to that voice. When the voice has ended, its id is stale and the forwarded calls do nothing.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace pr {

// The voice holds its own reference to the clip and would play on after the source is gone.
AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetVolume(float volume) {
  volume_ = volume > 0 ? std::min(volume, 1.0f) : 0.0f;
  Audio::mixer().SetVolume(voice_, volume_);
}

void AudioSource::SetPitch(float pitch) {
  // Stored unclamped; the mixer limits its own copy, so a pitch of 20 reads back as 20 but plays
  // at 8.
  pitch_ = pitch;
  Audio::mixer().SetPitch(voice_, pitch_);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  Audio::mixer().SetLoop(voice_, loop_);
}

void AudioSource::PlayDelayed(float seconds) {
  Mixer& mixer = Audio::mixer();
  // Stops the previous voice before the checks, so a call without a clip or on an inactive source
  // still silences it.
  mixer.Stop(voice_);
  voice_ = {};
  if (!clip_ || !isActiveAndEnabled()) return;
  voice_ = mixer.Play(clip_, {.volume = volume_, .pitch = pitch_, .loop = loop_, .delay = seconds});
}

void AudioSource::Stop() {
  Audio::mixer().Stop(voice_);
  voice_ = {};
}

void AudioSource::Pause() { Audio::mixer().SetPaused(voice_, true); }

void AudioSource::UnPause() { Audio::mixer().SetPaused(voice_, false); }

bool AudioSource::isPlaying() const { return Audio::mixer().IsPlaying(voice_); }

// Attaching on waking lets the null device advance voices in runs without sound hardware.
void AudioSource::Awake() { Audio::Attach(engine()); }

void AudioSource::OnEnable() {
  // Runs on each enabling, not just the first; OnDisable stopped the voice, so playback begins
  // anew.
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace pr

// ---- scene data ----
#include "platform/data/asset_fields.h"

namespace pr {

PR_REGISTER_COMPONENT(AudioSource) {
  // Properties go through the setters, so a playing voice hears the change; plain fields are
  // written directly.
  t.Property("clip", &AudioSource::clip, &AudioSource::SetClip);
  t.Property("volume", &AudioSource::volume, &AudioSource::SetVolume);
  t.Property("pitch", &AudioSource::pitch, &AudioSource::SetPitch);
  t.Property("loop", &AudioSource::loop, &AudioSource::SetLoop);
  t.Field("spatialBlend", &AudioSource::spatialBlend);
  t.Field("playOnAwake", &AudioSource::playOnAwake);
  t.Op("Play", &AudioSource::Play);
  t.Op("Stop", &AudioSource::Stop);
}

}  // namespace pr
