// The GE models of the TM-4000 family: their limits and one creator static per model, the
// generic creator last.
#include "TbPulnixGECreator.h"

#include <memory>
#include <vector>

#include "TbCameraLink.h"
#include "TbCameraRegistry.h"
#include "TbModelCreator.h"
#include "TbPulnixTM4000.h"
#include "TbPulnixLimits.h"
#include "TbPulnixVendor.h"

namespace {

// One selectable pixel format: the start of its label, completed with the tap count by
// AddPixelSet, and the value registered for it.
struct PixelEntry {
  const char* mStem;
  LONGLONG mPixelType;
};

// The sets by kind (0 mono, 1 colour) and depth (0 8 bits, 1 10 bits, 2 12 bits).
const std::vector<PixelEntry>& PixelSet(bool aColour, int aDepthIndex) {
  // Built on the first call and then shared, so the reference returned stays valid until the
  // program ends. The sets differ in length: one entry for mono 8 bits, three each for mono 10 and
  // 12, two for colour 8 and five each for colour 10 and 12.
  static const std::vector<PixelEntry> sSets[2][3] = {
      {{{"Grayscale 8-bit", 0x10001}},
       {{"Grayscale 10", 0x10002}, {"Grayscale 10, Normalized", 0x110002}, {"Grayscale 10, Packed", 0x410002}},
       {{"Grayscale 12", 0x10003}, {"Grayscale 12, Normalized", 0x110003}, {"Grayscale 12, Packed", 0x410003}}},
      {{{"Bayer GRBG 8-bit", 0x20010}, {"Bayer RGGB 8", 0x20013}},
       {{"Bayer GRBG 10", 0x20011},
        {"Bayer GRBG 10, Normalized", 0x120011},
        {"Bayer GRBG 10, Packed", 0x420011},
        {"Bayer RGGB 10", 0x20014},
        {"Bayer RGGB 10, Normalized", 0x120014}},
       {{"Bayer GRBG 12", 0x20012},
        {"Bayer GRBG 12, Normalized", 0x120012},
        {"Bayer GRBG 12, Packed", 0x420012},
        {"Bayer RGGB 12", 0x20015},
        {"Bayer RGGB 12, Normalized", 0x120015}}}};
  // The depth index is not checked here and must be 0 to 2; DepthIndex and the loop in
  // PulnixGeneralLimits keep to that.
  return sSets[aColour ? 1 : 0][aDepthIndex];
}

// Adds to the list and does not clear it, so callers empty the list first when they want these
// entries alone.
void AddPixelSet(TbCameraLimits& aLimits, bool aColour, int aDepthIndex, UCHAR aTaps) {
  for (const PixelEntry& lEntry : PixelSet(aColour, aDepthIndex)) {
    // "Grayscale 10" becomes "Grayscale 10, 1 tap" for one tap. The value is the same for both tap
    // counts, so the label and the tap argument tell the two entries apart.
    const TbString lLabel(std::string(lEntry.mStem) + (aTaps == 1 ? ", 1 tap" : ", 2 taps"));
    aLimits.AddPixelTypeInfo(lLabel, lEntry.mPixelType, aTaps);
  }
}

// A depth other than 10 or 12 falls back to index 0, the 8-bit set.
int DepthIndex(UCHAR aDepth) { return aDepth == 10 ? 1 : aDepth == 12 ? 2 : 0; }

}  // namespace

// The widest limits, used directly by the generic model and as the base that PulnixGELimits
// narrows for a known one.
TbCameraLimits PulnixGeneralLimits() {
  TbCameraLimits lLimits = PulnixAreaLimits();
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = 16380;
  lLimits.mMinSizeY = 4;
  lLimits.mMaxSizeY = 16383;
  lLimits.mMaxOffsetX = 16376;
  lLimits.mMaxOffsetY = 16382;
  lLimits.mMinTapQuantity = 1;
  lLimits.mMaxTapQuantity = 2;
  lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 2;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 767;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 511;
  lLimits.mMinExposureTime = 0;
  lLimits.mMaxExposureTime = 2079;
  lLimits.mMaxFrameRate = 1.0;
  lLimits.mTestPatternCount = 2;
  // Drops formats that came with the starting limits. The loops then add 19 formats for one tap
  // and the same 19 for two, 38 in total.
  lLimits.ClearPixelTypes();
  for (const bool lColour : {false, true}) {
    for (int lDepth = 0; lDepth < 3; ++lDepth) {
      AddPixelSet(lLimits, lColour, lDepth, 1);
      AddPixelSet(lLimits, lColour, lDepth, 2);
    }
  }
  return lLimits;
}

