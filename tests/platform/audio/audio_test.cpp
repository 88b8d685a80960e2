/*
 * Checks sound from single mixed samples up to the component that plays them. The mixer tests pull
 * frames by hand and compare them with clips of known content, so a voice advances only as far as
 * the test mixes. The device tests choose an SDL driver by hint, and the clip tests build WAV
 * bytes in memory and load them from a temporary folder or decode them directly. The source tests
 * play through the one mixer that Audio shares, which is why its voices and start log are cleared
 * before each of them.
 */
#include "platform/audio/audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/timing/tween.h"
#include "platform/audio/wav_check.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

// 0.01, 0.02, ... : every frame is distinct, so misplaced or resampled samples show.
std::vector<float> Ramp(int frames) {
  // The divisor makes the last sample 0.5 whatever the length: 50 frames rise by 0.01 each, 100
  // frames by 0.005. At that level a single voice is not touched by the limiter.
  std::vector<float> s(frames);
  for (int i = 0; i < frames; ++i) s[i] = 0.01f * static_cast<float>(i + 1) / (frames / 50.0f);
  return s;
}

// Works on a mixer with no device open, so nothing is mixed behind the test's back and each call
// to Left continues exactly where the last one stopped.
class MixerTest : public ::testing::Test {
 protected:
  // Mixes `frames` and returns the left channel (a mono clip plays the same on both).
  std::vector<float> Left(int frames) {
    // The mix is interleaved stereo: frame i sits at 2i (left) and 2i + 1 (right).
    std::vector<float> out(2 * static_cast<size_t>(frames));
    mixer.Mix(out.data(), frames);
    std::vector<float> left(frames);
    for (int i = 0; i < frames; ++i) {
      left[i] = out[2 * i];
      EXPECT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
    }
    return left;
  }

  // GoogleTest builds a new fixture for each test, so voices, master volume and the start log do
  // not carry over.
  Mixer mixer;
};

TEST_F(MixerTest, VolumeAndMasterScaleExactSamplesAtPitchOne) {
  const ClipPtr clip = AudioClip::FromSamples("ramp", Ramp(100));
  // The gains multiply: 0.6 with a master of 0.5 plays at 0.3. The master is set before Play, and
  // the very first sample is already expected at the full product, so a new voice must not fade
  // in.
  for (auto [volume, master] : {std::pair{1.0f, 1.0f}, {0.5f, 1.0f}, {0.6f, 0.5f}}) {
    mixer.SetMasterVolume(master);
    const VoiceId v = mixer.Play(clip, {.volume = volume});
    const std::vector<float> out = Left(150);
    for (int i = 0; i < 100; ++i)
      ASSERT_FLOAT_EQ(out[i], clip->samples()[i] * volume * master) << volume << " " << i;
    // The 50 frames past the end of the clip must be exact silence, and the voice must have ended
    // by itself.
    for (int i = 100; i < 150; ++i) ASSERT_EQ(out[i], 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(v));
  }
}

// Expected lengths for 480 clip frames: 240 at pitch 2, 960 at pitch 0.5, and 60 at pitch 100,
// which is played as 8.
TEST_F(MixerTest, PitchResamplesAndChangesLength) {
  constexpr int kFrames = 480;
  const ClipPtr clip = AudioClip::FromSamples("ramp", Ramp(kFrames));
  const auto& s = clip->samples();
  struct Case {
    float pitch;
    int length;  // output frames until the voice ends
  };
  // Pitch is clamped to 8 at the top.
  for (Case c : {Case{2, kFrames / 2}, Case{0.5f, 2 * kFrames}, Case{100, kFrames / 8}}) {
    const VoiceId v = mixer.Play(clip, {.pitch = c.pitch});
    // Stopping one frame short pins the end exactly: the voice still plays after length - 1 frames
    // and is over after one more.
    const std::vector<float> head = Left(c.length - 1);
    EXPECT_TRUE(mixer.IsPlaying(v)) << c.pitch;
    Left(1);
    EXPECT_FALSE(mixer.IsPlaying(v)) << c.pitch;
    const float step = std::min(c.pitch, Mixer::kMaxPitch);
    // Steps of 7 alternate between even and odd frames, so pitch 0.5 is checked both on whole clip
    // positions and halfway between two samples.
    for (int n = 0; n + 1 < c.length; n += 7) {
      // At pitch 0.5, output frame 7 reads position 3.5, the mean of samples 3 and 4. At pitches 2
      // and 8 the positions are whole and the samples come through unchanged.
      const double pos = n * step;
      const size_t i = static_cast<size_t>(pos);
      const float next = i + 1 < s.size() ? s[i + 1] : 0.0f;  // the end fades into silence
      const float expected = s[i] + (next - s[i]) * static_cast<float>(pos - i);
      ASSERT_NEAR(head[n], expected, 1e-6) << c.pitch << " frame " << n;
    }
  }
}

