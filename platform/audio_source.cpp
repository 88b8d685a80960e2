/*
 * Keeps the settings of one sound and the id of the mixer voice playing it. A play request starts
 * a voice from the stored settings, and later changes are stored and also sent to that voice.
 * Stopping clears the id.
 */
#include "platform/audio_source.h"

#include <algorithm>

#include "platform/engine.h"

namespace pr {

AudioSource::~AudioSource() { Stop(); }

void AudioSource::SetVolume(float volume) {
  // NaN fails the comparison and so becomes 0.
  volume_ = volume > 0 ? std::min(volume, 1.0f) : 0.0f;
  Audio::mixer().SetVolume(voice_, volume_);
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = pitch;
  Audio::mixer().SetPitch(voice_, pitch_);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  Audio::mixer().SetLoop(voice_, loop_);
}

void AudioSource::PlayDelayed(float seconds) {
  Mixer& mixer = Audio::mixer();
  // Stopping comes before the clip check, so a call without a clip or while disabled still ends
  // the old voice.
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

void AudioSource::Awake() { Audio::Attach(engine()); }

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace pr
