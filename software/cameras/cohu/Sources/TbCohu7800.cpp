/*
 * Offers the Cohu 7800 series to the library and sets the ranges for its settings. The creator
 * static makes a TbCohu7800 from a grabber, and the constructor hands Limits and false, for the
 * 7800 dialect, to TbCohuCamera, which does the camera I/O.
 */
#include "TbCohu7800.h"

#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbStartingLimits.h"

namespace {

const TbModelCreator<> sCreator("Cohu 7800 Series", "Cohu Inc.", [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbCohu7800(aGrabber);
});

}  // namespace

TbCameraLimits TbCohu7800::Limits() {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 1280;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1024;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1279;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1023;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 8;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 46;
  lLimits.mSupportedSyncModes[2] = 0;
  // These are the two ends of EXPOSURES_7800 in TbCohuCamera.cpp; a change to the table has to be
  // repeated here.
  lLimits.mMinExposureTime = 2;
  lLimits.mMaxExposureTime = 33333;
  lLimits.mMinFrameRate = 0.0001;
  lLimits.mMaxFrameRate = 1.0;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer GRBG 8 bits, 1 tap"), 0x20010, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGGB 8 bits, 1 tap"), 0x20013, 1);
  return lLimits;
}

TbCohu7800::TbCohu7800(TbGrabber* aGrabber, MakeProtocol aMake) : TbCohuCamera(aGrabber, Limits(), false, aMake) {}
