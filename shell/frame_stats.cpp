/*
 * Writes one tab-separated row per frame to a file held open for the object's lifetime; if opening
 * failed, each call does nothing.
 */
#include "shell/frame_stats.h"

namespace pr {

FrameStatsLog::FrameStatsLog(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
  if (file_) std::fputs("frame\ttime_s\twait_ms\tupdate_ms\tdraw_ms\tpresent_ms\tdrawn\tdrawn_share\n", file_);
}

FrameStatsLog::~FrameStatsLog() {
  if (file_) std::fclose(file_);
}

void FrameStatsLog::Add(const Frame& f) {
  if (!file_) return;
  // The cast matches %llu whatever type uint64_t is here.
  std::fprintf(file_, "%llu\t%.4f\t%.3f\t%.3f\t%.3f\t%.3f\t%d\t%.4f\n",
               static_cast<unsigned long long>(f.index), f.time, f.waitMs, f.updateMs, f.drawMs,
               f.presentMs, f.drawn ? 1 : 0, f.drawnShare);
}

}  // namespace pr
