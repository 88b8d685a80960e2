#include "platform/device/storage.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
  void TearDown() override {
    RestoreEnv("PLAYROOM_DATA_DIR", savedDataDir);
    RestoreEnv("XDG_DATA_HOME", savedXdg);
    SetDataPathOverride("");
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }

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
  SetDataPathOverride("");
  EXPECT_EQ(DataPath(), fromEnv);  // trailing slash dropped
  EXPECT_TRUE(fs::is_directory(fromEnv));

  SetDataPathOverride(fromFlag + "//");
  EXPECT_EQ(DataPath(), fromFlag);
  EXPECT_TRUE(fs::is_directory(fromFlag));

  // Resolved once: a changed environment counts only after the override is set again.
  setenv("PLAYROOM_DATA_DIR", (dir / "other").c_str(), 1);
  EXPECT_EQ(DataPath(), fromFlag);
  SetDataPathOverride("");
  EXPECT_EQ(DataPath(), (dir / "other").string());
  unsetenv("PLAYROOM_DATA_DIR");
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
  const std::vector<uint8_t> bytes = {0, 1, 0xff, 0, 7};
  ASSERT_TRUE(WriteFileAtomic(file, bytes, &error)) << error;
  EXPECT_EQ(ReadFileBytes(file), bytes);  // shorter content fully replaces the old
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view(""), &error)) << error;
  EXPECT_EQ(ReadFileText(file), "");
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
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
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
  EXPECT_FALSE(FileExists(dir.string()));
  EXPECT_FALSE(FileExists((dir / "nope").string()));
}

}  // namespace
}  // namespace pr