TEST_F(MixerTest, ZeroNegativeOrNanPitchIsSilentWithoutCrashing) {
  const ClipPtr clip = AudioClip::FromSamples("ramp", Ramp(100));
  for (float pitch : {0.0f, -1.0f, std::nanf("")}) {
    const VoiceId v = mixer.Play(clip, {.pitch = pitch});
    for (float x : Left(300)) ASSERT_EQ(x, 0.0f) << pitch;
    // Whether such a voice ends by itself is left open here, so it is stopped before the next
    // pitch is tried.
    mixer.Stop(v);
  }
  // Empty and null clips end at once.
  for (const ClipPtr& c : {AudioClip::FromSamples("empty", {}), ClipPtr()}) {
    // Looping is the hard case: with no frames to return to, the voice has to end instead of
    // wrapping forever.
    const VoiceId v = mixer.Play(c, {.loop = true});
    for (float x : Left(100)) ASSERT_EQ(x, 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(v));
  }
}

TEST_F(MixerTest, LoopRepeatsUntilLoopIsTurnedOff) {
  const ClipPtr clip = AudioClip::FromSamples("ramp", Ramp(100));
  const VoiceId v = mixer.Play(clip, {.loop = true});
  // Ten full passes and half of the eleventh, so that the loop is turned off in the middle of a
  // pass.
  const std::vector<float> out = Left(1050);
  for (int i = 0; i < 1050; ++i) ASSERT_FLOAT_EQ(out[i], clip->samples()[i % 100]) << i;
  EXPECT_TRUE(mixer.IsPlaying(v));
  // Clearing the flag does not cut the sound; the voice plays frames 50 to 99 and then ends.
  mixer.SetLoop(v, false);
  Left(50);  // the rest of the current pass
  EXPECT_FALSE(mixer.IsPlaying(v));
}

