// Raster sizes are bounded: whatever size is asked for (an SVG of extreme aspect, a scene
// scaled to nothing or to millions of pixels), no raster has a side beyond kMaxEdge or more
// pixels than kMaxArea, a zero, negative or not finite size draws nothing, and each request
// cut down is logged once. SVG art must be a whole document.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/art_check.h"
#include "platform/render/camera.h"
#include "platform/render/raster.h"
#include "platform/render/render.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

using raster::FitRasterSize;
using raster::kMaxArea;
using raster::kMaxEdge;

TEST(RasterLimitsTest, RequestsFitTheEdgeAndTheArea) {
  struct Case {
    double w, h;
    int ew, eh;  // expected; zero: nothing drawn
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {100, 50, 100, 50},           {99.6, 0.6, 100, 1},
      {1e6, 1e6, 2880, 2880},       {1e9, 1, kMaxEdge, 1},
      {1, 1e12, 1, kMaxEdge},       {8000, 100, kMaxEdge, 51},
      {3840, 2160, 3840, 2160},     {4096, 4096, 2880, 2880},
      {0, 10, 0, 0},                {10, -1, 0, 0},
      {inf, 10, 0, 0},              {nan, nan, 0, 0},
  };
  test::LogCapture log;
  for (const Case& c : cases) {
    const raster::RasterSize s = FitRasterSize(c.w, c.h, "case " + std::to_string(c.w));
    EXPECT_EQ(s.w, c.ew) << c.w << " x " << c.h;
    EXPECT_EQ(s.h, c.eh) << c.w << " x " << c.h;
    EXPECT_LE(static_cast<int64_t>(s.w) * s.h, kMaxArea);
  }
  // Every cut or refused request is said once, by its name.
  const size_t lines = log.lines.size();
  FitRasterSize(0, 10, "case 0.000000");
  FitRasterSize(1e9, 1, "case 1000000000.000000");
  EXPECT_EQ(log.lines.size(), lines);
  EXPECT_TRUE(log.Contains("asked for a raster of 1000000000 x 1 pixels; made at 4096 x 1"));
  EXPECT_TRUE(log.Contains("asked for a raster of 0 x 10 pixels; nothing is drawn"));
}

class ArtLimitsTest : public ::testing::Test {
 protected:
  std::string Svg(const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Document(const std::string& w, const std::string& h) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
           "\" viewBox=\"0 0 " + w + " " + h + "\"><rect width=\"" + w + "\" height=\"" + h +
           "\" fill=\"#f00\"/></svg>";
  }
  test::TempDataDir dir;
  TextureCache cache{nullptr};
};

