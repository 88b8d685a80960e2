/*
 * Checks the file helpers under the device code: finding the data folder, replacing files
 * atomically, reading with a size limit, and clearing temporary files left by dead writers. The
 * tests work on real files in a new folder and look at three things: the result, the error text
 * and what remains in the folder. The data path is resolved once and kept for the whole process,
 * and it depends on environment variables, so the fixture saves those variables and puts them back
 * before it clears the override.
 */
#include "platform/device/storage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/hostile_files.h"
#include "tests/log_capture.h"

namespace fs = std::filesystem;

namespace pr {
namespace {

// A fresh folder per test; restores the data path settings it may have changed.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "playroom-storage-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    SaveEnv("PLAYROOM_DATA_DIR", savedDataDir);
    SaveEnv("XDG_DATA_HOME", savedXdg);
  }
  // The environment is restored before the override is cleared, since clearing it makes the path
  // be resolved anew. Owner permissions are added back because the read-only test leaves a folder
  // whose entries could not be deleted.
  void TearDown() override {
    RestoreEnv("PLAYROOM_DATA_DIR", savedDataDir);
    RestoreEnv("XDG_DATA_HOME", savedXdg);
    SetDataPathOverride("");
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }

  // An empty slot means that the variable was not set, which differs from set but empty, so
  // RestoreEnv knows when to unset it. The text is copied because later setenv calls may
  // invalidate the pointer from getenv.
  static void SaveEnv(const char* name, std::optional<std::string>& slot) {
    if (const char* v = getenv(name)) slot = v;
  }
  static void RestoreEnv(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      setenv(name, slot->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  // Lists one level only, and sorts because directory_iterator gives no particular order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
  std::optional<std::string> savedDataDir, savedXdg;
};

TEST_F(StorageTest, DataPathPrefersOverrideThenEnvironment) {
  const std::string fromEnv = (dir / "env").string();
  const std::string fromFlag = (dir / "flag" / "nested").string();
  setenv("PLAYROOM_DATA_DIR", (fromEnv + "/").c_str(), 1);
  // Setting an empty override drops the path resolved earlier, so the next DataPath call looks at
  // the variable just set.
  SetDataPathOverride("");
  EXPECT_EQ(DataPath(), fromEnv);  // trailing slash dropped
  EXPECT_TRUE(fs::is_directory(fromEnv));

  SetDataPathOverride(fromFlag + "//");
  EXPECT_EQ(DataPath(), fromFlag);
  // Two missing levels, flag and nested, are created in one go.
  EXPECT_TRUE(fs::is_directory(fromFlag));

  // Resolved once: a changed environment counts only after the override is set again.
  setenv("PLAYROOM_DATA_DIR", (dir / "other").c_str(), 1);
  EXPECT_EQ(DataPath(), fromFlag);
  SetDataPathOverride("");
  EXPECT_EQ(DataPath(), (dir / "other").string());
  unsetenv("PLAYROOM_DATA_DIR");
  // Even removing the variable changes nothing while the resolved path is held.
  EXPECT_EQ(DataPath(), (dir / "other").string());
}

#ifdef __linux__
TEST_F(StorageTest, DataPathFallsBackToUserDataFolder) {
  setenv("PLAYROOM_DATA_DIR", "", 1);  // empty counts as unset
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  SetDataPathOverride("");
  EXPECT_EQ(DataPath(), (dir / "Playroom" / "Playroom").string());
  EXPECT_TRUE(fs::is_directory(dir / "Playroom" / "Playroom"));
}
#endif

TEST_F(StorageTest, AtomicWriteReplacesContentAndLeavesNoTemporaries) {
  const std::string file = (dir / "gameData.dat").string();
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("a much longer first version"), &error))
      << error;
  // Zero bytes at the start and in the middle show that the content is written by length and not
  // as a C string.
  const std::vector<uint8_t> bytes = {0, 1, 0xff, 0, 7};
  ASSERT_TRUE(WriteFileAtomic(file, bytes, &error)) << error;
  EXPECT_EQ(ReadFileBytes(file), bytes);  // shorter content fully replaces the old
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view(""), &error)) << error;
  EXPECT_EQ(ReadFileText(file), "");
  // An exact listing, so a temporary file left by any of the three writes would fail here.
  EXPECT_EQ(Entries(), std::vector<std::string>{"gameData.dat"});
}