TEST_F(MixerTest, DelayedStartIsSilentForTheDelay) {
  const ClipPtr clip = AudioClip::FromSamples("ramp", Ramp(100));
  const VoiceId v = mixer.Play(clip, {.delay = 0.01f});  // 480 frames
  std::vector<float> out;
  // The first sample is due at frame 480, which is 80 frames into block 4. A start rounded to a
  // block edge would shift the ramp and fail the comparison below.
  for (int block = 0; block < 7; ++block) {  // the start falls inside a block
    const std::vector<float> part = Left(100);
    out.insert(out.end(), part.begin(), part.end());
    // The clip covers frames 480 to 579 and so ends within block 5; only blocks 0 to 4 must leave
    // the voice playing.
    if (block < 5) {
      EXPECT_TRUE(mixer.IsPlaying(v)) << "delayed counts as playing";
    }
  }
  for (int i = 0; i < 480; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(out[480 + i], clip->samples()[i]) << i;
  EXPECT_FALSE(mixer.IsPlaying(v));
}

// A level change on a sounding voice is spread over some frames, since a sudden step would be
// heard as a click. The constant tone makes that slope visible in the output.
TEST_F(MixerTest, VolumeChangeReachesPlayingVoiceWithinAShortRamp) {
  const ClipPtr clip = AudioClip::FromSamples("tone", std::vector<float>(1000, 0.5f));
  const VoiceId v = mixer.Play(clip, {.loop = true});
  EXPECT_FLOAT_EQ(Left(800).back(), 0.5f);
  mixer.SetVolume(v, 0);
  std::vector<float> out = Left(800);
  for (size_t i = 1; i < out.size(); ++i) ASSERT_LE(out[i], out[i - 1]) << "no jumps back up";
  // The slope may take at most 400 frames, about 8 ms at 48 kHz, and must then reach exactly zero
  // rather than creep towards it.
  for (size_t i = 400; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  mixer.SetVolume(v, 0.5f);
  // 800 frames outlast the slope, so the last sample shows the settled level: 0.5 x 0.5 = 0.25,
  // then half of that once the master is 0.5.
  EXPECT_FLOAT_EQ(Left(800).back(), 0.25f);
  mixer.SetMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(Left(800).back(), 0.125f);
  EXPECT_TRUE(mixer.IsPlaying(v));
  // Pausing holds the voice; it goes on where it was.
  mixer.SetPaused(v, true);
  // A paused voice is not playing but still alive: its id stays valid and can resume it. A stopped
  // voice is neither.
  EXPECT_FALSE(mixer.IsPlaying(v));
  EXPECT_TRUE(mixer.IsAlive(v));
  EXPECT_EQ(Left(10).back(), 0.0f);
  mixer.SetPaused(v, false);
  EXPECT_FLOAT_EQ(Left(10).back(), 0.125f);
}

// An id names one start of a voice, not the slot it used, so a caller may keep an id after its
// sound is over.
TEST_F(MixerTest, StaleIdsAreNoOps) {
  const ClipPtr clip = AudioClip::FromSamples("tone", std::vector<float>(100, 0.25f));
  const VoiceId stopped = mixer.Play(clip, {.loop = true});
  mixer.Stop(stopped);
  const VoiceId ended = mixer.Play(clip);
  Left(200);
  // New voices take the freed slots; the old ids must not reach them.
  const VoiceId a = mixer.Play(clip, {.loop = true});
  const VoiceId b = mixer.Play(clip, {.loop = true});
  // One id was stopped, one ran out, one is default-made and one is invented. Each of the calls
  // below must leave the two new voices alone.
  for (VoiceId old : {stopped, ended, VoiceId{}, VoiceId{999, 1}}) {
    EXPECT_FALSE(mixer.IsPlaying(old));
    mixer.SetVolume(old, 0);
    mixer.SetPitch(old, 0);
    mixer.SetPaused(old, true);
    mixer.SetLoop(old, false);
    mixer.Stop(old);
  }
  EXPECT_TRUE(mixer.IsPlaying(a));
  EXPECT_TRUE(mixer.IsPlaying(b));
  // Two tones of 0.25 add up to 0.5. If a stale SetVolume(old, 0) had reached one of them, only
  // 0.25 would be left.
  EXPECT_FLOAT_EQ(Left(300).back(), 0.5f) << "both voices at full volume";
}

// The number of voices is fixed. One Play too many succeeds by ending the earliest voice, even a
// looping one, and the count stays at the limit.
TEST_F(MixerTest, FullMixerGivesTheOldestSlotToANewVoice) {
  const ClipPtr clip = AudioClip::FromSamples("tone", std::vector<float>(100, 0.001f));
  std::vector<VoiceId> ids;
  for (size_t i = 0; i < Mixer::kMaxVoices + 1; ++i)
    ids.push_back(mixer.Play(clip, {.loop = true}));
  EXPECT_FALSE(mixer.IsPlaying(ids.front()));
  EXPECT_TRUE(mixer.IsPlaying(ids[1]));
  EXPECT_TRUE(mixer.IsPlaying(ids.back()));
  EXPECT_EQ(mixer.playingCount(), Mixer::kMaxVoices);
}

TEST_F(MixerTest, LoudSumIsSoftLimitedAndPeakIsReportedOnce) {
  const ClipPtr clip = AudioClip::FromSamples("tone", std::vector<float>(100, 0.7f));
  mixer.Play(clip, {.loop = true});
  EXPECT_FLOAT_EQ(Left(10).back(), 0.7f);  // below the knee: untouched
  EXPECT_FLOAT_EQ(mixer.TakePeak(), 0.7f);
  // Reading the peak also resets it, so a second read with no mixing in between gives zero.
  EXPECT_EQ(mixer.TakePeak(), 0.0f);
  mixer.Play(clip, {.loop = true});
  mixer.Play(clip, {.loop = true});
  // Three voices of 0.7 must be squeezed below 1 instead of being clipped flat at it.
  const float loud = Left(10).back();  // 2.1 before limiting
  EXPECT_GT(loud, 0.95f);
  EXPECT_LT(loud, 1.0f);
  // The peak is measured after the limiter, so it reports the level that goes out and not the raw
  // 2.1.
  EXPECT_FLOAT_EQ(mixer.TakePeak(), loud);
}

// The log is filled by Play itself, so requests can be checked without mixing a single frame.
TEST_F(MixerTest, StartLogRecordsWhatWasAskedFor) {
  const ClipPtr clip = AudioClip::FromSamples("pop", {0.1f});
  mixer.Play(clip, {.volume = 0.3f, .pitch = 1.5f, .loop = true, .delay = 0.25f});
  // A null clip makes no sound but is still logged, with an empty name.
  mixer.Play(nullptr);
  ASSERT_EQ(mixer.starts().size(), 2u);
  const VoiceStart& s = mixer.starts()[0];
  EXPECT_EQ(s.clip, "pop");
  EXPECT_FLOAT_EQ(s.volume, 0.3f);
  EXPECT_FLOAT_EQ(s.pitch, 1.5f);
  EXPECT_TRUE(s.loop);
  EXPECT_FLOAT_EQ(s.delay, 0.25f);
  EXPECT_EQ(mixer.starts()[1].clip, "");
  mixer.ClearStarts();
  EXPECT_TRUE(mixer.starts().empty());
}

TEST_F(MixerTest, EngineFramesPumpTheNullDeviceInRealTime) {
  Engine engine;
  engine.AddSystem(&mixer);
  // At a quarter of the speed, scaled time would mix 200 frames per engine frame; real time mixes
  // 800.
  engine.time().timeScale = 0.25f;  // audio follows real time
  const ClipPtr clip = AudioClip::FromSamples("second", std::vector<float>(kAudioSampleRate, 0.5f));
  const VoiceId v = mixer.Play(clip);
  size_t mixed = 0;
  for (int frame = 0; frame < 59; ++frame) {
    engine.Frame(kFixedStep);
    mixed += mixer.lastBuffer().size() / 2;
  }
  // 59 frames of 800 make 47200, which leaves the one-second clip 800 frames to play. The sixtieth
  // engine frame finishes it.
  EXPECT_EQ(mixed, 59u * 800);
  EXPECT_FLOAT_EQ(mixer.lastBuffer().back(), 0.5f);
  EXPECT_TRUE(mixer.IsPlaying(v));
  engine.Frame(kFixedStep);
  EXPECT_FALSE(mixer.IsPlaying(v));
  engine.RemoveSystem(&mixer);
}

// ---- the device ----

// Opening a device picks its driver through the hint; a subsystem that something else
// already started would ignore it.
class MixerDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "audio already started elsewhere";
  }
  // SDL hints hold for the whole process, so a driver chosen here would otherwise carry over to
  // later tests.
  void TearDown() override { SDL_ResetHint(SDL_HINT_AUDIODRIVER); }
};

