/*
 * Hands argument lists to ParseOptions and checks the two results it can give: a value that tests
 * true and holds the parsed fields, or one that tests false with the reason left in the error
 * string. The good cases read the fields back, and the bad ones look at the failed result and its
 * message.
 */
#include "shell/options.h"

#include <gtest/gtest.h>

namespace pr {
namespace {

TEST(Options, ParsesEveryOption) {
  std::string error;
  const auto o = ParseOptions({"--headless", "--size", "800x600", "--data-dir", "/tmp/d", "--scene",
                               "menu", "--seconds", "3.5", "--screenshot", "1:a.png",
                               "--screenshot", "2.5:b.png", "--seed", "42", "--log-file", "l.txt",
                               "--record", "r.txt", "--replay", "p.txt"},
                              &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->width, 800);
  EXPECT_EQ(o->height, 600);
  EXPECT_EQ(o->dataDir, "/tmp/d");
  EXPECT_EQ(o->scene, "menu");
  EXPECT_DOUBLE_EQ(*o->seconds, 3.5);
  ASSERT_EQ(o->screenshots.size(), 2u);
  EXPECT_DOUBLE_EQ(o->screenshots[1].time, 2.5);
  EXPECT_EQ(o->screenshots[1].file, "b.png");
  EXPECT_EQ(*o->seed, 42u);
  EXPECT_EQ(o->logFile, "l.txt");
  EXPECT_EQ(o->recordFile, "r.txt");
  EXPECT_EQ(o->replayFile, "p.txt");
  // An empty argument list must parse too, because the arrow reads straight through the result.
  // The seed then stays unset.
  EXPECT_FALSE(ParseOptions({}, &error)->seed);
}

// The bot's games are an optional comma-separated list after --autoplay.
TEST(Options, AutoplayTakesAnOptionalListOfGames) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> games;
  };
  // The word after --autoplay counts as the list unless it is an option itself, so "--autoplay
  // --seed 3" gives no games.
  const Case cases[] = {
      {{"--autoplay"}, {}},
      {{"--autoplay", "--seed", "3"}, {}},
      {{"--autoplay", "halves"}, {"halves"}},
      {{"--autoplay", "halves,puzzle", "--headless"}, {"halves", "puzzle"}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto o = ParseOptions(c.args, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->autoplay);
    EXPECT_EQ(o->autoplayGames, c.games) << c.args.size();
  }
}

TEST(Options, RejectsBadValuesWithAMessage) {
  const std::vector<std::vector<std::string>> bad = {
      {"--size", "800"}, {"--size", "0x600"}, {"--size", "axb"}, {"--seconds", "-1"},
      {"--seconds", "nan"}, {"--seconds"}, {"--screenshot", "a.png"}, {"--screenshot", "1:"},
      {"--seed", "-3"}, {"--seed", "x"}, {"--data-dir"}, {"--bogus"},
      {"--autoplay", "halves,"}, {"--autoplay", ",halves"}, {"--autoplay", "a,,b"}};
  // A fresh error string per case keeps one case's message from passing the check of the next.
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(ParseOptions(args, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

}  // namespace
}  // namespace pr
