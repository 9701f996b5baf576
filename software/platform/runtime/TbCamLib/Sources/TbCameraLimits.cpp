/*
 * Holds what a camera model supports: ranges, modes and a list of pixel types with their tap
 * counts. A new object supports next to nothing, and its creator fills it in. Pixel types are
 * added ready-made or composed from family, depth and taps; the getters and HasPixelType then read
 * the list.
 */
#include "TbCameraLimits.h"

#include <string>

#include "TbPixelTypeID.h"
#include "TbResultCodes.h"

// Decimation, block and tap limits start at 1 as neutral factors; image types and synchronization
// modes all start unsupported.
TbCameraLimits::TbCameraLimits()
    : mSupportedImageTypes{0, 0},
      mMinSizeX(0), mMaxSizeX(0), mMinSizeY(0), mMaxSizeY(0),
      mMinOffsetX(0), mMaxOffsetX(0), mMinOffsetY(0), mMaxOffsetY(0),
      mMinDecimationX(1), mMaxDecimationX(1), mMinDecimationY(1), mMaxDecimationY(1),
      mMinDecimationBlockX(1), mMaxDecimationBlockX(1), mMinDecimationBlockY(1),
      mMaxDecimationBlockY(1),
      mMinTapQuantity(1), mMaxTapQuantity(1),
      mMinBlackLevel(0), mMaxBlackLevel(0),
      mGainQuantity(0),
      mMinGain(0), mMaxGain(0), mMinOffset(0), mMaxOffset(0),
      mMinDigitalShift(0), mMaxDigitalShift(0),
      mSupportedSyncModes{0, 0, 0, 0, 0},
      mMinExposureTime(0), mMaxExposureTime(0),
      mMinFrameRate(0.0), mMaxFrameRate(0.0),
      mTestPatternCount(0),
      mImageFlipSupported(0),
      mLimitFlag1(0), mLimitFlag2(0), mLimitFlag3(1) {}

void TbCameraLimits::ClearPixelTypes() { mPixelTypes.clear(); }

// Duplicates are not filtered, and the order of the calls fixes the index of each entry.
ULONG TbCameraLimits::AddPixelTypeInfo(const TbString& aLabel, LONGLONG aPixelType,
                                       UCHAR aTaps) {
  mPixelTypes.push_back(PixelTypeInfo{aLabel, aPixelType, aTaps});
  return TB_RESULT_OK;
}

// Grey, 12 bits, 2 taps and aFlag set give GRAYSCALE_12 with the normalized and dual tap flags,
// labelled "Grayscale 12 Normalized, 2 taps". An unknown family or depth returns before anything
// is added.
ULONG TbCameraLimits::AddPixelTypeInfo(LONGLONG aFamily, ULONG aBitDepth, UCHAR aTaps,
                                       bool aFlag) {
  using ID = TbPixelTypeID;
  LONGLONG lType = 0;
  std::string lLabel;
  if (aFamily == ID::FAMILY_GRAYSCALE) {
    switch (aBitDepth) {
      case 8: lType = ID::GRAYSCALE_8; break;
      case 10: lType = ID::GRAYSCALE_10; break;
      case 12: lType = ID::GRAYSCALE_12; break;
      case 14: lType = ID::GRAYSCALE_14; break;
      case 16: lType = ID::GRAYSCALE_16; break;
      default: return TB_RESULT_INVALID_ARGUMENT;
    }
    lLabel = "Grayscale " + std::to_string(aBitDepth);
  } else if (aFamily == ID::FAMILY_COLOR) {
    // For colour the depth also selects the layout: 8 to 12 bits mean Bayer, 16 and more RGB.
    switch (aBitDepth) {
      case 8: lType = ID::BAYER_GRBG_8; break;
      case 10: lType = ID::BAYER_GRBG_10; break;
      case 12: lType = ID::BAYER_GRBG_12; break;
      case 16: lType = ID::RGB_16; break;
      case 24: lType = ID::RGB_24; break;
      case 32: lType = ID::RGB_32; break;
      case 48: lType = ID::RGB_48; break;
      case 64: lType = ID::RGB_64; break;
      default: return TB_RESULT_INVALID_ARGUMENT;
    }
    lLabel = (ID::IsBayer(lType) ? "Bayer " : "RGB ") + std::to_string(aBitDepth);
  } else {
    return TB_RESULT_INVALID_ARGUMENT;
  }
  // Only grey and Bayer samples wider than 8 bits sit in a word they can be aligned in.
  const bool lWideSamples = (ID::IsGrayscale(lType) || ID::IsBayer(lType)) && aBitDepth > 8;
  if (aFlag && lWideSamples) {
    lType |= ID::FLAG_NORMALIZED;
    lLabel += " Normalized";
  }
  // The flag only tells one tap from several; the exact count is kept in the entry.
  if (aTaps >= 2) lType |= ID::TAP_DUAL;
  lLabel += ", " + std::to_string(aTaps) + " taps";
  return AddPixelTypeInfo(TbString(lLabel.c_str()), lType, aTaps);
}

// An index past the end gives 0 and no error.
LONGLONG TbCameraLimits::GetPixelTypeID(ULONG aIndex) const {
  return aIndex < mPixelTypes.size() ? mPixelTypes[aIndex].mPixelType : 0;
}

const TbString& TbCameraLimits::GetPixelTypeLabel(ULONG aIndex) const {
  // Static, so the returned reference stays valid after the call.
  static const TbString lEmpty;
  return aIndex < mPixelTypes.size() ? mPixelTypes[aIndex].mLabel : lEmpty;
}

UCHAR TbCameraLimits::GetPixelTypeTaps(ULONG aIndex) const {
  return aIndex < mPixelTypes.size() ? mPixelTypes[aIndex].mTaps : 0;
}

// Compares the whole identifier, including the normalized and dual tap flags.
bool TbCameraLimits::HasPixelType(LONGLONG aPixelType, UCHAR aTaps) const {
  for (const PixelTypeInfo& lInfo : mPixelTypes) {
    if (lInfo.mPixelType == aPixelType && lInfo.mTaps == aTaps) return true;
  }
  return false;
}