TEST_F(ArtLimitsTest, ArtRastersStayWithinTheLimits) {
  test::LogCapture log;
  struct Case {
    std::string w, h;
    int height;
  };
  for (const Case& c : {Case{"1000000", "1", 4}, Case{"1", "1000000", 4000},
                        Case{"400", "400", 1000000}, Case{"1e30", "1", 4}}) {
    SCOPED_TRACE(c.w + " x " + c.h);
    const std::string path = Svg("art" + c.w + "x" + c.h + ".svg", Document(c.w, c.h));
    const Texture* t = cache.Art(path, c.height);
    if (c.w == "1e30") {
      EXPECT_EQ(t, nullptr);  // a size that is no number is no art
      continue;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_LE(t->width(), kMaxEdge);
    EXPECT_LE(t->height(), kMaxEdge);
    EXPECT_LE(static_cast<int64_t>(t->width()) * t->height(), kMaxArea);
    // A second request of the same size is not said again.
    const size_t lines = log.lines.size();
    cache.Art(path, c.height);
    EXPECT_EQ(log.lines.size(), lines);
  }
  const std::string square = Svg("square.svg", Document("40", "40"));
  for (int height : {0, -5}) EXPECT_EQ(cache.Art(square, height), nullptr) << height;
  EXPECT_NE(cache.Art(square, 40), nullptr);
}

TEST_F(ArtLimitsTest, CutOrCorruptSvgIsMissingWithOneLineNamingIt) {
  const std::string whole = Document("40", "20");
  struct Case {
    const char* name;
    std::string text;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"cut", whole.substr(0, whole.size() - 12), "cut short or corrupt"},
      {"nul", whole.substr(0, 60) + std::string(1, '\0') + whole.substr(61), "NUL byte"},
      {"nul_tail", whole + std::string(16, '\0'), "NUL byte"},
      {"html", "<html><svg width=\"4\" height=\"4\"></svg></html>", "root element is not <svg>"},
      {"sizeless", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\" height=\"4\"/></svg>",
       "no width and height or viewBox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Svg(std::string(c.name) + ".svg", c.text);
    test::LogCapture log;
    Vec2 size;
    EXPECT_FALSE(cache.ArtSize(path, size));
    EXPECT_EQ(cache.Art(path, 20), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.Contains(path));
    EXPECT_TRUE(log.Contains(c.why)) << log.lines[0];
  }
  std::string why;
  EXPECT_TRUE(CheckSvgDocument(whole, why)) << why;
  EXPECT_TRUE(CheckSvgDocument("<?xml version=\"1.0\"?>\n<svg:svg xmlns:svg=\"x\"/>\n", why));
}

// A camera of no size (a scene whose numbers are all zero) blows every sprite up to millions
// of pixels: the rasters are cut to the limits and the copies onto the screen, which the
// software renderer makes through a surface of their size, draw nothing. The frame ends
// without asking for terabytes (the sanitizer build aborted, the release build stalled).
TEST(RasterLimitsTest, AViewOfNoSizeDrawsWithoutHugeRasters) {
  Engine engine;
  RenderSystem rs{engine};
  ASSERT_TRUE(rs.InitHeadless(160, 90));
  rs.SetArtRoot(std::string(PLAYROOM_TEST_DATA) + "/art");
  Camera* camera = engine.CreateObject("camera")->AddComponent<Camera>();
  camera->orthographicSize = 0;
  SceneObject* o = engine.CreateObject("sprite");
  o->SetLocalPosition({0.01f, 0.01f});
  auto* sprite = o->AddComponent<SpriteRenderer>();
  sprite->sprite = "white_square.svg";
  sprite->size = {2, 2};
  SceneObject* turned = engine.CreateObject("turned");
  turned->SetLocalRotation(30);
  auto* other = turned->AddComponent<SpriteRenderer>();
  other->sprite = "balloon.svg";
  other->size = {1, 1};
  test::LogCapture log;
  for (int i = 0; i < 3; ++i) engine.Frame(kFixedStep);
  EXPECT_TRUE(log.Contains("a draw asked for a raster of"));
  EXPECT_TRUE(log.Contains("made at"));  // the art raster cut to the limits
  EXPECT_EQ(log.Count("a draw asked"), 1);  // once, not every frame
}

#if defined(__SANITIZE_ADDRESS__)
#define PR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PR_ASAN 1
#endif
#endif

// Out of memory while making a texture, the picture is left out and the app goes on (it
// aborted on std::bad_alloc). Run in a child process with its address space capped.
TEST(OutOfMemoryTest, ATextureThatCannotBeAllocatedIsLeftOut) {
#ifdef PR_ASAN
  GTEST_SKIP() << "the sanitizer reserves more address space than any cap allows";
#else
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int w = 2048, h = 2048;  // 16 MB of pixels, 16 MB more for the bordered copy
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0xff00ff00u);
    TextureCache cache(nullptr);
    long pages = 0;
    {
      std::ifstream statm("/proc/self/statm");
      statm >> pages;
    }
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit cap{now + (rlim_t{4} << 20), now + (rlim_t{4} << 20)};
    if (pages <= 0 || setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
    test::LogCapture log;
    const TextureId id = cache.Create(w, h, pixels.data());
    const bool small = static_cast<bool>(cache.Create(4, 4, pixels.data()));  // still works
    _exit(!id && small && log.Contains("out of memory") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot cap the address space here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
}  // namespace pr