TEST_F(MixerDeviceTest, NoDeviceLogsOneLineAndKeepsTheNullDevice) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
  test::LogCapture log;
  Mixer mixer;
  EXPECT_FALSE(mixer.OpenDevice());
  EXPECT_FALSE(mixer.deviceOpen());
  EXPECT_EQ(log.lines.size(), 1u);
  mixer.Play(AudioClip::FromSamples("tone", std::vector<float>(1000, 0.5f)));
  // With no device open, MixFrame mixes for the elapsed time itself: 0.01 s is 480 frames, or 960
  // interleaved values.
  mixer.MixFrame(0.01);
  ASSERT_EQ(mixer.lastBuffer().size(), 2u * 480);
  EXPECT_FLOAT_EQ(mixer.lastBuffer().back(), 0.5f);
}

// SDL's dummy driver runs the callback on its own thread while this thread changes voices.
TEST_F(MixerDeviceTest, DeviceThreadMixesWhileVoicesChange) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  Mixer mixer;
  if (!mixer.OpenDevice()) GTEST_SKIP() << "no dummy audio driver";
  const ClipPtr clip = AudioClip::FromSamples("tone", std::vector<float>(64, 0.5f));
  // This loop must outlive all the starts and stops around it.
  VoiceId held = mixer.Play(clip, {.loop = true});
  float peak = 0;
  // The callback runs at times the test does not control, so rounds repeat until it has mixed
  // something audible. 500 rounds of at least 2 ms give it about a second.
  for (int i = 0; i < 500 && peak == 0; ++i) {
    std::vector<VoiceId> started;
    for (int j = 0; j < 20; ++j) {
      // Pitches run from 0.5 to 2.4, every second voice loops and every third is stopped at once,
      // so the mixing thread meets voices in many states.
      started.push_back(mixer.Play(clip, {.pitch = 0.5f + 0.1f * j, .loop = j % 2 == 0}));
      mixer.SetVolume(started.back(), 0.1f);
      if (j % 3 == 0) mixer.Stop(started.back());
    }
    SDL_Delay(2);
    // Some of these have already been stopped or have run out, which is harmless for stale ids.
    // Without this the loops would pile up round after round until the oldest voice, the held one,
    // lost its slot.
    for (VoiceId v : started) mixer.Stop(v);
    peak = mixer.TakePeak();
  }
  EXPECT_GT(peak, 0.0f);
  EXPECT_TRUE(mixer.IsPlaying(held));
  mixer.MixFrame(0.1);
  EXPECT_TRUE(mixer.lastBuffer().empty()) << "the device mixes, not the frame loop";
  // Once the device is closed, MixFrame has to take over again, as the full buffer below shows.
  mixer.CloseDevice();
  mixer.StopAll();
  held = mixer.Play(clip, {.loop = true});
  mixer.MixFrame(0.01);
  EXPECT_EQ(mixer.lastBuffer().size(), 2u * 480);
}

