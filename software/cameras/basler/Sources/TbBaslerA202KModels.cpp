// The A102K and A202K models: keys, limits and the two creators.
#include "TbBaslerA202K.h"
#include "TbBaslerA202KKeys.h"
#include "TbBaslerVendor.h"
#include "TbModelCreator.h"

// Key statics, limits statics, then the creators that use them.
const TbString sKeyBaslerA202K("basler_a202k");
const TbString sKeyBaslerA102K("basler_a102k");
const TbString sKeyOffsetX("offset_x");
const TbString sKeyOffsetY("offset_y");

namespace {

// What the two models share; the sizes, taps and pixel types differ.
TbCameraLimits CommonLimits() {
  // The largest sizes and offsets, the tap quantities and the pixel types are left for the two
  // functions below to fill in.
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMinSizeY = 1;
  lLimits.mMinOffsetX = 0;
  lLimits.mMinOffsetY = 0;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 2;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 2;
  lLimits.mMinDecimationBlockX = 1;
  lLimits.mMaxDecimationBlockX = 16;
  lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 2;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 1023;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 255;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 3;
  // The index is the synchronization mode: 0, 2 and 3 are offered, the same three that LocalUpdate
  // turns into a control mode.
  lLimits.mSupportedSyncModes[0] = 1;
  lLimits.mSupportedSyncModes[1] = 0;
  lLimits.mSupportedSyncModes[2] = 1;
  lLimits.mSupportedSyncModes[3] = 1;
  lLimits.mSupportedSyncModes[4] = 0;
  lLimits.mMinExposureTime = 6;
  // This is 2^24 - 1, in microseconds; ReadCamera cuts a longer timer down to it.
  lLimits.mMaxExposureTime = 16777215;
  // Fits an exposure at its bound followed by a second timer of the same length: 1000000 /
  // 33554430 is about 0.0298.
  lLimits.mMinFrameRate = 0.0298;
  lLimits.mMaxFrameRate = 48.0;
  lLimits.mTestPatternCount = 4;
  lLimits.mImageFlipSupported = 1;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  return lLimits;
}

TbCameraLimits A102KLimits() {
  TbCameraLimits lLimits = CommonLimits();
  lLimits.mMaxSizeX = 1392;
  lLimits.mMaxSizeY = 1040;
  // The offsets end one short of the size, so at least one column and one line remain.
  lLimits.mMaxOffsetX = 1391;
  lLimits.mMaxOffsetY = 1039;
  lLimits.mMinTapQuantity = 1;
  lLimits.mMaxTapQuantity = 1;
  // Empties the list first, so that it holds just the types added here.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  // The variants build on the plain 10 bit type 0x10002: normalized adds 0x100000 and packed adds
  // 0x400000. The last argument repeats the tap count of the text.
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  return lLimits;
}

TbCameraLimits A202KLimits() {
  TbCameraLimits lLimits = CommonLimits();
  lLimits.mMaxSizeX = 1004;
  // The camera's area of interest is a multiple of 4 lines within its 1003: at most 1000. A
  // taller size Y would have the grabber wait for lines the camera never sends.
  lLimits.mMaxSizeY = 1000;
  lLimits.mMaxOffsetX = 1000;
  // Counted from the 1003 lines of the camera, not from the size limit of 1000, so the last line
  // can still be chosen as the start.
  lLimits.mMaxOffsetY = 1002;
  lLimits.mMinTapQuantity = 2;
  lLimits.mMaxTapQuantity = 2;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 2 taps"), 0x10001, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 2 taps"), 0x10002, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 2 taps"), 0x110002, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 2 taps"), 0x410002, 2);
  // Bayer types are offered for this model only.
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 8, 2 taps"), 0x20010, 2);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 10, 2 taps"), 0x20011, 2);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 10 Normalized, 2 taps"), 0x120011, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Bayer RGB 10, 2 taps"), 0x420011, 2);
  return lLimits;
}

// Must stay above the creators, which refer to these objects: statics in one file are built in the
// order of their definition.
const TbCameraLimits sA102KLimits = A102KLimits();
const TbCameraLimits sA202KLimits = A202KLimits();

// A model of the family: its limits and key.
TbModelCreator<>::Make A202KMaker(const TbCameraLimits& aLimits, const TbString& aKey) {
  // Captures by reference, so the limits and the key must live as long as the creator does. A
  // temporary passed here would leave it with a dangling reference.
  return [&aLimits, &aKey](TbGrabber* aGrabber) {
    return new (__FILE__, __LINE__) TbBaslerA202K(aGrabber, aLimits, aKey);
  };
}

const TbModelCreator<> sA102KCreator("Basler A102K", BASLER_VENDOR_NAME, A202KMaker(sA102KLimits, sKeyBaslerA102K));
const TbModelCreator<> sA202KCreator("Basler A202K", BASLER_VENDOR_NAME, A202KMaker(sA202KLimits, sKeyBaslerA202K));

}  // namespace

// Hands out the static itself, not a copy. A static initialiser in another file may run before it
// is built and must not call this.
const TbCameraLimits& TbBaslerA102KLimits() { return sA102KLimits; }
const TbCameraLimits& TbBaslerA202KLimits() { return sA202KLimits; }
