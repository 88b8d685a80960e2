/*
 * Passes each log line through one path: it is cleaned if needed, then written to stderr unless
 * quiet, then to the log file if one is open, then handed to the sink. All of it works on one
 * shared state, which the setters change between lines. A failed file write closes the file and
 * leaves the other two outputs running. No lock guards the state.
 */
#include "platform/base/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/utf8.h"

namespace pr {
namespace {

struct LogState {
  std::FILE* file = nullptr;
  std::string filePath;
  bool fileFailed = false;
  LogSink sink;
  bool quiet = false;
};

// Built on first use, so a line logged while other globals are still being constructed finds it
// ready.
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

// Whether a code point would break the line or the terminal showing it.
bool IsControl(uint32_t cp) {
  // Besides the ASCII controls this covers 0x80 to 0x9f, the second control block, and the Unicode
  // line and paragraph separators 0x2028 and 0x2029.
  return cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0) || cp == 0x2028 || cp == 0x2029;
}

void AppendEscaped(std::string& out, uint32_t cp) {
  static const char kHex[] = "0123456789abcdef";
  switch (cp) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  // Code point 0x1b becomes \x1b. Four digits are enough for the other branch, since the only
  // larger values IsControl accepts are 0x2028 and 0x2029.
  if (cp < 0x100) {
    out += "\\x";
    out += kHex[cp >> 4];
    out += kHex[cp & 15];
  } else {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
  }
}

// Escapes control characters (all, or all but line breaks and tabs), replaces what is no
// UTF-8, and escapes `quote` and backslashes when a quote is given.
std::string Clean(std::string_view text, bool keepLines, char quote) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const uint32_t cp = NextCodePoint(text, i);
    if (quote && (cp == static_cast<uint32_t>(quote) || cp == '\\')) {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (keepLines && (cp == '\n' || cp == '\t')) {
      out += static_cast<char>(cp);
    } else if (IsControl(cp)) {
      AppendEscaped(out, cp);
    } else if (cp == kReplacement) {
      AppendUtf8(out, kReplacement);
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

bool IsPlain(std::string_view line) {
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    // Any non-ASCII byte sends the line through Clean, even when it is valid UTF-8, because only
    // decoding can tell.
    if (b >= 0x80 || b == 0x7f || (b < 0x20 && b != '\n' && b != '\t')) return false;
  }
  return true;
}

// Needs an open file. It prints to stderr directly, since LogAt would come back to the same
// failing file.
void FileFailed(LogState& s, int err) {
  std::fprintf(stderr, "playroom: cannot write the log file %s: %s; the log goes on to stderr only\n",
               s.filePath.c_str(), std::strerror(err));
  std::fclose(s.file);
  s.file = nullptr;
  s.fileFailed = true;
}

}  // namespace

std::string EscapeForLog(std::string_view text) { return Clean(text, false, 0); }

std::string QuoteForLog(std::string_view text) { return '"' + Clean(text, false, '"') + '"'; }

void LogAt(LogLevel level, std::string_view line) {
  LogState& s = State();
  const char* prefix = Prefix(level);
  // Whatever reached the line unquoted still cannot corrupt the log's lines or encoding.
  std::string cleaned;
  if (!IsPlain(line)) {
    cleaned = Clean(line, true, 0);
    // The view now points into cleaned, which is declared outside this block so that it lives
    // until the sink has run.
    line = cleaned;
  }
  if (!s.quiet) {
    // A string_view need not end in a null, so the length is passed as the precision.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data());
  }
  if (s.file) {
    // Cleared so that an older error is not reported as the cause; EIO stands in when the failed
    // call sets none.
    errno = 0;
    const bool written =
        std::fprintf(s.file, "%s%.*s\n", prefix, static_cast<int>(line.size()), line.data()) >= 0;
    // Buffered output may fail only when flushed, so each line is flushed and both results count.
    if (!(std::fflush(s.file) == 0 && written)) FileFailed(s, errno ? errno : EIO);
  }
  if (s.sink) s.sink(level, line);
}

void Log(std::string_view line) { LogAt(LogLevel::Info, line); }
void LogWarning(std::string_view line) { LogAt(LogLevel::Warning, line); }
void LogError(std::string_view line) { LogAt(LogLevel::Error, line); }

bool SetLogFile(const std::string& path) {
  LogState& s = State();
  bool ok = true;
  if (s.file) {
    if (std::fclose(s.file) != 0) {
      std::fprintf(stderr, "playroom: cannot write the log file %s: %s\n", s.filePath.c_str(),
                   std::strerror(errno));
      s.fileFailed = true;
      ok = false;
    }
    s.file = nullptr;
  }
  s.filePath = path;
  // Stopping the mirror keeps an earlier failure on record; only naming a new file clears it.
  if (path.empty()) return ok;
  s.fileFailed = false;
  s.file = std::fopen(path.c_str(), "a");
  if (!s.file) s.fileFailed = true;
  return s.file != nullptr;
}

bool LogFileFailed() { return State().fileFailed; }

LogSink SetLogSink(LogSink sink) {
  LogSink old = std::move(State().sink);
  State().sink = std::move(sink);
  return old;
}

void SetLogQuiet(bool quiet) { State().quiet = quiet; }

}  // namespace pr