// Narrows the general limits to one model. For 10 bits, colour, one tap, 1392 x 1040 this gives
// offsets up to 1388 and 1036, no decimation beyond 1, one gain and the five colour 10-bit formats
// labelled "1 tap".
TbCameraLimits PulnixGELimits(UCHAR aDepth, bool aColour, UCHAR aTaps, USHORT aWidth, USHORT aHeight) {
  TbCameraLimits lLimits = PulnixGeneralLimits();
  lLimits.mMaxSizeX = aWidth;
  lLimits.mMaxSizeY = aHeight;
  // Leaves room for the minimum size of 4 at the largest offset: 2048 gives 2044. The subtraction
  // is unsigned, so a size below 4 would wrap to a huge offset.
  lLimits.mMaxOffsetX = aWidth - 4u;
  lLimits.mMaxOffsetY = aHeight - 4u;
  lLimits.mMaxDecimationBlockX = aColour ? 1 : 16;
  lLimits.mMaxDecimationBlockY = aColour ? 1 : 16;
  lLimits.mGainQuantity = aTaps;
  // Equal minimum and maximum fix the tap count; the camera's constructor selects the maximum.
  lLimits.mMinTapQuantity = aTaps;
  lLimits.mMaxTapQuantity = aTaps;
  // The general limits have already filled the list with every set, so it must be emptied before
  // this model's own set goes in.
  lLimits.ClearPixelTypes();
  AddPixelSet(lLimits, aColour, DepthIndex(aDepth), aTaps == 2 ? 2 : 1);
  return lLimits;
}

// Packs the variant into the low three bits and the model code above them: 10-bit colour with code
// 4 gives 1 + 2 + 4 + 32 = 39. Codes up to 31 fit the byte; 32 would wrap onto the values of code
// 0.
UCHAR PulnixGESubModule(UCHAR aDepth, bool aColour, UCHAR aModelCode) {
  return static_cast<UCHAR>(1 + (aDepth == 10 ? 2 : 0) + (aColour ? 4 : 0) + 8 * aModelCode);
}

