#pragma once
// The frame-time log of --frame-stats: one line per frame with the time spent updating,
// drawing and presenting, whether the frame was drawn at all (a frame that would show what is
// on screen already is not) and how much of the screen it drew again. Tab-separated, with a
// header line.
#include <cstdint>
#include <cstdio>
#include <string>

namespace pr {

class FrameStatsLog {
 public:
  struct Frame {
    uint64_t index = 0;
    double time = 0;       // game time at the end of the frame, seconds
    double waitMs = 0;     // asleep before the frame (pacing to the frame rate)
    double updateMs = 0;   // everything but drawing: input, updates, routines, tweens, physics
    double drawMs = 0;     // recording the frame, and issuing it when drawn
    double presentMs = 0;  // presenting (window) or flushing (off screen)
    bool drawn = false;
    double drawnShare = 0;  // share of the screen drawn again (0..1)
  };

  // Opens (truncates) `path`; ok() tells whether it could.
  explicit FrameStatsLog(const std::string& path);
  ~FrameStatsLog();
  FrameStatsLog(const FrameStatsLog&) = delete;
  FrameStatsLog& operator=(const FrameStatsLog&) = delete;

  bool ok() const { return file_ != nullptr; }
  void Add(const Frame& f);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace pr
