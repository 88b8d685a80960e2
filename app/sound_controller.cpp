/*
 * Plays effects through a growing pool of players and music through a player of its own. The
 * effect methods look up clips by name and end in PlayAudio, which reuses an idle player or adds
 * one. UpdateVolume sets the shared volume, which StartMusic first takes from DataController;
 * until then effects play at volume 0.
 */
#include "app/sound_controller.h"

#include "app/data_controller.h"
#include "platform/base/random.h"
#include "platform/timing/tween.h"

namespace pr {

void SoundController::Awake() {
  // This override hides the base step, so registration has to be called explicitly.
  Singleton<SoundController>::Awake();
  AudioSource* player = gameObject()->AddComponent<AudioSource>();
  player->SetLoop(true);
  // The music player is not put into sources, so PlayAudio cannot take it for an effect.
  musicSource = player;
  StartRoutine(StartMusic());
}

void SoundController::PlaySound(const std::string& clipName, float pitch) {
  for (size_t i = 0; i < Clips.size(); ++i)
    if (Clips[i].name == clipName) PlayAudio(Clips[i].clip, false, pitch, 0);
}

void SoundController::PlaySoundFromList(const std::string& listName, float pitch) {
  for (size_t i = 0; i < ClipLists.size(); ++i) {
    const AudioListData& list = ClipLists[i];
    if (list.name != listName || list.clips.empty()) continue;
    // Relies on Range leaving out its upper bound: three clips give index 0, 1 or 2.
    PlayAudio(list.clips[static_cast<size_t>(Random::Range(0, static_cast<int>(list.clips.size())))],
              false, pitch, 0);
  }
}

void SoundController::PlayWrong() { PlayAudio(wrongSound, false, 1, 0); }

AudioSource* SoundController::PlayAudio(const ClipPtr& clip, bool loop, float pitch, float delay) {
  AudioSource* player = nullptr;
  for (const Ref<AudioSource>& s : sources)
    if (s && !s->isPlaying()) {
      player = s.get();
      break;
    }
  if (!player) player = NewSource();
  // A reused player still has the settings of its last sound, so each one is set again before
  // playing.
  player->SetVolume(volume);
  player->SetLoop(loop);
  player->SetClip(clip);
  player->SetPitch(pitch);
  player->spatialBlend = 0;
  player->PlayDelayed(delay);
  return player;
}

AudioSource* SoundController::NewSource() {
  AudioSource* s = gameObject()->AddComponent<AudioSource>();
  sources.emplace_back(s);
  return s;
}

void SoundController::UpdateVolume(float value) {
  volume = value;
  if (musicSource) musicSource->SetVolume(value);
  for (const Ref<AudioSource>& s : sources)
    if (s) s->SetVolume(value);
}

void SoundController::FadeMusicTo(float target, float duration) {
  AudioSource* player = musicSource.get();
  if (!player) return;
  // The tween may outlive the player, so both callbacks hold a Ref and test it on each call.
  Ref<AudioSource> ref(player);
  Tweens::To<float>([ref] { return ref ? ref->volume() : 0.0f; },
                    [ref](float v) {
                      if (ref) ref->SetVolume(v);
                    },
                    target, duration)
      .SetTarget(player);
}

void SoundController::SetMusicFadeOut(bool isFadeOut) { FadeMusicTo(isFadeOut ? 0 : volume, 0.5f); }

void SoundController::PlayMusic() {
  enableMusic = true;
  StartRoutine(StartMusic());
}

Routine SoundController::StartMusic() {
  // The stored volume lives in DataController, which may not exist yet when this service wakes.
  co_await WaitUntil([] { return DataController::Exists(); });
  UpdateVolume(DataController::Instance()->audio_volume);
  if (!musicSource) co_return;
  musicSource->SetClip(music);
  if (enableMusic) musicSource->Play();
  // UpdateVolume has just set the player to full volume; resetting it to 0 makes the fade rise
  // from silence.
  musicSource->SetVolume(0);
  FadeMusicTo(volume, 1.5f);
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/asset_fields.h"

namespace pr {

PR_REGISTER_RECORD(SoundController::AudioData) {
  t.Field("name", &SoundController::AudioData::name);
  t.Field("clip", &SoundController::AudioData::clip);
}
PR_REGISTER_RECORD(SoundController::AudioListData) {
  t.Field("name", &SoundController::AudioListData::name);
  t.Field("clips", &SoundController::AudioListData::clips);
}
PR_REGISTER_COMPONENT(SoundController) {
  t.Field("enableMusic", &SoundController::enableMusic);
  t.Field("music", &SoundController::music);
  t.Field("wrongSound", &SoundController::wrongSound);
  t.Field("Clips", &SoundController::Clips);
  t.Field("ClipLists", &SoundController::ClipLists);
  // PlaySound is overloaded, so the cast selects the version with one argument.
  t.Op("PlaySound", static_cast<void (SoundController::*)(const std::string&)>(
                        &SoundController::PlaySound));
  t.Op("PlayWrong", &SoundController::PlayWrong);
  t.Op("UpdateVolume", &SoundController::UpdateVolume);
  t.Op("SetMusicFadeOut", &SoundController::SetMusicFadeOut);
  t.Op("PlayMusic", &SoundController::PlayMusic);
}

}  // namespace pr
