/*
 * Registers the Cohu 7700 series under its display name and supplies its limits. The creator
 * static is set up at load time and later turns a grabber into a camera object through its lambda.
 * Limits is static because its result is an argument to the TbCohuCamera constructor, which runs
 * before the object exists; the true beside it picks the 7700 dialect.
 */
#include "TbCohu7700.h"

#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbStartingLimits.h"

namespace {

const TbModelCreator<> sCreator("Cohu 7700 Series", "Cohu Inc.", [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbCohu7700(aGrabber);
});

}  // namespace

TbCameraLimits TbCohu7700::Limits() {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = 1004;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1003;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1000;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1002;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 320;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1023;
  lLimits.mSupportedSyncModes[2] = 0;
  lLimits.mMinExposureTime = 39;
  lLimits.mMaxExposureTime = 16800;
  lLimits.mMinFrameRate = 0.0001;
  lLimits.mMaxFrameRate = 1.0;
  // The list is emptied first so that it holds just the types below, among them 0x10002, which the
  // TbCohuCamera constructor selects.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, Normalized"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, Packed"), 0x410002, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 10"), 0x20011, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 10, Normalized"), 0x120011, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 10, Packed"), 0x420011, 1);
  return lLimits;
}

TbCohu7700::TbCohu7700(TbGrabber* aGrabber, MakeProtocol aMake) : TbCohuCamera(aGrabber, Limits(), true, aMake) {}
