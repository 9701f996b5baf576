// The TbCamPhotonFocus module: its resources' module state, the vendor export and the six
// MV-D1024 creators, each model plain and with even parity on the camera's serial line.
//
// The plug-in keeps no application object of its own: in this process the host's application
// object is the only one, and the module state carries the plug-in's resources.
#include <algorithm>

#include "MfcResources.h"
#include "TbCameraCreator.h"
#include "TbModelCreator.h"
#include "TbPhotonFocusCamera.h"
#include "TbPhotonFocusModels.h"
#include "TbPhotonFocusVendor.h"
#include "Win32Types.h"

TB_DEFINE_MODULE_STATE("TbCamPhotonFocus")

TB_CAMERA_PLUGIN_EXPORT ULONG TbGetVendorID() { return PHOTONFOCUS_VENDOR_ID; }

namespace tbphotonfocus {

// Builds the limits the models share; the tap count and the highest frame rate are what differ.
// The tap count also decides the pixel types: four with one tap, and with two taps just 8-bit
// grey, which makes OpenCameraLink fall back to 8 bits on a camera found at 10.
TbCameraLimits MVD1024Limits(UCHAR aTaps, double aMaxFrameRate) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 1024;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1024;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1023;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1023;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  // Equal minimum and maximum leave one legal tap quantity, which OpenCameraLink sets from the
  // minimum.
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = aTaps;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 1;
  lLimits.mMinOffset = 0;
  // 0x3FFF is 16383, so an offset within the limits is never negative and fits the SHORT that
  // carries it.
  lLimits.mMaxOffset = 0x3FFF;
  // The index is the synchronization mode: 0 and 3 are supported, the two values LocalUpdate
  // translates for the camera.
  const ULONG lModes[] = {1, 0, 0, 1, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  // Exposure is in microseconds, so the range ends at half a second; LocalUpdate converts to
  // seconds.
  lLimits.mMinExposureTime = 6;
  lLimits.mMaxExposureTime = 500000;
  lLimits.mMinFrameRate = 1.0;
  // The property page shows the inverse in milliseconds: 20000 frames per second become a shortest
  // frame time of 0.05.
  lLimits.mMaxFrameRate = aMaxFrameRate;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 1;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  if (aTaps == 1) {
    lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
    // The three 10-bit entries differ in the form bits 0x100000 and 0x400000, which LocalUpdate
    // masks off, so the camera is set to 10 bits for each of them.
    lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
    lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
    lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  } else {
    lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 2 taps"), 0x10001, 2);
  }
  return lLimits;
}

}  // namespace tbphotonfocus

namespace {

using tbphotonfocus::MVD1024Limits;

// Returns a factory that builds fresh limits for each camera. The capture copies the pointer
// aModel and not its text, so the text must outlive the creator, as the string literals below do.
TbModelCreator<>::Make MakeCamera(const char* aModel, UCHAR aTaps, double aMaxFrameRate, bool aEvenParity) {
  return [=](TbGrabber* aGrabber) -> TbCameraInterface* {
    return new (__FILE__, __LINE__)
        TbPhotonFocusCamera(aGrabber, MVD1024Limits(aTaps, aMaxFrameRate), TbString(aModel), aEvenParity);
  };
}

// These objects are constructed when the module is loaded, which is what makes the models
// available to the host.
const TbModelCreator<> s28Creator("Photon Focus MV-D1024-28", PHOTONFOCUS_VENDOR_NAME,
                                  MakeCamera("Photon Focus MV-D1024-28", 1, 20000.0, false), PHOTONFOCUS_VENDOR_ID);
// The suffix belongs to the creator's name alone; the camera gets the plain model name, and the
// last argument selects the parity.
const TbModelCreator<> s28EvenCreator("Photon Focus MV-D1024-28 (Even Parity)", PHOTONFOCUS_VENDOR_NAME,
                                      MakeCamera("Photon Focus MV-D1024-28", 1, 20000.0, true), PHOTONFOCUS_VENDOR_ID);
const TbModelCreator<> s80Creator("Photon Focus MV-D1024-80", PHOTONFOCUS_VENDOR_NAME,
                                  MakeCamera("Photon Focus MV-D1024-80", 2, 37000.0, false), PHOTONFOCUS_VENDOR_ID);
const TbModelCreator<> s80EvenCreator("Photon Focus MV-D1024-80 (Even Parity)", PHOTONFOCUS_VENDOR_NAME,
                                      MakeCamera("Photon Focus MV-D1024-80", 2, 37000.0, true), PHOTONFOCUS_VENDOR_ID);
const TbModelCreator<> s160Creator("Photon Focus MV-D1024-160", PHOTONFOCUS_VENDOR_NAME,
                                   MakeCamera("Photon Focus MV-D1024-160", 2, 57000.0, false), PHOTONFOCUS_VENDOR_ID);
const TbModelCreator<> s160EvenCreator("Photon Focus MV-D1024-160 (Even Parity)", PHOTONFOCUS_VENDOR_NAME,
                                       MakeCamera("Photon Focus MV-D1024-160", 2, 57000.0, true),
                                       PHOTONFOCUS_VENDOR_ID);

}  // namespace
