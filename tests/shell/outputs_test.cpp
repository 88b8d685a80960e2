// The run as the binary makes it: an unusable replay stops it at once with a clear message,
// and an output that could not be written (a full disk) fails the run instead of passing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/app.h"
#include "shell/options.h"
#include "tests/hostile_files.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

Options Headless(const std::string& scene = "splash") {
  Options o;
  o.headless = true;
  o.width = 160;
  o.height = 90;
  o.scene = scene;
  o.seconds = 0.2;
  return o;
}

TEST(ShellOutputsTest, AnUnusableReplayStopsTheStartWithTheReason) {
  test::TempDataDir dir;
  for (test::Hostile kind : {test::Hostile::Folder, test::Hostile::Fifo}) {
    SCOPED_TRACE(test::Name(kind));
    const std::string path = dir.File(std::string("replay-") + test::Name(kind));
    ASSERT_TRUE(test::MakeHostile(kind, path));
    Options o = Headless();
    o.replayFile = path;
    test::LogCapture log;
    testing::internal::CaptureStderr();
    App app;
    EXPECT_FALSE(app.Init(o));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("playroom: cannot replay " + path + ": cannot read " + path), std::string::npos)
        << err;
  }
}

TEST(ShellOutputsTest, OutputsThatCannotBeWrittenFailTheRun) {
  test::TempDataDir dir;
  struct Case {
    const char* name;
    void (*set)(Options&);
    const char* said;
  };
  const Case cases[] = {
      {"screenshot", [](Options& o) { o.screenshots.push_back({0.1, "/dev/full"}); },
       "cannot write screenshot '/dev/full'"},
      {"record", [](Options& o) { o.recordFile = "/dev/full"; },
       "the recording /dev/full is incomplete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o = Headless();
    c.set(o);
    if (std::string(c.name) == "record") o.monkey = 30;  // something to record
    test::LogCapture log;
    testing::internal::CaptureStderr();
    int status = -1;
    {
      App app;
      ASSERT_TRUE(app.Init(o));
      status = app.Run();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(log.Contains(c.said) || err.find(c.said) != std::string::npos) << err;
  }
  // The same run with outputs that can be written passes.
  Options o = Headless();
  o.screenshots.push_back({0.1, dir.File("shot.png")});
  o.recordFile = dir.File("rec.txt");
  test::LogCapture log;
  App app;
  ASSERT_TRUE(app.Init(o));
  EXPECT_EQ(app.Run(), 0);
  EXPECT_GT(std::filesystem::file_size(dir.File("shot.png")), 100u);
}

TEST(ShellOutputsTest, TheStartRemovesTemporaryFilesOfCutSaves) {
  test::TempDataDir dir;
  // No process has this id (above the kernel's largest).
  const std::string stale = dir.File("gameData.dat.tmp999999999-0");
  std::filesystem::create_directories(dir.path);
  ASSERT_TRUE(test::MakeHostile(test::Hostile::Huge, stale, 10));
  test::LogCapture log;
  App app;
  ASSERT_TRUE(app.Init(Headless()));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(log.Contains("removed gameData.dat.tmp999999999-0"));
}

}  // namespace
}  // namespace pr
