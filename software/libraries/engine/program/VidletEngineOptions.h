// The options of vidlet-engine, the PC as a video source over GrabNic.
#pragma once

#include <string>
#include <vector>

#include "Win32Types.h"

struct VidletEngineOptions {
  std::string mInterface;  // the Linux interface GrabNic takes
  std::string mAddress;    // the adapter's address; empty: GrabNic's own setting
  ULONG mWidth = 640;
  ULONG mHeight = 480;
  ULONG mBytesPerPixel = 1;
  std::string mImages;  // a folder of raw images; empty: the test pattern
  ULONG mBandwidth = 120000000;
  UCHAR mModuleID = 255;
  std::vector<ULONG> mControlHosts;  // first number in the lowest byte
  bool mHelp = false;
};

// False with aError for an option that is unknown, lacks its value or has a wrong one.
bool ParseVidletEngineOptions(const std::vector<std::string>& aArguments, VidletEngineOptions& aOptions,
                              std::string& aError);
const char* VidletEngineUsage();
