/*
 * Turns the command-line arguments into an Options value, or into an error message at the first
 * bad one. ParseOptions walks the arguments once, left to right, and options that need a value
 * take the next argument through a shared lambda. The small parsers above it accept a number only
 * when the whole string is used up, so trailing text such as "5s" is refused. The help text is a
 * separate literal, so a new option has to be added in both places.
 */
#include "shell/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace pr {

namespace {

// strtod reports overflow through errno, which must be cleared first because a success leaves it
// unchanged. The end check refuses "2.5x", and isfinite refuses "inf" and "nan", which strtod
// accepts. `out` may be overwritten even when the result is false.
bool ParseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  return errno == 0 && end == s.c_str() + s.size() && std::isfinite(out);
}

bool ParseUnsigned(const std::string& s, unsigned long long& out) {
  // strtoull would take "-1" and wrap it to a huge value, so a leading minus is refused first.
  if (s.empty() || s[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(s.c_str(), &end, 10);
  return errno == 0 && end == s.c_str() + s.size();
}

// Splits at the first 'x': "1280x720" gives 1280 and 720, while "1x2x3" fails because "2x3" is not
// a number. The 1 to 16384 range also keeps the casts to int lossless. `w` and `h` change only on
// success.
bool ParseSize(const std::string& s, int& w, int& h) {
  const size_t x = s.find('x');
  unsigned long long a = 0, b = 0;
  if (x == std::string::npos || !ParseUnsigned(s.substr(0, x), a) ||
      !ParseUnsigned(s.substr(x + 1), b) || a < 1 || b < 1 || a > 16384 || b > 16384)
    return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

}  // namespace

const char* OptionsHelp() {
  return "Usage: playroom [options]\n"
         "  --headless            draw off-screen, time in fixed 1/60 s steps\n"
         "  --size WxH            window or surface size in pixels (default 1280x720)\n"
         "  --data-dir DIR        keep settings and preferences in DIR\n"
         "  --log-file FILE       also write the log to FILE\n"
         "  --frame-stats FILE    write each frame's update, draw and present times to FILE\n"
         "  --renderer KIND       auto (default), software or accelerated; also the\n"
         "                        environment variable PLAYROOM_RENDERER\n"
         "  --scene NAME          open the scene NAME directly\n"
         "  --seconds S           quit after S seconds of game time\n"
         "  --screenshot T:FILE   save a PNG of the frame at game time T (repeatable)\n"
         "  --record FILE         record pointer input to FILE\n"
         "  --replay FILE         replay pointer input from FILE\n"
         "  --seed N              seed the random source (tests and replays)\n"
         "  --monkey N            fire N random pointer events at whatever is showing\n"
         "  --autoplay [GAMES]    a bot plays every game of the menu (or the --scene game, or\n"
         "                        only GAMES, comma-separated) to its end, prints a line per\n"
         "                        game and exits 1 unless every game reached its end\n"
         "  --help                show this text\n";
}

// On failure no options are returned, even if earlier arguments were good, and `error` may be
// null. A repeated option overwrites its earlier value, except that screenshots and autoplay games
// add up.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
  Options o;
  const auto fail = [&](const std::string& message) -> std::optional<Options> {
    if (error) *error = message;
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` onto the value, so the loop's own increment then steps past both. It returns false
    // when the option is the last argument.
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument later still makes the call fail.
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--size") {
      if (!value(v) || !ParseSize(v, o.width, o.height))
        return fail("--size needs WxH, for example 1280x720");
    } else if (a == "--data-dir") {
      if (!value(o.dataDir) || o.dataDir.empty()) return fail("--data-dir needs a folder");
    } else if (a == "--log-file") {
      if (!value(o.logFile) || o.logFile.empty()) return fail("--log-file needs a file");
    } else if (a == "--scene") {
      if (!value(o.scene) || o.scene.empty()) return fail("--scene needs a scene name");
    } else if (a == "--frame-stats") {
      if (!value(o.frameStatsFile) || o.frameStatsFile.empty())
        return fail("--frame-stats needs a file");
    } else if (a == "--renderer") {
      if (!value(o.renderer) ||
          (o.renderer != "auto" && o.renderer != "software" && o.renderer != "accelerated"))
        return fail("--renderer needs auto, software or accelerated");
    } else if (a == "--seconds") {
      double s = 0;
      if (!value(v) || !ParseDouble(v, s) || s < 0) return fail("--seconds needs a number >= 0");
      o.seconds = s;
    } else if (a == "--screenshot") {
      // A missing value is treated like a missing colon, so both end in the same message. The
      // first colon splits: "2.5:menu.png" gives time 2.5 and file "menu.png", and any later colon
      // stays in the file name.
      const size_t colon = value(v) ? v.find(':') : std::string::npos;
      Options::Screenshot shot;
      if (colon == std::string::npos || !ParseDouble(v.substr(0, colon), shot.time) ||
          shot.time < 0 || colon + 1 >= v.size())
        return fail("--screenshot needs T:FILE, for example 2.5:menu.png");
      shot.file = v.substr(colon + 1);
      o.screenshots.push_back(shot);
    } else if (a == "--record") {
      if (!value(o.recordFile) || o.recordFile.empty()) return fail("--record needs a file");
    } else if (a == "--replay") {
      if (!value(o.replayFile) || o.replayFile.empty()) return fail("--replay needs a file");
    } else if (a == "--autoplay") {
      // Without a list autoplayGames stays empty, and the next argument is left for the loop to
      // read as an option.
      o.autoplay = true;
      // An optional list of games: the next argument unless it is another option.
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') {
        std::string list = args[++i];
        // The `<=` lets a trailing comma be caught. "a,b" yields "a" at 0 and "b" at 2, then start
        // becomes 4 and the loop ends; "a," comes back with start 2, equal to the size, and fails
        // as an empty name.
        for (size_t start = 0; start <= list.size();) {
          const size_t comma = std::min(list.find(',', start), list.size());
          if (comma == start) return fail("--autoplay needs game names separated by commas");
          o.autoplayGames.push_back(list.substr(start, comma - start));
          start = comma + 1;
        }
      }
    } else if (a == "--monkey") {
      unsigned long long n = 0;
      if (!value(v) || !ParseUnsigned(v, n) || n == 0) return fail("--monkey needs a number of events > 0");
      o.monkey = n;
    } else if (a == "--seed") {
      unsigned long long s = 0;
      if (!value(v) || !ParseUnsigned(v, s)) return fail("--seed needs a whole number");
      o.seed = s;
    } else {
      // Stray words that belong to no option end up here too.
      return fail("unknown option " + a);
    }
  }
  return o;
}

}  // namespace pr
