/*
 * Checks that the volume setting survives on disk and that a bad file never stops the start.
 * Creating a DataController loads the file or writes defaults; the tests prepare the file
 * beforehand, create the controller, then compare its field, the log and the bytes on disk. The
 * stored value is read back by separate code in the fixture, so a controller that merely remembers
 * a value does not pass.
 */
#include "app/data_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/device/settings_record.h"
#include "platform/device/storage.h"
#include "tests/hostile_files.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

class DataControllerTest : public ::testing::Test {
 protected:
  DataController* Create() { return engine.CreateObject("Data")->AddComponent<DataController>(); }
  // Returns -1 when the file is missing, is no valid record or lacks the field; no test here
  // expects a stored volume of -1, so the failure shows in the comparison.
  float StoredVolume() {
    const auto bytes = ReadFileBytes(DataController::FilePath());
    if (!bytes) return -1;
    const auto r = nrbf::ReadClassRecord(*bytes, DataController::kClassName);
    return r.ok && r.Find("audio_volume") ? static_cast<float>(*r.Find("audio_volume")->Number())
                                          : -1;
  }

  // Declared before the engine, so it is destroyed after it and the folder is still there while
  // the engine shuts down.
  test::TempDataDir dir;
  Engine engine;
};

// A missing file is the normal first start and logs nothing, unlike an unreadable one.
TEST_F(DataControllerTest, FirstStartWritesDefaultsSilently) {
  test::LogCapture log;
  DataController* data = Create();
  EXPECT_FLOAT_EQ(data->audio_volume, 0.5f);
  EXPECT_TRUE(FileExists(dir.File("gameData.dat")));
  EXPECT_FLOAT_EQ(StoredVolume(), 0.5f);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(DataController::Instance(), data);
}

TEST_F(DataControllerTest, SavedVolumeSurvivesAndQuitSaves) {
  DataController* data = Create();
  data->audio_volume = 0.8f;
  {
    test::LogCapture log;
    data->Save();
    data->Save();
    // Saving an unchanged value still logs, so two calls give two lines. The trailing blank is
    // part of the text.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Save!!! ", "Save!!! "}));
  }
  // Spoils the value in memory, so that 0.8 can only come back from the file.
  data->audio_volume = 0;
  data->Load();
  EXPECT_FLOAT_EQ(data->audio_volume, 0.8f);

  data->audio_volume = 0.25f;
  // There is no Save call after the change to 0.25; the quit notice alone must write it.
  engine.NotifyApplicationQuit();
  EXPECT_FLOAT_EQ(StoredVolume(), 0.25f);
}

TEST_F(DataControllerTest, LoadsBeforeRegistering) {
  ASSERT_TRUE(WriteFileAtomic(DataController::FilePath(),
                              nrbf::WriteClassRecord(DataController::kClassName, {{"audio_volume", 0.3f}})));
  struct Probe : Component {
    void Awake() override {
      // seen stays -1 if no instance is registered when the probe awakes, and would be 0.5 if the
      // instance were visible with its default. Only 0.3 shows that the file was loaded by then.
      if (auto* d = DataController::Instance()) seen = d->audio_volume;
    }
    float seen = -1;
  };
  SceneObject* obj = engine.CreateObject("Data");
  Probe* probe;
  {
    Engine::ConstructionScope scope(engine);
    obj->AddComponent<DataController>();
    probe = obj->AddComponent<Probe>();
  }
  EXPECT_FLOAT_EQ(probe->seen, 0.3f);
}

