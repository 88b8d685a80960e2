#pragma once
// Logging: every line goes to stderr and, when a log file is set, to that file too.
// App diagnostics use the "[MyLog] " prefix by convention; the logger adds nothing.
#include <functional>
#include <string>
#include <string_view>

namespace pr {

enum class LogLevel { Info, Warning, Error };

void Log(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);
void LogAt(LogLevel level, std::string_view line);

// Mirrors every line into a file (appending). An empty path stops mirroring.
bool SetLogFile(const std::string& path);

// Tests capture what was logged. The sink sees every line after it is written.
using LogSink = std::function<void(LogLevel, std::string_view)>;
// Returns the previous sink so scoped captures can restore it.
LogSink SetLogSink(LogSink sink);

// Silences stderr output (tests that provoke many errors keep their output readable).
void SetLogQuiet(bool quiet);

}  // namespace pr
