#include "platform/base/log.h"

#include <cstdio>

namespace pr {
namespace {

struct LogState {
  std::FILE* file = nullptr;
  LogSink sink;
  bool quiet = false;
};

LogState& State() {
  static LogState state;
  return state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
    default: return "";
  }
}

}  // namespace

void LogAt(LogLevel level, std::string_view line) {
  LogState& s = State();
  const char* prefix = Prefix(level);
  if (!s.quiet) {
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
  }
  if (s.file) {
    std::fprintf(s.file, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
    std::fflush(s.file);
  }
  if (s.sink) s.sink(level, line);
}

void Log(std::string_view line) { LogAt(LogLevel::Info, line); }
void LogWarning(std::string_view line) { LogAt(LogLevel::Warning, line); }
void LogError(std::string_view line) { LogAt(LogLevel::Error, line); }

bool SetLogFile(const std::string& path) {
  LogState& s = State();
  if (s.file) {
    std::fclose(s.file);
    s.file = nullptr;
  }
  if (path.empty()) return true;
  s.file = std::fopen(path.c_str(), "a");
  return s.file != nullptr;
}

LogSink SetLogSink(LogSink sink) {
  LogSink old = std::move(State().sink);
  State().sink = std::move(sink);
  return old;
}

void SetLogQuiet(bool quiet) { State().quiet = quiet; }

}  // namespace pr
