/*
 * Checks that SoundController plays named clips on players it adds as needed and reuses once idle,
 * keeps their volume in step with the stored setting, and fades looping music around that volume.
 * The fixture fills the controller with generated tones of known length, so a test can step the
 * driver past a clip's end and then inspect the sources list. The volume comes from a
 * DataController during the first frames, which is why tests run two frames before checking it.
 */
#include "app/sound_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/data_controller.h"
#include "platform/audio/audio.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/base/random.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

ClipPtr Tone(const char* name, float seconds) {
  return AudioClip::FromSamples(name, std::vector<float>(static_cast<size_t>(seconds * 48000), 0.25f));
}

class SoundControllerTest : public ::testing::Test {
 protected:
  SoundControllerTest() {
    // The mixer is reached through a static call and outlives each fixture, so whatever an earlier
    // test left in it is cleared first.
    Audio::mixer().StopAll();
    Audio::mixer().ClearStarts();
  }
  SoundController* MakeSound(bool enableMusic = true) {
    SceneObject* o = engine.CreateObject("Sound");
    // The scope stays open until the fields below are set, because the controller's set-up needs
    // the music clip: tests expect musicSource to exist as soon as this returns.
    Engine::ConstructionScope scope(engine);
    auto* s = o->AddComponent<SoundController>();
    s->Clips = {{"pop", Tone("pop", 0.1f)}, {"clamps", Tone("clamps", 0.5f)},
                {"pop", Tone("pop2", 0.1f)}};
    s->ClipLists = {{"ouch", {Tone("ouch_1", 0.1f)}}};
    s->wrongSound = Tone("wrong", 0.2f);
    s->music = Tone("music", 2.0f);
    s->enableMusic = enableMusic;
    return s;
  }
  DataController* MakeData(float volume) {
    auto* d = engine.CreateObject("Data")->AddComponent<DataController>();
    d->audio_volume = volume;
    return d;
  }
  int Playing(SoundController* s) {
    int n = 0;
    for (auto& src : s->sources) n += src->isPlaying();
    return n;
  }

  test::TempDataDir dir;
  Engine engine;
  FixedStepDriver run{engine};
};

TEST_F(SoundControllerTest, KeysPlayEveryMatchingClipOnPooledPlayers) {
  SoundController* s = MakeSound();
  s->PlaySound("pop");  // listed twice: two players
  EXPECT_EQ(s->sources.size(), 2u);
  s->PlaySound("missing");  // nothing, silently
  s->PlaySound("clamps", 1.5f);
  EXPECT_EQ(s->sources.size(), 3u);
  EXPECT_FLOAT_EQ(s->sources[2]->pitch(), 1.5f);
  EXPECT_FALSE(s->sources[2]->loop());
  EXPECT_FLOAT_EQ(s->sources[2]->spatialBlend, 0);

  // At 0.2 s the 0.1 s pops are over, while the 0.5 s clamps at pitch 1.5 lasts about 0.33 s.
  run.RunSeconds(0.2);  // the pops end, clamps still plays
  EXPECT_EQ(Playing(s), 1);
  s->PlayWrong();  // reuses the first idle player
  EXPECT_EQ(s->sources.size(), 3u);
  EXPECT_EQ(s->sources[0]->clip()->name(), "wrong");

  // Player 0 is now busy with the wrong sound, so the list clip takes player 1, the next idle one.
  s->PlaySoundFromList("ouch", 1);
  EXPECT_EQ(s->sources[1]->clip()->name(), "ouch_1");
  s->PlaySoundFromList("nope", 1);
  EXPECT_EQ(s->sources.size(), 3u);
}

TEST_F(SoundControllerTest, EffectsBeforeTheSettingsPlayAtZeroThenFollowTheVolume) {
  SoundController* s = MakeSound();
  s->PlaySound("clamps");
  EXPECT_FLOAT_EQ(s->sources[0]->volume(), 0);
  MakeData(0.7f);
  run.RunFrames(2);  // the start-up routine sees the store
  EXPECT_FLOAT_EQ(s->volume, 0.7f);
  EXPECT_FLOAT_EQ(s->sources[0]->volume(), 0.7f);  // reached the playing effect
  s->UpdateVolume(0);
  EXPECT_FLOAT_EQ(s->sources[0]->volume(), 0);
}

TEST_F(SoundControllerTest, MusicFadesInAndOutAroundTheVolume) {
  MakeData(0.6f);
  SoundController* s = MakeSound();
  ASSERT_TRUE(s->musicSource);
  EXPECT_TRUE(s->musicSource->loop());
  run.RunFrames(2);
  EXPECT_TRUE(s->musicSource->isPlaying());
  // After two frames the fade has started but not finished, so the volume is still under its
  // target.
  EXPECT_LT(s->musicSource->volume(), 0.6f);
  run.RunSeconds(1.6);
  EXPECT_NEAR(s->musicSource->volume(), 0.6f, 1e-4f);

  s->SetMusicFadeOut(true);
  run.RunSeconds(0.6);
  EXPECT_NEAR(s->musicSource->volume(), 0, 1e-4f);
  EXPECT_FLOAT_EQ(s->volume, 0.6f);  // fades touch only the music
  // Changed while the music is faded out, so the next fade must rise to the new 0.3 and not to the
  // 0.6 it came from.
  s->UpdateVolume(0.3f);
  s->SetMusicFadeOut(false);
  run.RunSeconds(0.6);
  EXPECT_NEAR(s->musicSource->volume(), 0.3f, 1e-4f);
}

TEST_F(SoundControllerTest, DisabledMusicStillAppliesTheVolumeAndPlayMusicStartsIt) {
  MakeData(0.4f);
  SoundController* s = MakeSound(false);
  run.RunFrames(2);
  EXPECT_FLOAT_EQ(s->volume, 0.4f);
  EXPECT_FALSE(s->musicSource->isPlaying());
  s->PlayMusic();
  run.RunFrames(2);
  EXPECT_TRUE(s->musicSource->isPlaying());
  run.RunSeconds(1.6);
  EXPECT_NEAR(s->musicSource->volume(), 0.4f, 1e-4f);
}

TEST_F(SoundControllerTest, ThreeAtOnceMakeThreePlayersAndAFourthReusesTheFirst) {
  SoundController* s = MakeSound();
  s->Clips = {{"a", Tone("a", 0.1f)}};
  // No frame runs between the calls, so none of the players can become idle and each call needs a
  // new one.
  for (int i = 0; i < 3; ++i) s->PlaySound("a");
  EXPECT_EQ(s->sources.size(), 3u);
  // Longer than the 0.1 s tone, so all three players are idle and the first in the list is chosen.
  run.RunSeconds(0.3);
  AudioSource* first = s->sources[0].get();
  EXPECT_EQ(s->PlayAudio(s->Clips[0].clip, false, 1, 0), first);
}

}  // namespace
}  // namespace pr
