#pragma once
// The one service that plays effects and the background music. Effects are named by
// short keys ("pop", "clamps"); players are pooled and reused; one volume applies to all.
#include <string>
#include <vector>

#include "app/singleton.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/timing/routine.h"

namespace pr {

class SoundController : public Singleton<SoundController> {
 public:
  struct AudioData {
    std::string name;
    ClipPtr clip;
  };
  struct AudioListData {
    std::string name;
    std::vector<ClipPtr> clips;
  };

  // The pool, only ever appended to; every player sits on this object.
  std::vector<Ref<AudioSource>> sources;
  Ref<AudioSource> musicSource;
  bool enableMusic = true;
  ClipPtr music;
  ClipPtr wrongSound;
  std::vector<AudioData> Clips;
  std::vector<AudioListData> ClipLists;
  // 0 until the start-up routine has applied the stored settings.
  float volume = 0;

  // Registers, attaches the looping music player and starts StartMusic.
  void Awake() override;

  void PlaySound(const std::string& clipName) { PlaySound(clipName, 1); }
  // Plays every entry of Clips with this name (a key listed twice plays both).
  void PlaySound(const std::string& clipName, float pitch);
  // One random clip of every list with this name.
  void PlaySoundFromList(const std::string& listName, float pitch);
  void PlayWrong();
  // Plays `clip` on the first idle pooled player (a new one when all are busy).
  AudioSource* PlayAudio(const ClipPtr& clip, bool loop, float pitch, float delay);
  AudioSource* NewSource();
  // Sets the one volume on the music and every pooled player, playing or not.
  void UpdateVolume(float value);
  // Fades only the music: to 0, or back to the current volume, over 0.5 s.
  void SetMusicFadeOut(bool isFadeOut);
  void PlayMusic();
  // Waits for the settings store, applies its volume, starts the music and fades it in.
  Routine StartMusic();
  // Fades the music player's volume to `target` with the default easing.
  void FadeMusicTo(float target, float duration);
};

}  // namespace pr
