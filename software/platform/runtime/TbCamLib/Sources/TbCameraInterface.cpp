// The camera base: standard parameters with ranges from the limits, the grabber update, the
// buffer and the pixel type.
#include "TbCameraInterface.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "TbCameraLVDS.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbPixelConverter.h"
#include "TbPixelTypeFactory.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"

namespace {

constexpr LONGLONG kInt64Min = -0x7FFFFFFFFFFFFFFFLL - 1;
constexpr LONGLONG kInt64Max = 0x7FFFFFFFFFFFFFFFLL;

// A range as the limits give it; a reversed pair is taken as the single value of its minimum.
std::pair<LONGLONG, LONGLONG> Range(LONGLONG aMinimum, LONGLONG aMaximum) {
  return {aMinimum, std::max(aMinimum, aMaximum)};
}

}  // namespace

TbCameraInterface::TbCameraInterface(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbPersistentRepository("Camera", 0), mGrabber(aGrabber), mLimits(aLimits) {
  if (mGrabber == nullptr) {
    SetErrorInfo("Invalid grabber", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
    return;
  }
  AddStandardParameters();
}

TbCameraInterface::~TbCameraInterface() = default;

ULONG TbCameraInterface::AddStandardParameters() {
  const TbCameraLimits& l = mLimits;
  struct Integer {
    const char* mName;
    ULONG mIdentifier;
    ULONG mType;
    std::pair<LONGLONG, LONGLONG> mRange;
  };
  const ULONG lDefaultImageType = l.mSupportedImageTypes[1] != 0 || l.mSupportedImageTypes[0] == 0 ? 1 : 0;
  const Integer lIntegers[] = {
      {"SizeX", TB_CAMERA_SIZE_X, TB_PARAMETER_ULONG, Range(l.mMinSizeX, l.mMaxSizeX)},
      {"SizeY", TB_CAMERA_SIZE_Y, TB_PARAMETER_ULONG, Range(l.mMinSizeY, l.mMaxSizeY)},
      {"OffsetX", TB_CAMERA_OFFSET_X, TB_PARAMETER_ULONG, Range(l.mMinOffsetX, l.mMaxOffsetX)},
      {"OffsetY", TB_CAMERA_OFFSET_Y, TB_PARAMETER_ULONG, Range(l.mMinOffsetY, l.mMaxOffsetY)},
      {"DecimationX", TB_CAMERA_DECIMATION_X, TB_PARAMETER_USHORT, Range(l.mMinDecimationX, l.mMaxDecimationX)},
      {"DecimationY", TB_CAMERA_DECIMATION_Y, TB_PARAMETER_USHORT, Range(l.mMinDecimationY, l.mMaxDecimationY)},
      {"DecimationBlockX", TB_CAMERA_DECIMATION_BLOCK_X, TB_PARAMETER_USHORT,
       Range(l.mMinDecimationBlockX, l.mMaxDecimationBlockX)},
      {"DecimationBlockY", TB_CAMERA_DECIMATION_BLOCK_Y, TB_PARAMETER_USHORT,
       Range(l.mMinDecimationBlockY, l.mMaxDecimationBlockY)},
      {"BinningX", TB_CAMERA_BINNING_X, TB_PARAMETER_USHORT, Range(l.mMinDecimationBlockX, l.mMaxDecimationBlockX)},
      {"BinningY", TB_CAMERA_BINNING_Y, TB_PARAMETER_USHORT, Range(l.mMinDecimationBlockY, l.mMaxDecimationBlockY)},
      {"PixelType", TB_CAMERA_PIXEL_TYPE, TB_PARAMETER_INT, {kInt64Min, kInt64Max}},
      {"TapQuantity", TB_CAMERA_TAP_QUANTITY, TB_PARAMETER_UCHAR, Range(l.mMinTapQuantity, l.mMaxTapQuantity)},
      {"ImageType", TB_CAMERA_IMAGE_TYPE, TB_PARAMETER_ULONG, {0, 1}},
      {"SynchronizationMode", TB_CAMERA_SYNCHRONIZATION_MODE, TB_PARAMETER_ULONG, {0, 4}},
      {"ExposureTime", TB_CAMERA_EXPOSURE_TIME, TB_PARAMETER_ULONG, Range(l.mMinExposureTime, l.mMaxExposureTime)},
      {"DigitalShift", TB_CAMERA_DIGITAL_SHIFT, TB_PARAMETER_USHORT, Range(l.mMinDigitalShift, l.mMaxDigitalShift)},
      {"TestPattern", TB_CAMERA_TEST_PATTERN, TB_PARAMETER_USHORT, {0, l.mTestPatternCount}},
      {"ImageFlip", TB_CAMERA_IMAGE_FLIP, TB_PARAMETER_BOOL, {0, l.mImageFlipSupported != 0 ? 1 : 0}},
      {"BlackLevel", TB_CAMERA_BLACK_LEVEL, TB_PARAMETER_USHORT, Range(l.mMinBlackLevel, l.mMaxBlackLevel)},
      {"ModelFlag", TB_CAMERA_MODEL_FLAG, TB_PARAMETER_BOOL, {0, 1}},
      {"BayerFilter", TB_CAMERA_BAYER_FILTER, TB_PARAMETER_ULONG, {0, 0xFFFFFFFFLL}},
      {"BayerEnabled", TB_CAMERA_BAYER_ENABLED, TB_PARAMETER_BOOL, {0, 1}},
      {"DisplayFlags", TB_CAMERA_DISPLAY_FLAGS, TB_PARAMETER_ULONG, {0, 0xFFFFFFFFLL}},
  };
  for (const Integer& lParameter : lIntegers) {
    LONGLONG lDefault = lParameter.mRange.first;
    if (lParameter.mIdentifier == TB_CAMERA_PIXEL_TYPE) {
      lDefault = l.GetPixelTypeCount() != 0 ? l.GetPixelTypeID(0) : TbPixelTypeID::GRAYSCALE_8;
    } else if (lParameter.mIdentifier == TB_CAMERA_IMAGE_TYPE) {
      lDefault = lDefaultImageType;
    } else if (lParameter.mIdentifier == TB_CAMERA_SYNCHRONIZATION_MODE) {
      lDefault = 0;
      while (lDefault < 4 && l.mSupportedSyncModes[lDefault] == 0) ++lDefault;
      if (l.mSupportedSyncModes[lDefault] == 0) lDefault = 0;
    }
    const ULONG lResult = AddParameter(lParameter.mName, lParameter.mType, lParameter.mRange.first,
                                       lParameter.mRange.second, lParameter.mIdentifier, lDefault);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  ULONG lResult = AddParameter("FrameRate", TB_PARAMETER_DOUBLE, l.mMinFrameRate,
                               std::max(l.mMinFrameRate, l.mMaxFrameRate), TB_CAMERA_FRAME_RATE,
                               l.mMinFrameRate);
  if (lResult != TB_RESULT_OK) return lResult;
  const char* const lTexts[] = {"Vendor", "CameraModel", "ProductID", "SerialNumber"};
  for (ULONG lAt = 0; lAt < 4; ++lAt) {
    lResult = AddParameter(lTexts[lAt], TB_PARAMETER_STRING, TB_CAMERA_VENDOR + lAt, TbString());
    if (lResult != TB_RESULT_OK) return lResult;
  }
  for (USHORT lChannel = 1; lChannel <= l.mGainQuantity && lChannel <= 0x1F; ++lChannel) {
    const std::string lLetter(1, static_cast<char>('A' + lChannel - 1));
    lResult = AddParameter(("Gain" + lLetter).c_str(), TB_PARAMETER_LONG, LONGLONG{l.mMinGain},
                           LONGLONG{std::max(l.mMinGain, l.mMaxGain)}, TB_CAMERA_GAIN + lChannel,
                           LONGLONG{l.mMinGain});
    if (lResult != TB_RESULT_OK) return lResult;
    lResult = AddParameter(("Offset" + lLetter).c_str(), TB_PARAMETER_LONG, LONGLONG{l.mMinOffset},
                           LONGLONG{std::max(l.mMinOffset, l.mMaxOffset)}, TB_CAMERA_OFFSET + lChannel,
                           LONGLONG{l.mMinOffset});
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

TbGrabber& TbCameraInterface::GetGrabber() const { return *mGrabber; }

const TbCameraLimits& TbCameraInterface::GetLimits() const { return mLimits; }

ULONG TbCameraInterface::UpdateToCamera(bool aFlag) const { return InternalUpdate(aFlag); }

ULONG TbCameraInterface::LocalUpdate(bool) const { return TB_RESULT_OK; }

bool TbCameraInterface::SupportsPixelType(const LONGLONG& aPixelType, UCHAR aTaps) const {
  return mLimits.HasPixelType(aPixelType, aTaps);
}

ULONG TbCameraInterface::GetEffectivePixelType(LONGLONG& aPixelType) const {
  return GetPixelType(aPixelType);
}

ULONG TbCameraInterface::SetupBuffer(TbImageBuffer& aBuffer) const {
  ULONG lSizeX = 0;
  ULONG lSizeY = 0;
  LONGLONG lPixelType = 0;
  if (GetParameter(TB_CAMERA_SIZE_X, lSizeX) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_SIZE_Y, lSizeY) != TB_RESULT_OK ||
      GetEffectivePixelType(lPixelType) != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  if (aBuffer.SetCapacity(lSizeX, lSizeY, lPixelType) != TB_RESULT_OK) return SetErrorInfo(aBuffer);
  return TB_RESULT_OK;
}

TbRGBFilter& TbCameraInterface::GetRGBFilter() const { return mRGBFilter; }

ULONG TbCameraInterface::ResetCamera() { return TB_RESULT_OK; }

ULONG TbCameraInterface::SetBayerFilter(ULONG aFlag, bool aEnabled) {
  assert((aFlag & (TbPixelConverter::FLAG_BAYER_GRBG | TbPixelConverter::FLAG_BAYER_GBRG |
                   TbPixelConverter::FLAG_BAYER_RGGB | TbPixelConverter::FLAG_BAYER_BGGR)) != 0);
  ULONG lResult = SetParameter(TB_CAMERA_BAYER_FILTER, aFlag, false);
  if (lResult == TB_RESULT_OK) lResult = SetParameter(TB_CAMERA_BAYER_ENABLED, aEnabled, false);
  return lResult;
}

ULONG TbCameraInterface::InternalUpdate(bool) const {
  TbGrabber& lGrabber = GetGrabber();
  ULONG lSizeX = 0, lSizeY = 0, lOffsetX = 0, lOffsetY = 0, lImageType = 1;
  USHORT lDecimationX = 1, lDecimationY = 1, lBlockX = 1, lBlockY = 1;
  UCHAR lTaps = 1;
  LONGLONG lPixelType = 0;
  if (GetParameter(TB_CAMERA_SIZE_X, lSizeX) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_SIZE_Y, lSizeY) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_OFFSET_X, lOffsetX) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_OFFSET_Y, lOffsetY) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_DECIMATION_X, lDecimationX) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_DECIMATION_Y, lDecimationY) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_DECIMATION_BLOCK_X, lBlockX) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_DECIMATION_BLOCK_Y, lBlockY) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_TAP_QUANTITY, lTaps) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_IMAGE_TYPE, lImageType) != TB_RESULT_OK ||
      GetEffectivePixelType(lPixelType) != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  const TbPixelType& lType = TbPixelTypeFactory::GetPixelType(lPixelType);
  const USHORT lDepth = std::max<USHORT>(8, lType.GetPixelBitSize());
  // Every value the grabber refuses ends the update with the grabber's error.
  const auto lSet = [&](ULONG aIdentifier, auto aValue) {
    return lGrabber.SetParameter(aIdentifier, aValue, false) == TB_RESULT_OK;
  };
  const bool lSet1 = lSet(TB_GRABBER_SIZE_X, lSizeX) && lSet(TB_GRABBER_SIZE_Y, lSizeY) &&
                     lSet(TB_GRABBER_OFFSET_X, lOffsetX) && lSet(TB_GRABBER_OFFSET_Y, lOffsetY) &&
                     lSet(TB_GRABBER_DECIMATION_X, lDecimationX) &&
                     lSet(TB_GRABBER_DECIMATION_Y, lDecimationY) &&
                     lSet(TB_GRABBER_DECIMATION_BLOCK_X, lBlockX) &&
                     lSet(TB_GRABBER_DECIMATION_BLOCK_Y, lBlockY) &&
                     lSet(TB_GRABBER_PIXEL_DEPTH, lDepth) &&
                     lSet(TB_GRABBER_TAP_QUANTITY, static_cast<USHORT>(lTaps)) &&
                     lSet(TB_GRABBER_NORMALIZED, (lPixelType & TbPixelTypeID::FLAG_NORMALIZED) != 0) &&
                     lSet(TB_GRABBER_PACKED, (lPixelType & TbPixelTypeID::FLAG_PACKED) != 0) &&
                     lSet(TB_GRABBER_LINE_SCAN, lImageType == 0);
  if (!lSet1) return SetErrorInfo(lGrabber);
  // A multicast slave leaves the device to its master.
  if (lGrabber.IsConnected() && !lGrabber.IsMulticastSlave() && lGrabber.SaveConfig() != TB_RESULT_OK) {
    return SetErrorInfo(lGrabber);
  }
  return TB_RESULT_OK;
}