// ---- clips ----

// A RIFF WAVE file: 16-bit integer or 32-bit float samples, interleaved.
std::vector<uint8_t> MakeWav(int rate, int channels, bool floatSamples,
                             const std::vector<float>& interleaved) {
  const int bytesPerSample = floatSamples ? 4 : 2;
  std::vector<uint8_t> data;
  for (float x : interleaved) {
    if (floatSamples) {
      uint8_t b[4];
      std::memcpy(b, &x, 4);
      data.insert(data.end(), b, b + 4);
    } else {
      // Little-endian, low byte first: 0.5 becomes 16384, or 0x4000, stored as 00 40.
      const int16_t v = static_cast<int16_t>(std::lround(x * 32767));
      data.push_back(static_cast<uint8_t>(v & 0xff));
      data.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    }
  }
  std::vector<uint8_t> out;
  // Copies exactly four characters without the terminator, which is why "fmt " needs its trailing
  // space.
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  tag("RIFF");
  // The RIFF size leaves out its own first 8 bytes. It counts "WAVE" (4), the format chunk (8 +
  // 16), the data header (8) and the samples: 64 floats are 256 bytes, so the field holds 292 and
  // the file has 300.
  u32(static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  // Format code 3 means IEEE float samples, 1 means integer PCM.
  u16(floatSamples ? 3 : 1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * bytesPerSample));
  u16(static_cast<uint16_t>(channels * bytesPerSample));
  u16(static_cast<uint16_t>(8 * bytesPerSample));
  tag("data");
  u32(static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary mode keeps sample bytes that look like line ends unchanged. The stream closes on
  // return, so the file is complete before it is loaded.
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The clip cache belongs to Audio and not to a test, and it goes by path. Clearing it on both
// sides keeps one test from getting a clip another one loaded.
class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override { Audio::ClearClipCache(); }
  void TearDown() override { Audio::ClearClipCache(); }
  test::TempDataDir dir;
};

TEST_F(ClipTest, WavFilesConvertToMono48k) {
  struct Case {
    const char* name;
    int rate;
    int channels;
    bool floatSamples;
  };
  for (Case c : {Case{"plain", 48000, 1, false}, Case{"wide", 24000, 2, false},
                 Case{"fine", 44100, 1, true}}) {
    SCOPED_TRACE(c.name);
    // A tenth of a second of a constant level (left 0.5, right 0.25 for stereo).
    const int frames = c.rate / 10;
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) {
      samples.push_back(0.5f);
      if (c.channels == 2) samples.push_back(0.25f);
    }
    const std::string path = dir.File(std::string(c.name) + ".wav");
    WriteFile(path, MakeWav(c.rate, c.channels, c.floatSamples, samples));
    test::LogCapture log;
    const ClipPtr clip = Audio::LoadClip(path);
    EXPECT_TRUE(log.lines.empty());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), c.name);
    EXPECT_NEAR(clip->duration(), 0.1, 0.002);
    // Stereo is mixed down to the mean of both channels: (0.5 + 0.25) / 2 = 0.375.
    const float level = c.channels == 2 ? 0.375f : 0.5f;
    const size_t mid = clip->frames() / 2;
    // Only 200 frames around the middle are compared, because resampling may bend a constant level
    // near the clip's ends.
    for (size_t i = mid - 100; i < mid + 100; ++i) ASSERT_NEAR(clip->samples()[i], level, 2e-3);
    // The second load must return the very same clip object, not an equal copy.
    EXPECT_EQ(Audio::LoadClip(path), clip) << "cached by path";
  }
}

