// A capture program's walk through the registered source filter: find it in the video input
// category, create it by its CLSID, connect a sink to each pin, run until every pin delivered
// its samples, stop. --check compares each sample with the device stand-in's test pattern
// (grey frames, "Standard" row order); --screenshot shows each pin's last sample in a window
// and saves the window as a PNG file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tbdshow {

struct DShowHarnessOptions {
  int mSamples = 3;  // per pin
  bool mCheck = false;
  std::string mScreenshots;
  bool mRGB24 = false;  // the sinks take RGB24 only
  int mPins = 0;        // the first pins to connect; 0 for all
};

bool ParseDShowHarnessOptions(const std::vector<std::string>& aArguments, DShowHarnessOptions& aOptions,
                              std::string& aError);
// 0 when every step passed, else 1.
int RunDShowHarness(const DShowHarnessOptions& aOptions, std::ostream& aOut);

}  // namespace tbdshow
