#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

TEST(LogTest, OutsideTextIsEscapedAndMadeValidUtf8) {
  struct Case {
    std::string in, escaped, quoted;
  };
  const std::vector<Case> cases = {
      {"plain name", "plain name", "\"plain name\""},
      {"two\nlines\r\tand", "two\\nlines\\r\\tand", "\"two\\nlines\\r\\tand\""},
      {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07", "\"nul\\x00bell\\x07\""},
      {"esc\x1b[31m", "esc\\x1b[31m", "\"esc\\x1b[31m\""},
      {"cut \xC3", "cut \xEF\xBF\xBD", "\"cut \xEF\xBF\xBD\""},
      {"bad \xff\xfe ok", "bad \xEF\xBF\xBD\xEF\xBF\xBD ok", "\"bad \xEF\xBF\xBD\xEF\xBF\xBD ok\""},
      {"C1 \xC2\x85 and \xE2\x80\xA8", "C1 \\x85 and \\u2028", "\"C1 \\x85 and \\u2028\""},
      {"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5", "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5",
       "\"Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\""},
      {"say \"hi\" \\o/", "say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeForLog(c.in), c.escaped) << c.in;
    EXPECT_EQ(QuoteForLog(c.in), c.quoted) << c.in;
  }
}

// Whatever reaches a line unquoted keeps the log readable: its own line breaks and tabs
// stay, every other control character is escaped and broken UTF-8 replaced.
TEST(LogTest, LinesAreCleanedWhenWritten) {
  test::LogCapture log;
  Log("[MyLog] Words:\ncat\tdog");
  Log(std::string("beep\a \xff end", 11));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"[MyLog] Words:\ncat\tdog",
                                                 "beep\\x07 \xEF\xBF\xBD end"}));
}

TEST(LogTest, AFailingLogFileIsReportedOnceAndStops) {
  test::TempDataDir dir;
  ASSERT_TRUE(SetLogFile(dir.File("run.log")));
  Log("first line");
  EXPECT_FALSE(LogFileFailed());
  ASSERT_TRUE(SetLogFile(""));
  std::FILE* f = std::fopen(dir.File("run.log").c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  std::fclose(f);
  EXPECT_STREQ(buf, "first line\n");

  // A full disk: the first write fails, is said once, and mirroring stops.
  ASSERT_TRUE(SetLogFile("/dev/full"));
  test::LogCapture log;  // keeps stderr quiet; the failure goes to stderr itself
  testing::internal::CaptureStderr();
  Log("lost line");
  Log("another lost line");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(LogFileFailed());
  EXPECT_NE(err.find("cannot write the log file /dev/full: No space left on device"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("another"), std::string::npos);
  EXPECT_EQ(log.lines.size(), 2u);  // the lines still reach the other outputs
  SetLogFile("");
  EXPECT_FALSE(SetLogFile(dir.File("no/such/folder/run.log")));
  EXPECT_TRUE(LogFileFailed());
  SetLogFile("");
}

}  // namespace
}  // namespace pr
