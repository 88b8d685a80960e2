/*
 * Checks the integer preferences kept as key=value lines in prefs.txt inside the data folder.
 * Setting or deleting a value writes the file at once, Reload drops the copy in memory, and the
 * next access reads the file again. The store is shared by the whole process and follows the data
 * path, so the fixture must set the path before it reloads. Some tests compare the file's exact
 * text, which also fixes the order of its lines.
 */
#include "platform/device/prefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/device/storage.h"
#include "tests/log_capture.h"

namespace fs = std::filesystem;

namespace pr {
namespace {

// Each test gets its own empty data folder.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own buffer
    // and pattern is then used as the path.
    std::string pattern = (fs::temp_directory_path() / "playroom-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    SetDataPathOverride(dir.string());
    Prefs::Reload();
  }
  void TearDown() override {
    SetDataPathOverride("");
    Prefs::Reload();
    std::error_code ec;
    // The error_code overload does not throw on a file system error, so failed cleanup cannot
    // raise an exception from the teardown.
    fs::remove_all(dir, ec);
  }

  std::string File() const { return (dir / "prefs.txt").string(); }
  void WriteRaw(std::string_view text) {
    ASSERT_TRUE(WriteFileAtomic(File(), text));
    Prefs::Reload();
  }

  fs::path dir;
};

TEST_F(PrefsTest, ValuesSurviveReloadAndDefaultsApply) {
  EXPECT_EQ(Prefs::GetInt("Landed_memo"), 0);
  EXPECT_EQ(Prefs::GetInt("Landed_memo", 7), 7);
  EXPECT_FALSE(FileExists(File()));  // reading creates nothing

  Prefs::SetInt("Landed_memo", 1);
  Prefs::SetInt("low", INT_MIN);
  Prefs::SetInt("high", INT_MAX);
  Prefs::SetInt("with space", -3);
  Prefs::Reload();  // written through: nothing needs an explicit Save
  EXPECT_EQ(Prefs::GetInt("Landed_memo", 9), 1);
  EXPECT_EQ(Prefs::GetInt("low"), INT_MIN);
  EXPECT_EQ(Prefs::GetInt("high"), INT_MAX);
  EXPECT_EQ(Prefs::GetInt("with space"), -3);
  EXPECT_TRUE(Prefs::HasKey("high"));
  EXPECT_FALSE(Prefs::HasKey("Landed_maze"));

  Prefs::DeleteKey("low");
  Prefs::Reload();
  EXPECT_FALSE(Prefs::HasKey("low"));
  EXPECT_EQ(Prefs::GetInt("low", 5), 5);
  EXPECT_TRUE(Prefs::HasKey("high"));

  Prefs::DeleteAll();
  Prefs::Reload();
  EXPECT_FALSE(Prefs::HasKey("high"));
  EXPECT_FALSE(Prefs::HasKey("Landed_memo"));
}

TEST_F(PrefsTest, ChangingDataFolderSwitchesStore) {
  Prefs::SetInt("Landed_maze", 1);
  const fs::path other = dir / "other";
  SetDataPathOverride(other.string());
  // The switch takes effect without a Reload, and the first folder's value is not carried over.
  EXPECT_FALSE(Prefs::HasKey("Landed_maze"));
  Prefs::SetInt("Landed_maze", 2);
  SetDataPathOverride(dir.string());
  EXPECT_EQ(Prefs::GetInt("Landed_maze"), 1);
  EXPECT_EQ(ReadFileText((other / "prefs.txt").string()), "Landed_maze=2\n");
}

TEST_F(PrefsTest, BrokenFileKeepsReadableLines) {
  WriteRaw(
      "good=1\n"
      "garbage\n"
      "=5\n"
      "word=abc\n"
      "partial=12x\n"
      "big=99999999999\n"
      "empty=\n"
      "\n"
      "neg=-7\n"
      "padded= 3 \r\n"
      "dup=1\n"
      "dup=2");  // no final newline
  // Capture starts after WriteRaw has reloaded, yet still sees the warning, because the file is
  // parsed at the first GetInt.
  test::LogCapture log;
  EXPECT_EQ(Prefs::GetInt("good"), 1);
  EXPECT_EQ(Prefs::GetInt("neg"), -7);
  EXPECT_EQ(Prefs::GetInt("padded"), 3);
  EXPECT_EQ(Prefs::GetInt("dup"), 2);
  for (const char* bad : {"garbage", "word", "partial", "big", "empty"}) {
    EXPECT_FALSE(Prefs::HasKey(bad)) << bad;
  }
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(File()), std::string::npos) << log.lines[0];
  // The six are garbage, the line with no key, word, partial, big (beyond the int range) and
  // empty. The blank line is not counted, and for dup the later line wins.
  EXPECT_NE(log.lines[0].find("ignored 6"), std::string::npos) << log.lines[0];

  // The next change rewrites the file with only what was readable.
  Prefs::SetInt("good", 4);
  // Lines are written in key order, whatever order they were read in.
  EXPECT_EQ(ReadFileText(File()), "dup=2\ngood=4\nneg=-7\npadded=3\n");
}

TEST_F(PrefsTest, InvalidKeysAreRejected) {
  // These characters would break the line format: "=" ends the key, and a line break ends the
  // entry.
  for (std::string_view key : {std::string_view(""), std::string_view("a=b"),
                               std::string_view("a\nb"), std::string_view("a\r")}) {
    test::LogCapture log;
    Prefs::SetInt(key, 1);
    EXPECT_FALSE(Prefs::HasKey(key));
    EXPECT_EQ(Prefs::GetInt(key, 9), 9);
    Prefs::DeleteKey(key);
    // One message for each of the four calls above: set, has, get and delete.
    EXPECT_EQ(log.Count("invalid key"), 4);
  }
  EXPECT_FALSE(FileExists(File()));
}

TEST_F(PrefsTest, UnusableFileIsLoggedNotFatal) {
  fs::create_directory(File());  // a folder where the file should be
  Prefs::Reload();
  test::LogCapture log;
  EXPECT_EQ(Prefs::GetInt("k", 2), 2);
  Prefs::SetInt("k", 3);
  EXPECT_EQ(Prefs::GetInt("k"), 3);  // kept in memory for this run
  EXPECT_EQ(log.lines.size(), 2u);   // unreadable on load, unwritable on set
}

}  // namespace
}  // namespace pr
