#pragma once
// A component that plays one clip at a time on the global mixer (the effect player).
//
// Play starts the clip (restarting it if it was playing), PlayDelayed after some seconds;
// Stop, Pause and UnPause act on the voice. Volume, pitch and loop changes reach a playing
// voice at once, so the volume can be tweened (volume()/SetVolume). With playOnAwake the
// clip starts each time the component is enabled. Disabling or destroying the component
// stops its voice. spatialBlend is kept for positional sound (0 = not positional); the mixer
// does not pan yet.
#include "platform/audio/audio.h"
#include "platform/core/object.h"

namespace pr {

class AudioSource : public Component {
 public:
  ~AudioSource() override;

  const ClipPtr& clip() const { return clip_; }
  // A new clip takes effect at the next Play.
  void SetClip(ClipPtr clip) { clip_ = std::move(clip); }
  float volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to 0..1
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);  // the mixer clamps it; 0 or below holds the voice silent
  bool loop() const { return loop_; }
  void SetLoop(bool loop);

  float spatialBlend = 0;
  bool playOnAwake = false;

  void Play() { PlayDelayed(0); }
  void PlayDelayed(float seconds);
  void Stop();
  void Pause();
  void UnPause();
  // True from Play until the clip ends or is stopped, including the delay; false when paused.
  bool isPlaying() const;
  VoiceId voice() const { return voice_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  ClipPtr clip_;
  float volume_ = 1;
  float pitch_ = 1;
  bool loop_ = false;
  VoiceId voice_;
};

}  // namespace pr