TEST_F(StorageTest, AtomicWriteFailureKeepsOldStateAndReportsError) {
  // The target is a folder: the temporary is written, the rename fails and is cleaned up.
  fs::create_directory(dir / "taken");
  std::string error;
  EXPECT_FALSE(WriteFileAtomic((dir / "taken").string(), std::string_view("x"), &error));
  EXPECT_NE(error.find("taken"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});

  // The folder does not exist.
  error.clear();
  EXPECT_FALSE(WriteFileAtomic((dir / "missing" / "f").string(), std::string_view("x"), &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(StorageTest, AtomicWriteIntoReadOnlyFolderKeepsOldFile) {
  const std::string file = (dir / "prefs.txt").string();
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("old")));
  // Without write permission on the folder no temporary file can be created in it, so the write
  // fails before the old file is touched.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  // Root may write regardless of the permission bits. If the probe succeeds, the failure cannot be
  // provoked and the test is skipped.
  if (WriteFileAtomic((dir / "probe").string(), std::string_view(""))) {
    GTEST_SKIP() << "folder permissions are not enforced for this user (root?)";
  }
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(file, std::string_view("new"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadFileText(file), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"prefs.txt"});
}

TEST_F(StorageTest, ReadingMissingFilesAndFoldersFailsCleanly) {
  std::string error;
  EXPECT_EQ(ReadFileBytes((dir / "nope").string(), &error), std::nullopt);
  EXPECT_NE(error.find("nope"), std::string::npos) << error;
  error.clear();
  EXPECT_EQ(ReadFileText(dir.string(), &error), std::nullopt);
  EXPECT_FALSE(error.empty());

  ASSERT_TRUE(WriteFileAtomic((dir / "f").string(), std::string_view("hi")));
  EXPECT_TRUE(FileExists((dir / "f").string()));
  // A folder does not count as an existing file, although the path exists.
  EXPECT_FALSE(FileExists(dir.string()));
  EXPECT_FALSE(FileExists((dir / "nope").string()));
}

// Only regular files are read, and never more than the reader's limit: a FIFO would block
// the open, a device streams for ever, a sparse 64 GB file would be reserved whole.
TEST_F(StorageTest, ReadsOnlyRegularFilesWithinTheLimit) {
  struct Case {
    test::Hostile kind;
    const char* why;
  };
  // The size in the last case is 64 * 1024^3 = 68719476736 bytes, taken from the file's metadata
  // and compared with the limit of 4096.
  for (const Case& c : {Case{test::Hostile::Folder, "is a directory"},
                        Case{test::Hostile::Fifo, "not a regular file"},
                        Case{test::Hostile::Device, "not a regular file"},
                        Case{test::Hostile::Huge, "68719476736 bytes, more than the 4096"}}) {
    SCOPED_TRACE(test::Name(c.kind));
    const std::string path = (dir / test::Name(c.kind)).string();
    ASSERT_TRUE(test::MakeHostile(c.kind, path));
    std::string error;
    EXPECT_EQ(ReadFileBytes(path, 4096, &error), std::nullopt);
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // CheckRegularFile returns the reason as text, and an empty string when the file may be read.
    EXPECT_NE(CheckRegularFile(path, 4096).find(c.why), std::string::npos);
  }
  const std::string file = (dir / "f").string();
  ASSERT_TRUE(WriteFileAtomic(file, std::string(100, 'x')));
  EXPECT_EQ(ReadFileText(file, 100), std::string(100, 'x'));  // the limit itself is fine
  EXPECT_EQ(CheckRegularFile(file, 100), "");
  std::string error;
  // The limit is inclusive: 100 bytes pass with a limit of 100 and fail with 99.
  EXPECT_EQ(ReadFileText(file, 99, &error), std::nullopt);
  EXPECT_NE(error.find("100 bytes, more than the 99"), std::string::npos) << error;
  EXPECT_NE(CheckRegularFile(file, 99), "");
}

TEST_F(StorageTest, CheckedWriteReportsAFullDisk) {
  std::string error;
  // On Linux /dev/full can be opened, but writes to it fail with "No space left", so the error
  // shows up only if the write's result is checked.
  EXPECT_FALSE(WriteFileChecked("/dev/full", std::vector<uint8_t>(100, 1), &error));
  EXPECT_NE(error.find("No space left"), std::string::npos) << error;
  const std::string file = (dir / "shot.png").string();
  ASSERT_TRUE(WriteFileChecked(file, std::vector<uint8_t>{1, 2, 3}, &error)) << error;
  EXPECT_EQ(ReadFileBytes(file), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(WriteFileChecked((dir / "no" / "such" / "folder").string(), {}, &error));
}

// A save killed between making its temporary file and the rename leaves the file behind;
// the next start removes it, and only files of that exact form whose writer is gone.
TEST_F(StorageTest, StaleTemporaryFilesOfCutSavesAreRemoved) {
  const std::string data = (dir / "gameData.dat").string();
  ASSERT_TRUE(WriteFileAtomic(data, std::string_view("saved")));
  // A writer that dies right after creating its temporary file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The form that the cleanup recognises: target name, ".tmp", the writer's process id, a dash
    // and a number.
    const std::string temp = data + ".tmp" + std::to_string(getpid()) + "-0";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    // _exit skips the exit handlers and stdio buffers that the child inherited from the test
    // process.
    _exit(fd >= 0 && ::write(fd, "half", 4) == 4 ? 0 : 1);
  }
  int status = 0;
  // Waiting also reaps the child; until then its process id would still be in use.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string stale = "gameData.dat.tmp" + std::to_string(child) + "-0";

  auto touch = [&](const std::string& name) {
    ASSERT_TRUE(WriteFileAtomic((dir / name).string(), std::string_view("x")));
  };
  // The process ids of this test and of its parent both belong to running processes, so fresh
  // files under those names may still be in use and must stay.
  const std::string mine = "prefs.txt.tmp" + std::to_string(getpid()) + "-7";  // a live writer
  const std::string parents = "prefs.txt.tmp" + std::to_string(getppid()) + "-1";
  const std::string oldLive = "reminders.json.tmp" + std::to_string(getppid()) + "-2";
  // The last four names each miss the form: a number that is not a number, no target name, no
  // process id, or no ".tmp" at all.
  for (const std::string& n : {mine, parents, oldLive, std::string("notes.tmp12-x"),
                               std::string(".tmp12-3"), std::string("a.tmp-3"),
                               std::string("shot.png")})
    touch(n);
  // The writer's id is alive, but the file is two hours old. Age alone makes it stale, which
  // covers an id that has been given to another process.
  fs::last_write_time(dir / oldLive, fs::file_time_type::clock::now() - std::chrono::hours(2));
  // A folder with a matching name and a dead writer's id; it must not be counted among the removed
  // files.
  fs::create_directory(dir / ("folder.tmp" + std::to_string(child) + "-1"));
  fs::create_directory(dir / "sub");
  // The same stale name one level down shows that the cleanup does not enter subfolders.
  touch("sub/" + stale);

  test::LogCapture log;
  // The two are the dead child's file and the two-hour-old one.
  EXPECT_EQ(RemoveStaleTempFiles(dir.string()), 2);
  EXPECT_EQ(log.Count("left over from a save"), 2);
  EXPECT_TRUE(log.Contains(stale));
  const std::vector<std::string> left = Entries();
  EXPECT_EQ(std::count(left.begin(), left.end(), stale), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), oldLive), 0);
  for (const std::string& kept : {mine, parents, std::string("notes.tmp12-x"),
                                  std::string(".tmp12-3"), std::string("a.tmp-3"),
                                  std::string("gameData.dat"), std::string("sub")})
    EXPECT_EQ(std::count(left.begin(), left.end(), kept), 1) << kept;
  EXPECT_TRUE(fs::exists(dir / "sub" / stale));
  EXPECT_EQ(ReadFileText(data), "saved");
  // A folder that does not exist counts as nothing to remove.
  EXPECT_EQ(RemoveStaleTempFiles((dir / "missing").string()), 0);
}

}  // namespace
}  // namespace pr
