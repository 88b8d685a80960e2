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

// Mirrors every line into a file (appending). An empty path stops mirroring (false when
// closing the file lost lines). A write to the file that fails is said once on stderr, and
// the mirroring stops.
bool SetLogFile(const std::string& path);
// True once the log file could not be opened or written.
bool LogFileFailed();

// Outside text (file contents, names from files and options) for a log line: control
// characters escaped ("\n", "\x01"), bytes that are no UTF-8 replaced by U+FFFD, so the
// text stays on its line. QuoteForLog adds double quotes and escapes quotes inside.
// Lines are cleaned this way too when they are written, keeping only their line breaks and
// tabs; quoting at the source also keeps a name's line break from splitting the line.
std::string EscapeForLog(std::string_view text);
std::string QuoteForLog(std::string_view text);

// Tests capture what was logged. The sink sees every line after it is written.
using LogSink = std::function<void(LogLevel, std::string_view)>;
// Returns the previous sink so scoped captures can restore it.
LogSink SetLogSink(LogSink sink);

// Silences stderr output (tests that provoke many errors keep their output readable).
void SetLogQuiet(bool quiet);

}  // namespace pr
