/*
 * Swaps in a log sink that fills a searchable list, then restores the replaced one, so nested
 * captures must end in reverse order.
 */
#pragma once
// Captures log lines for the lifetime of the object (and keeps stderr quiet).
#include <string>
#include <vector>

#include "platform/base/log.h"

namespace pr::test {

class LogCapture {
 public:
  LogCapture() {
    previous_ = SetLogSink([this](LogLevel, std::string_view l) { lines.emplace_back(l); });
    SetLogQuiet(true);
  }
  ~LogCapture() {
    SetLogSink(std::move(previous_));
    SetLogQuiet(false);
  }
  // The installed sink holds this object's address, so the object must stay put.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  int Count(const std::string& fragment) const {
    int n = 0;
    // A line adds one at most, however often it repeats the fragment.
    for (const auto& l : lines) n += l.find(fragment) != std::string::npos;
    return n;
  }
  bool Contains(const std::string& fragment) const { return Count(fragment) > 0; }

  std::vector<std::string> lines;

 private:
  LogSink previous_;
};

}  // namespace pr::test
