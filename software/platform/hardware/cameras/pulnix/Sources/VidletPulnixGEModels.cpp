// Every GE model of the TM-4000 family under its own name, each with the image, taps and
// output of the camera as its GE model list gives them; all speak the colon protocol.
#include <array>
#include <memory>

#include "VidletCameraRegistry.h"
#include "VidletPulnixColonCamera.h"

namespace tbhardware {

namespace {

struct GEModel {
  const char* mName;
  int mBits;
  bool mColour;
  int mTaps;
  int mWidth;
  int mHeight;
  UCHAR mSubModule;
};

// The GE model list: name, depth, kind, taps, largest image and the device's sub-module.
constexpr std::array<GEModel, 24> GE_MODELS = {{
    {"Pulnix TM-4000GE (8-Bit)", 8, false, 2, 2048, 2048, 9},
    {"Pulnix TMC-4000GE (8-Bit)", 8, true, 2, 2048, 2048, 13},
    {"Pulnix TM-4000GE (10-Bit)", 10, false, 2, 2048, 2048, 11},
    {"Pulnix TMC-4000GE (10-Bit)", 10, true, 2, 2048, 2048, 15},
    {"Pulnix TM-1405GE (8-Bit)", 8, false, 1, 1392, 1040, 17},
    {"Pulnix TMC-1405GE (8-Bit)", 8, true, 1, 1392, 1040, 21},
    {"Pulnix TM-1405GE (10-Bit)", 10, false, 1, 1392, 1040, 19},
    {"Pulnix TMC-1405GE (10-Bit)", 10, true, 1, 1392, 1040, 23},
    {"Pulnix TM-6740GE (8-Bit)", 8, false, 2, 640, 480, 25},
    {"Pulnix TMC-6740GE (8-Bit)", 8, true, 2, 640, 480, 29},
    {"Pulnix TM-6740GE (10-Bit)", 10, false, 2, 640, 480, 27},
    {"Pulnix TMC-6740GE (10-Bit)", 10, true, 2, 640, 480, 31},
    {"Pulnix TM-11000GE (8-Bit)", 8, false, 2, 4008, 2672, 33},
    {"Pulnix TMC-11000GE (8-Bit)", 8, true, 2, 4008, 2672, 37},
    {"Pulnix TM-11000GE (10-Bit)", 10, false, 2, 4008, 2672, 35},
    {"Pulnix TMC-11000GE (10-Bit)", 10, true, 2, 4008, 2672, 39},
    {"Pulnix TM-1060GE (8-Bit)", 8, false, 2, 1008, 1018, 41},
    {"Pulnix TMC-1060GE (8-Bit)", 8, true, 2, 1008, 1018, 45},
    {"Pulnix TM-1060GE (10-Bit)", 10, false, 2, 1008, 1018, 43},
    {"Pulnix TMC-1060GE (10-Bit)", 10, true, 2, 1008, 1018, 47},
    {"Pulnix TM-2030GE (8-Bit)", 8, false, 2, 1920, 1080, 49},
    {"Pulnix TMC-2030GE (8-Bit)", 8, true, 2, 1920, 1080, 53},
    {"Pulnix TM-2030GE (10-Bit)", 10, false, 2, 1920, 1080, 51},
    {"Pulnix TMC-2030GE (10-Bit)", 10, true, 2, 1920, 1080, 55},
}};

// Grey or Bayer, 8 or 10 bits: what the camera puts out.
LONGLONG PixelTypeOf(const GEModel& aModel) {
  if (aModel.mColour) return aModel.mBits == 10 ? 0x20011 : 0x20010;
  return aModel.mBits == 10 ? 0x10002 : 0x10001;
}

bool RegisterAll() {
  for (const GEModel& lModel : GE_MODELS) {
    VidletPulnixColonCamera::Profile lProfile;
    lProfile.mSizeX = lModel.mWidth;
    lProfile.mSizeY = lModel.mHeight;
    lProfile.mTaps = lModel.mTaps;
    lProfile.mBits = lModel.mBits;
    lProfile.mColour = lModel.mColour;
    lProfile.mSubModule = lModel.mSubModule;
    lProfile.mPixelType = PixelTypeOf(lModel);
    VidletCameraRegistry::Add(lModel.mName, [lProfile] { return std::make_unique<VidletPulnixColonCamera>(lProfile); });
  }
  return true;
}

const bool sRegistered = RegisterAll();

}  // namespace

}  // namespace tbhardware
