// What one camera model supports: a plain value that a plug-in fills field by field and hands
// to the camera base, which keeps its own copy.
//
// Choices of this implementation:
// - The default constructor gives ranges of 0 to 0, except decimation, decimation block and tap
//   quantity (1 to 1); every flag is 0 but mLimitFlag3, which is 1. mLimitFlag1 and
//   mLimitFlag2 are kept and not interpreted; mLimitFlag3 is kept for the camera base.
// - AddPixelTypeInfo (family, bits, taps, flag) builds the identifier and the label: the grey
//   family (0x10000) takes 8, 10, 12, 14 and 16 bits; the colour family (0x20000) takes 8, 10 and
//   12 bits as Bayer mosaics (GRBG) and 16, 24, 32, 48 and 64 bits as RGB. The flag asks for
//   normalised (MSB-aligned) samples and counts only for 10 to 16 bits per sample; two taps or
//   more add the dual-tap arrangement. Labels read "Grayscale 10 Normalized, 2 taps". Another
//   family or depth adds nothing and gives 18.
#pragma once

#include <vector>

#include "TbString.h"
#include "Win32Types.h"

class TbCameraLimits {
 public:
  // One entry of the pixel-type list; entry 0 is the model's default pixel type.
  struct PixelTypeInfo {
    TbString mLabel;
    LONGLONG mPixelType = 0;
    UCHAR mTaps = 0;
  };

  TbCameraLimits();

  void ClearPixelTypes();
  ULONG AddPixelTypeInfo(const TbString& aLabel, LONGLONG aPixelType, UCHAR aTaps);
  ULONG AddPixelTypeInfo(LONGLONG aFamily, ULONG aBitDepth, UCHAR aTaps, bool aFlag);
  ULONG GetPixelTypeCount() const { return static_cast<ULONG>(mPixelTypes.size()); }
  // 0 for an index past the list.
  LONGLONG GetPixelTypeID(ULONG aIndex) const;
  // An empty label and 0 taps for an index past the list.
  const TbString& GetPixelTypeLabel(ULONG aIndex) const;
  UCHAR GetPixelTypeTaps(ULONG aIndex) const;
  // Whether the list holds that identifier with that tap count.
  bool HasPixelType(LONGLONG aPixelType, UCHAR aTaps) const;

  ULONG mSupportedImageTypes[2];  // 0 line scan, 1 area scan; 1 = supported
  ULONG mMinSizeX, mMaxSizeX;
  ULONG mMinSizeY, mMaxSizeY;
  ULONG mMinOffsetX, mMaxOffsetX;
  ULONG mMinOffsetY, mMaxOffsetY;
  USHORT mMinDecimationX, mMaxDecimationX, mMinDecimationY, mMaxDecimationY;
  USHORT mMinDecimationBlockX, mMaxDecimationBlockX, mMinDecimationBlockY, mMaxDecimationBlockY;
  UCHAR mMinTapQuantity, mMaxTapQuantity;
  USHORT mMinBlackLevel, mMaxBlackLevel;
  USHORT mGainQuantity;  // gain and offset channels, numbered from 1
  LONG mMinGain, mMaxGain;
  LONG mMinOffset, mMaxOffset;
  USHORT mMinDigitalShift, mMaxDigitalShift;
  // Indexed by synchronisation mode: 0 free-run programmable, 1 free-run edge-controlled,
  // 2 external-sync level-controlled, 3 external-sync programmable, 4 external-sync
  // edge-controlled; 1 = supported.
  ULONG mSupportedSyncModes[5];
  ULONG mMinExposureTime, mMaxExposureTime;
  double mMinFrameRate, mMaxFrameRate;
  USHORT mTestPatternCount;
  ULONG mImageFlipSupported;
  ULONG mLimitFlag1, mLimitFlag2;
  ULONG mLimitFlag3;

 private:
  std::vector<PixelTypeInfo> mPixelTypes;
};
