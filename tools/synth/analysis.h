#pragma once
// Numbers for judging a clip without hearing it: level, DC, the ends, and how its energy
// spreads over frequency bands as it goes on.
#include <string>
#include <vector>

#include "tools/synth/audio.h"

namespace pr::synth {

struct ClipStats {
  double seconds = 0;
  double peakDb = -200;  // dBFS; -200 = silence
  double rmsDb = -200;
  double dc = 0;    // the largest channel mean, full scale 1
  double edge = 0;  // the largest |sample| of the first and the last frame
};

ClipStats Measure(const Audio& audio);

struct Slice {
  double start = 0;
  double end = 0;
  double rmsDb = -200;
  std::vector<double> bandDb;  // per band, relative to the clip's loudest band cell
  double centroidHz = 0;
  double peakHz = 0;  // the strongest frequency
};

struct Summary {
  std::vector<double> bandTops;  // upper edge of each band in Hz
  std::vector<Slice> slices;
};

// Splits the clip into `slices` equal stretches of time (mixed to mono).
Summary Summarise(const Audio& audio, int slices);

// A printable table of the stats and the summary.
std::string Report(const std::string& name, const Audio& audio, int slices = 10);

}  // namespace pr::synth
