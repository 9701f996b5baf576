// The host's walk through a frame-grabber interface: from the folder holding "Config.xml",
// open one device entry, set and get a few parameters, grab synchronously and asynchronously,
// ask the info queries and close. Each step prints one line; --check compares grey images
// with the device stand-in's test pattern, --screenshot shows each image in a window and saves
// the window as a PNG file.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tbhalcon {

struct HarnessOptions {
  std::string mInterface;  // the interface library's path
  std::string mFolder;     // the folder holding "Config.xml"
  std::string mDevice = "Default";
  std::string mCamera;     // "" for the interface's default camera type
  int mWidth = 640;
  int mHeight = 480;
  int mGrabs = 3;
  bool mCheck = false;
  std::string mScreenshots;  // a folder, or "" for none
};

// Reads the program's arguments; false with aError on a wrong one.
bool ParseHarnessOptions(const std::vector<std::string>& aArguments, HarnessOptions& aOptions, std::string& aError);
// 0 when every step passed, else 1.
int RunHarness(const HarnessOptions& aOptions, std::ostream& aOut);

}  // namespace tbhalcon