namespace {

// One row of the model table, from which both the limits and the module id of a creator are worked
// out.
struct GEModel {
  const char* mName;
  UCHAR mDepth;
  bool mColour;
  UCHAR mTaps;
  // Must be unique per sensor model and not 0: the values of code 0 (1, 3, 5 and 7) are claimed by
  // the generic creator.
  UCHAR mModelCode;
  USHORT mWidth;
  USHORT mHeight;
};

// Registration order is the model table's; the generic model comes last.
const GEModel GE_MODELS[] = {
    {"Pulnix TM-4000GE (8-Bit)", 8, false, 2, 1, 2048, 2048},
    {"Pulnix TMC-4000GE (8-Bit)", 8, true, 2, 1, 2048, 2048},
    {"Pulnix TM-4000GE (10-Bit)", 10, false, 2, 1, 2048, 2048},
    {"Pulnix TMC-4000GE (10-Bit)", 10, true, 2, 1, 2048, 2048},
    {"Pulnix TM-1405GE (8-Bit)", 8, false, 1, 2, 1392, 1040},
    {"Pulnix TMC-1405GE (8-Bit)", 8, true, 1, 2, 1392, 1040},
    {"Pulnix TM-1405GE (10-Bit)", 10, false, 1, 2, 1392, 1040},
    {"Pulnix TMC-1405GE (10-Bit)", 10, true, 1, 2, 1392, 1040},
    {"Pulnix TM-6740GE (8-Bit)", 8, false, 2, 3, 640, 480},
    {"Pulnix TMC-6740GE (8-Bit)", 8, true, 2, 3, 640, 480},
    {"Pulnix TM-6740GE (10-Bit)", 10, false, 2, 3, 640, 480},
    {"Pulnix TMC-6740GE (10-Bit)", 10, true, 2, 3, 640, 480},
    {"Pulnix TM-11000GE (8-Bit)", 8, false, 2, 4, 4008, 2672},
    {"Pulnix TMC-11000GE (8-Bit)", 8, true, 2, 4, 4008, 2672},
    {"Pulnix TM-11000GE (10-Bit)", 10, false, 2, 4, 4008, 2672},
    {"Pulnix TMC-11000GE (10-Bit)", 10, true, 2, 4, 4008, 2672},
    {"Pulnix TM-1060GE (8-Bit)", 8, false, 2, 5, 1008, 1018},
    {"Pulnix TMC-1060GE (8-Bit)", 8, true, 2, 5, 1008, 1018},
    {"Pulnix TM-1060GE (10-Bit)", 10, false, 2, 5, 1008, 1018},
    {"Pulnix TMC-1060GE (10-Bit)", 10, true, 2, 5, 1008, 1018},
    {"Pulnix TM-2030GE (8-Bit)", 8, false, 2, 6, 1920, 1080},
    {"Pulnix TMC-2030GE (8-Bit)", 8, true, 2, 6, 1920, 1080},
    {"Pulnix TM-2030GE (10-Bit)", 10, false, 2, 6, 1920, 1080},
    {"Pulnix TMC-2030GE (10-Bit)", 10, true, 2, 6, 1920, 1080},
};

using GECreator = TbModelCreator<TbCameraLink>;

std::vector<std::unique_ptr<GECreator>> MakeGECreators() {
  std::vector<std::unique_ptr<GECreator>> lCreators;
  for (const GEModel& lModel : GE_MODELS) {
    const TbString lName(lModel.mName);
    const TbCameraLimits lLimits =
        PulnixGELimits(lModel.mDepth, lModel.mColour, lModel.mTaps, lModel.mWidth, lModel.mHeight);
    const TbCameraRegistry::CameraIDList lModules = {TbCameraRegistry::GetCameraID(
        PULNIX_GE_MODULE, PulnixGESubModule(lModel.mDepth, lModel.mColour, lModel.mModelCode))};
    // Name and limits are captured by value, because the creator calls the function long after
    // this loop's locals are gone.
    lCreators.push_back(std::make_unique<GECreator>(
        lModules, lName, PULNIX_VENDOR_NAME, [lName, lLimits](TbGrabber* aGrabber) -> TbCameraInterface* {
          // Each call makes a new camera from the stored limits and hands out the bare pointer;
          // the creator keeps no hold on it.
          return new (__FILE__, __LINE__) TbPulnixTM4000(aGrabber, lName, lLimits);
        }));
  }
  return lCreators;
}

// Claims 0 and the four variants of model code 0. Table models start at 8 + 1 = 9, so no id is
// claimed twice.
TbCameraRegistry::CameraIDList GenericModules() {
  TbCameraRegistry::CameraIDList lIDs;
  for (const UCHAR lSubModule : {0, 1, 3, 5, 7}) lIDs.push_back(TbCameraRegistry::GetCameraID(PULNIX_GE_MODULE, lSubModule));
  return lIDs;
}

// Statics in one source file are built from top to bottom, so this must stay above the generic
// creator for the generic model to come last.
const std::vector<std::unique_ptr<GECreator>> sGECreators = MakeGECreators();
const GECreator sGenericCreator(GenericModules(), TbString(PULNIX_GENERIC_GE_NAME), PULNIX_VENDOR_NAME,
                                [](TbGrabber* aGrabber) -> TbCameraInterface* {
                                  // Works out the general limits at each call. Their maximum of
                                  // two taps makes the generic camera start with two.
                                  return new (__FILE__, __LINE__)
                                      TbPulnixTM4000(aGrabber, TbString(PULNIX_GENERIC_GE_NAME), PulnixGeneralLimits());
                                });

}  // namespace