TEST_F(DataControllerTest, UnreadableFilesAreReplacedByDefaultsWithOneLogLine) {
  std::vector<uint8_t> random(300);
  // A fixed pattern rather than real randomness, so a failure repeats. The cast keeps the low
  // byte: i = 1 gives 7932, stored as 252.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>(i * 7919 + 13);
  std::vector<uint8_t> truncated =
      nrbf::WriteClassRecord(DataController::kClassName, {{"audio_volume", 0.9f}});
  // Cuts the end off an otherwise valid record.
  truncated.resize(truncated.size() - 6);
  // In order: empty, noise, cut short, wrong class, wrong field, and a volume that is not a
  // number. The records hold 0.9, so a value taken over by mistake would differ from the default
  // 0.5.
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      random,
      truncated,
      nrbf::WriteClassRecord("SomeOther+Record", {{"audio_volume", 0.9f}}),
      nrbf::WriteClassRecord(DataController::kClassName, {{"music_volume", 0.9f}}),
      nrbf::WriteClassRecord(DataController::kClassName, {{"audio_volume", std::nanf("")}}),
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(WriteFileAtomic(DataController::FilePath(), cases[i]));
    test::LogCapture log;
    // Each case gets its own engine and controller, so each one goes through a fresh load.
    Engine local;
    auto* data = local.CreateObject("Data")->AddComponent<DataController>();
    EXPECT_FLOAT_EQ(data->audio_volume, 0.5f) << i;
    ASSERT_EQ(log.lines.size(), 1u) << i;
    EXPECT_FALSE(log.lines[0].empty()) << i;
    EXPECT_FLOAT_EQ(StoredVolume(), 0.5f) << i;
  }
}

// A huge file (here 64 GB, sparse) was reserved whole and threw before the defaults were
// written, at every launch; now it is one unreadable file like any other.
TEST_F(DataControllerTest, AnOversizedFileIsUnreadableAndReplacedByDefaults) {
  ASSERT_TRUE(test::MakeHostile(test::Hostile::Huge, DataController::FilePath()));
  test::LogCapture log;
  DataController* data = Create();
  EXPECT_FLOAT_EQ(data->audio_volume, 0.5f);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("more than the 4096 bytes"), std::string::npos) << log.lines[0];
  // The file on disk must be replaced too, or the next start would meet the huge one again.
  EXPECT_LT(std::filesystem::file_size(DataController::FilePath()), 4096u);
  EXPECT_FLOAT_EQ(StoredVolume(), 0.5f);
}

// Outside text in the error stays on its one line, escaped, and bytes that are no UTF-8 show
// as U+FFFD.
TEST_F(DataControllerTest, AForeignClassNameIsLoggedOnOneEscapedLine) {
  ASSERT_TRUE(WriteFileAtomic(
      DataController::FilePath(),
      nrbf::WriteClassRecord("Evil\nerror: faked line\xff", {{"audio_volume", 0.9f}})));
  test::LogCapture log;
  Create();
  ASSERT_EQ(log.lines.size(), 1u);
  // The doubled backslash means that the log holds a backslash and an n instead of a line break.
  EXPECT_EQ(log.lines[0],
            "Class name 'Evil\\nerror: faked line\xEF\xBF\xBD' is not the expected "
            "'DataController+DataFile'.");
}

TEST_F(DataControllerTest, OutOfRangeVolumeIsClamped) {
  // A finite value beyond the range goes to the nearest limit, 3.0 to 1.0, while one that is not a
  // number falls back to the default.
  ASSERT_TRUE(WriteFileAtomic(DataController::FilePath(),
                              nrbf::WriteClassRecord(DataController::kClassName, {{"audio_volume", 3.0f}})));
  EXPECT_FLOAT_EQ(Create()->audio_volume, 1.0f);
}

TEST_F(DataControllerTest, UnwritableFolderDoesNotLoopAndKeepsDefaults) {
  // The data path is a regular file, so nothing can be written beneath it.
  ASSERT_TRUE(WriteFileAtomic(dir.File("blocker"), std::string_view("x")));
  SetDataPathOverride(dir.File("blocker"));
  test::LogCapture log;
  DataController* data = Create();
  EXPECT_FLOAT_EQ(data->audio_volume, 0.5f);
  // The count has only a lower bound; an endless retry would show as a test that never ends.
  EXPECT_GE(log.Count("could not write the settings file"), 1);
  // Points the data path back at the real folder before the fixture is torn down.
  SetDataPathOverride(dir.path);
}

TEST_F(DataControllerTest, QuitAppAsksTheEngineToQuit) {
  DataController* data = Create();
  EXPECT_FALSE(engine.quitRequested());
  data->QuitApp();
  EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
}  // namespace pr