TEST_F(ClipTest, BrokenFilesLogOnceAndPlaySilence) {
  const std::string garbage = dir.File("garbage.wav");
  WriteFile(garbage, {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', ' ', 'f', 'i', 'l', 'e'});
  std::vector<uint8_t> cut = MakeWav(48000, 1, false, std::vector<float>(100, 0.5f));
  // 30 bytes hold the 12-byte RIFF header, the 8-byte chunk header and 10 of the 16 format bytes.
  cut.resize(30);  // the header ends in the middle of the format chunk
  const std::string truncated = dir.File("truncated.wav");
  WriteFile(truncated, cut);
  for (const std::string& path : {dir.File("missing.wav"), garbage, truncated}) {
    test::LogCapture log;
    const ClipPtr clip = Audio::LoadClip(path);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->empty());
    // A failed load is cached too, so asking again gives the same empty clip and adds no second
    // log line.
    EXPECT_EQ(Audio::LoadClip(path), clip);
    ASSERT_EQ(log.lines.size(), 1u) << path;
    EXPECT_TRUE(log.Contains(path));
    Mixer mixer;
    const VoiceId v = mixer.Play(clip, {.loop = true});
    std::vector<float> out(200);
    mixer.Mix(out.data(), 100);
    for (float x : out) ASSERT_EQ(x, 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(v));
  }
}

// SDL took these without a word: a clip with NaN samples (which would poison the whole mix)
// and a file whose header or data chunk claims more bytes than there are.
TEST_F(ClipTest, NotANumberSamplesOrOverlongChunksAreOneLineAndSilence) {
  const std::vector<uint8_t> good = MakeWav(48000, 1, true, std::vector<float>(64, 0.25f));
  std::vector<uint8_t> nan = MakeWav(48000, 1, true, {0.1f, std::nanf(""), 0.2f});
  std::vector<uint8_t> inf = MakeWav(48000, 1, true, {0.1f, INFINITY});
  std::vector<uint8_t> longData = good;
  // 200 of the 300 bytes remain, so the data chunk declares 256 bytes where 156 are left.
  longData.resize(longData.size() - 100);  // the data chunk now runs past the end
  // The RIFF size is rewritten to 192, low byte first, so that only the data chunk is wrong. The
  // two upper bytes are already zero.
  longData[4] = static_cast<uint8_t>(longData.size() - 8);  // the RIFF size fits
  longData[5] = static_cast<uint8_t>((longData.size() - 8) >> 8);
  std::vector<uint8_t> longRiff = good;
  // Here the RIFF size stays at 292 while only 288 bytes follow it. The data chunk is too long as
  // well, but the message expected is the one about the whole file.
  longRiff.resize(longRiff.size() - 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;
  };
  for (const Case& c : {Case{"nan", nan, "not numbers"}, Case{"inf", inf, "not numbers"},
                        Case{"long_data", longData, "\"data\" chunk declares 256 bytes"},
                        Case{"long_riff", longRiff, "cut short"}}) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".wav");
    WriteFile(path, c.bytes);
    test::LogCapture log;
    const ClipPtr clip = Audio::LoadClip(path);
    EXPECT_TRUE(clip->empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.Contains(path));
    EXPECT_TRUE(log.Contains(c.why)) << log.lines[0];
  }
  std::string why;
  EXPECT_TRUE(CheckWavBytes(good, why)) << why;
  // Chunks before the samples are walked, padded to even lengths.
  std::vector<uint8_t> listed(good.begin(), good.begin() + 12);
  // The size field says 3 but the chunk takes 4 bytes. A reader that ignored the pad would look
  // for the next chunk one byte too early.
  const uint8_t odd[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // 3 bytes + pad
  listed.insert(listed.end(), std::begin(odd), std::end(odd));
  listed.insert(listed.end(), good.begin() + 12, good.end());
  const uint32_t riff = static_cast<uint32_t>(listed.size() - 8);
  // The RIFF size has to grow with the 12 inserted bytes, from 292 to 304, or the file would not
  // match its own header.
  for (int i = 0; i < 4; ++i) listed[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  EXPECT_TRUE(CheckWavBytes(listed, why)) << why;
  EXPECT_FALSE(Audio::DecodeWav("listed", listed.data(), listed.size())->empty());
}

TEST_F(ClipTest, DecodeWavFromMemoryNamesTheClip) {
  const std::vector<uint8_t> wav = MakeWav(48000, 1, false, {0.25f, -0.5f});
  const ClipPtr clip = Audio::DecodeWav("blip", wav.data(), wav.size());
  ASSERT_EQ(clip->frames(), 2u);
  EXPECT_EQ(clip->name(), "blip");
  EXPECT_NEAR(clip->samples()[0], 0.25f, 1e-4);
  EXPECT_NEAR(clip->samples()[1], -0.5f, 1e-4);
  test::LogCapture log;
  // Ten bytes do not even complete the 12-byte RIFF header.
  EXPECT_TRUE(Audio::DecodeWav("junk", wav.data(), 10)->empty());
  EXPECT_EQ(log.Count("'junk'"), 1);
}

// ---- the audio source ----

class AudioSourceTest : public ::testing::Test {
 protected:
  // Sources play through the shared mixer, so voices and log entries of earlier tests have to go
  // first or the counts below would include them.
  AudioSourceTest() {
    Audio::mixer().StopAll();
    Audio::mixer().ClearStarts();
  }
  // The destructor body runs before the members are destroyed, so the voices end while the engine
  // and its sources still exist.
  ~AudioSourceTest() override { Audio::mixer().StopAll(); }

  AudioSource* MakeSource(const char* name = "speaker") {
    SceneObject* o = engine.CreateObject(name);
    auto* s = o->AddComponent<AudioSource>();
    s->SetClip(tone);
    s->SetLoop(true);
    return s;
  }

  Mixer& mixer = Audio::mixer();
  // At 480 frames the tone is shorter than one engine frame of 800, so MakeSource loops it to keep
  // it sounding from frame to frame.
  ClipPtr tone = AudioClip::FromSamples("tone", std::vector<float>(480, 0.5f));
  Engine engine;
};

TEST_F(AudioSourceTest, DisableDeactivateOrDestroyStopsTheVoice) {
  enum class Way { DisableComponent, DeactivateObject, DestroyComponent, DestroyObject };
  for (Way way :
       {Way::DisableComponent, Way::DeactivateObject, Way::DestroyComponent, Way::DestroyObject}) {
    AudioSource* s = MakeSource();
    s->Play();
    engine.Frame(kFixedStep);
    ASSERT_TRUE(s->isPlaying());
    // Drops the peak of the frame just played, so the zero expected later speaks only for the
    // frame after the source was turned off.
    mixer.TakePeak();
    // The id is taken now because two of the cases destroy the source, after which it cannot be
    // asked.
    const VoiceId v = s->voice();
    switch (way) {
      case Way::DisableComponent:
        s->SetEnabled(false);
        break;
      case Way::DeactivateObject:
        s->gameObject()->SetActive(false);
        break;
      case Way::DestroyComponent:
        engine.Destroy(s);
        break;
      case Way::DestroyObject:
        engine.Destroy(s->gameObject());
        break;
    }
    engine.Frame(kFixedStep);  // a destroyed component goes at the frame's flush
    EXPECT_FALSE(mixer.IsAlive(v)) << static_cast<int>(way);
    EXPECT_EQ(mixer.TakePeak(), 0.0f) << static_cast<int>(way);
    EXPECT_EQ(mixer.playingCount(), 0u);
  }
}

// A source holds one voice at a time: starting it again ends the old voice, even when the new one
// is still waiting out its delay.
TEST_F(AudioSourceTest, PlayRestartsOneVoiceAndPlayDelayedWaits) {
  AudioSource* s = MakeSource();
  s->Play();
  const VoiceId first = s->voice();
  s->PlayDelayed(0.5f);
  EXPECT_FALSE(mixer.IsAlive(first));
  EXPECT_EQ(mixer.playingCount(), 1u);
  ASSERT_EQ(mixer.starts().size(), 2u);
  EXPECT_FLOAT_EQ(mixer.starts()[1].delay, 0.5f);
  EXPECT_TRUE(mixer.starts()[1].loop);
  // 25 frames are about 0.42 s, short of the 0.5 s delay; ten more reach about 0.58 s, when the
  // tone must be heard.
  for (int i = 0; i < 25; ++i) engine.Frame(kFixedStep);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(mixer.TakePeak(), 0.0f) << "still in the delay";
  for (int i = 0; i < 10; ++i) engine.Frame(kFixedStep);
  EXPECT_FLOAT_EQ(mixer.TakePeak(), 0.5f);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  // A disabled source does not start.
  s->SetEnabled(false);
  s->Play();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsOnEachEnable) {
  SceneObject* o = engine.CreateObject("speaker");
  // Kept inactive while the clip and the flag are set, so that the first activation is the one
  // that starts the sound.
  o->SetActive(false);
  auto* s = o->AddComponent<AudioSource>();
  s->SetClip(tone);
  s->playOnAwake = true;
  EXPECT_FALSE(s->isPlaying());
  o->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(mixer.starts().size(), 2u);
}

TEST_F(AudioSourceTest, SettingsReachThePlayingVoice) {
  AudioSource* s = MakeSource();
  s->Play();
  engine.Frame(kFixedStep);
  EXPECT_FLOAT_EQ(mixer.lastBuffer().back(), 0.5f);
  s->SetVolume(0.5f);
  engine.Frame(kFixedStep);
  EXPECT_FLOAT_EQ(mixer.lastBuffer().back(), 0.25f);
  // Volume is limited to 1 when it is set, so the getter returns 1 and not 7.
  s->SetVolume(7);
  EXPECT_EQ(s->volume(), 1.0f);
  s->SetVolume(0);
  engine.Frame(kFixedStep);
  EXPECT_EQ(mixer.lastBuffer().back(), 0.0f);
  EXPECT_TRUE(s->isPlaying()) << "silent, not stopped";
  s->SetVolume(1);
  s->SetLoop(false);
  // With the loop off at most 480 samples are left, well within these two frames.
  for (int i = 0; i < 2; ++i) engine.Frame(kFixedStep);
  EXPECT_FALSE(s->isPlaying());
  s->Pause();  // on a finished voice: nothing to do
  s->UnPause();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, VolumeCanBeTweened) {
  AudioSource* s = MakeSource();
  s->Play();
  // The tween's callbacks may run after the source is gone; the Ref then tests false and they do
  // nothing.
  Ref<AudioSource> ref(s);
  Tweens::To([ref] { return ref ? ref->volume() : 0.0f; },
             [ref](float v) {
               if (ref) ref->SetVolume(v);
             },
             0.0f, 0.5f)
      .SetTarget(s);
  float previous = 1;
  for (int i = 0; i < 30; ++i) {
    engine.Frame(kFixedStep);
    // A frame slides from the previous volume down to the new one, so its loudest sample is at
    // most the previous volume times the tone's 0.5.
    EXPECT_LE(mixer.TakePeak(), previous * 0.5f + 1e-6f);
    previous = s->volume();
  }
  // 30 frames match the tween's 0.5 s only up to rounding; one more makes sure that its end value
  // is set and mixed.
  engine.Frame(kFixedStep);
  EXPECT_EQ(s->volume(), 0.0f);
  EXPECT_EQ(mixer.lastBuffer().back(), 0.0f);
}

}  // namespace
}  // namespace pr