ULONG TbCameraInterface::OnParameterGet(ULONG aIndex, ULONG aIdentifier, const TbString& aName) {
  return TbPersistentRepository::OnParameterGet(aIndex, aIdentifier, aName);
}

ULONG TbCameraInterface::OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName,
                                        bool aNotifyOnly, const TbString& aValueText,
                                        LONGLONG aValue, double aRealValue) {
  if (aIdentifier == TB_CAMERA_SYNCHRONIZATION_MODE &&
      (aValue < 0 || aValue > 4 || mLimits.mSupportedSyncModes[aValue] == 0)) {
    const std::string lText = "Synchronization mode " + std::to_string(aValue) + " is not supported";
    return SetErrorInfo(lText.c_str(), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aIdentifier == TB_CAMERA_IMAGE_TYPE && (aValue < 0 || aValue > 1 || mLimits.mSupportedImageTypes[aValue] == 0)) {
    return SetErrorInfo(aValue == 0 ? "Line scan is not supported" : "Area scan is not supported",
                        TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  return TbPersistentRepository::OnParameterSet(aIndex, aIdentifier, aName, aNotifyOnly, aValueText,
                                                aValue, aRealValue);
}

ULONG TbCameraInterface::OnParameterChanged(ULONG aIndex, ULONG aIdentifier, const TbString& aName,
                                            const TbString& aValueText, LONGLONG aValue,
                                            double aRealValue) {
  return TbPersistentRepository::OnParameterChanged(aIndex, aIdentifier, aName, aValueText, aValue,
                                                    aRealValue);
}

// The camera class by its base, so the base classes keep their slots to themselves.
const char* TbCameraInterface::GetCameraClass() const {
  if (dynamic_cast<const TbCameraLVDS*>(this) != nullptr) return "LVDS";
  if (dynamic_cast<const TbCameraLink*>(this) != nullptr) return "Camera Link";
  return "Generic";
}
