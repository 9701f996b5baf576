// The camera base: standard parameters with ranges from the limits, the grabber update, the
// buffer and the pixel type.
#include "TbCameraInterface.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <string>

#include "TbCameraLVDS.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbGrabberRegisters.h"
#include "TbImageBuffer.h"
#include "TbPixelConverter.h"
#include "TbPixelTypeFactory.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"

namespace {

// Written as the negated maximum less one, because the magnitude of the minimum does not fit in a
// LONGLONG literal.
constexpr LONGLONG kInt64Min = -0x7FFFFFFFFFFFFFFFLL - 1;
constexpr LONGLONG kInt64Max = 0x7FFFFFFFFFFFFFFFLL;
// Gain and offset channels stop at the letters A to the 31st.
constexpr USHORT MAX_CHANNELS = 0x1F;

// The bits per pixel the grabber is given: the pixel's bit size, or its whole bytes when they
// hold several samples of that size (the colour line formats with three or four samples).
USHORT GrabberDepth(const TbPixelType& aType) {
  // Three 8-bit samples in 3 bytes give 24 >= 16, so the depth is 24. One 12-bit sample in 2 bytes
  // gives 16 < 24, so it stays 12. A bit size of 0 would pass the comparison with any byte size,
  // so it is excluded first and ends as 8.
  const USHORT lBits = aType.GetPixelBitSize();
  const USHORT lBytes = aType.GetPixelByteSize();
  if (!aType.IsPacked() && lBits != 0 && lBytes * 8 >= 2 * lBits) return static_cast<USHORT>(lBytes * 8);
  return std::max<USHORT>(8, lBits);
}

// A range as the limits give it; a reversed pair is taken as the single value of its minimum.
std::pair<LONGLONG, LONGLONG> Range(LONGLONG aMinimum, LONGLONG aMaximum) {
  return {aMinimum, std::max(aMinimum, aMaximum)};
}

}  // namespace

// A null grabber still leaves a constructed object, but one with error info set and no standard
// parameters. The constructor of TbCameraLink tests that error before it adds parameters of its
// own.
TbCameraInterface::TbCameraInterface(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbPersistentRepository("Camera", 0), mGrabber(aGrabber), mLimits(aLimits) {
  if (mGrabber == nullptr) {
    SetErrorInfo("Invalid grabber", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
    return;
  }
  AddStandardParameters();
}

TbCameraInterface::~TbCameraInterface() = default;

// Turns the limits into a list of identifier and range. ApplyLimits compares two such lists
// position by position, so the order must not depend on the values of the limits.
std::vector<TbCameraInterface::LimitRange> TbCameraInterface::LimitRanges(const TbCameraLimits& aLimits) {
  const TbCameraLimits& l = aLimits;
  const auto lMake = [](ULONG aIdentifier, LONGLONG aMinimum, LONGLONG aMaximum) {
    const auto lRange = Range(aMinimum, aMaximum);
    return LimitRange{aIdentifier, lRange.first, lRange.second};
  };
  // Binning has no limits of its own and takes those of the decimation blocks. The test pattern
  // runs from 0 up to and including the count, and an unsupported image flip gets the range 0 to
  // 0, which leaves it no other value.
  std::vector<LimitRange> lRanges = {
      lMake(TB_CAMERA_SIZE_X, l.mMinSizeX, l.mMaxSizeX),
      lMake(TB_CAMERA_SIZE_Y, l.mMinSizeY, l.mMaxSizeY),
      lMake(TB_CAMERA_OFFSET_X, l.mMinOffsetX, l.mMaxOffsetX),
      lMake(TB_CAMERA_OFFSET_Y, l.mMinOffsetY, l.mMaxOffsetY),
      lMake(TB_CAMERA_DECIMATION_X, l.mMinDecimationX, l.mMaxDecimationX),
      lMake(TB_CAMERA_DECIMATION_Y, l.mMinDecimationY, l.mMaxDecimationY),
      lMake(TB_CAMERA_DECIMATION_BLOCK_X, l.mMinDecimationBlockX, l.mMaxDecimationBlockX),
      lMake(TB_CAMERA_DECIMATION_BLOCK_Y, l.mMinDecimationBlockY, l.mMaxDecimationBlockY),
      lMake(TB_CAMERA_BINNING_X, l.mMinDecimationBlockX, l.mMaxDecimationBlockX),
      lMake(TB_CAMERA_BINNING_Y, l.mMinDecimationBlockY, l.mMaxDecimationBlockY),
      lMake(TB_CAMERA_TAP_QUANTITY, l.mMinTapQuantity, l.mMaxTapQuantity),
      lMake(TB_CAMERA_EXPOSURE_TIME, l.mMinExposureTime, l.mMaxExposureTime),
      lMake(TB_CAMERA_DIGITAL_SHIFT, l.mMinDigitalShift, l.mMaxDigitalShift),
      lMake(TB_CAMERA_TEST_PATTERN, 0, l.mTestPatternCount),
      lMake(TB_CAMERA_IMAGE_FLIP, 0, l.mImageFlipSupported != 0 ? 1 : 0),
      lMake(TB_CAMERA_BLACK_LEVEL, l.mMinBlackLevel, l.mMaxBlackLevel),
  };
  // Channels count from 1, so the first gain is TB_CAMERA_GAIN + 1. They come last because their
  // number varies; the entries before them keep their positions whatever the gain quantity is.
  for (USHORT lChannel = 1; lChannel <= l.mGainQuantity && lChannel <= MAX_CHANNELS; ++lChannel) {
    lRanges.push_back(lMake(TB_CAMERA_GAIN + lChannel, l.mMinGain, l.mMaxGain));
    lRanges.push_back(lMake(TB_CAMERA_OFFSET + lChannel, l.mMinOffset, l.mMaxOffset));
  }
  return lRanges;
}

// Registers the integers, the frame rate, the texts and then the channels, and returns the first
// error at once. Parameters added before a failure stay in the repository.
ULONG TbCameraInterface::AddStandardParameters() {
  const TbCameraLimits& l = mLimits;
  const std::vector<LimitRange> lLimited = LimitRanges(l);
  // An identifier that LimitRanges does not list gets 0 to 0, so a limited parameter added to the
  // table below needs an entry there too.
  const auto lLimitOf = [&](ULONG aIdentifier) -> std::pair<LONGLONG, LONGLONG> {
    for (const LimitRange& lRange : lLimited) {
      if (lRange.mIdentifier == aIdentifier) return {lRange.mMinimum, lRange.mMaximum};
    }
    return {0, 0};
  };
  struct Integer {
    const char* mName;
    ULONG mIdentifier;
    ULONG mType;
    std::pair<LONGLONG, LONGLONG> mRange;
  };
  // Type 1 is area scan and type 0 line scan. Line scan becomes the default only when it is the
  // one supported type: {1, 0} gives 0, while {1, 1} and {0, 0} both give 1.
  const ULONG lDefaultImageType = l.mSupportedImageTypes[1] != 0 || l.mSupportedImageTypes[0] == 0 ? 1 : 0;
  // PixelType takes the whole LONGLONG range because its values are identifiers and not amounts.
  // ImageType and SynchronizationMode get their full span here; OnParameterSet refuses the values
  // inside it that the limits do not support.
  const Integer lIntegers[] = {
      {"SizeX", TB_CAMERA_SIZE_X, TB_PARAMETER_ULONG, lLimitOf(TB_CAMERA_SIZE_X)},
      {"SizeY", TB_CAMERA_SIZE_Y, TB_PARAMETER_ULONG, lLimitOf(TB_CAMERA_SIZE_Y)},
      {"OffsetX", TB_CAMERA_OFFSET_X, TB_PARAMETER_ULONG, lLimitOf(TB_CAMERA_OFFSET_X)},
      {"OffsetY", TB_CAMERA_OFFSET_Y, TB_PARAMETER_ULONG, lLimitOf(TB_CAMERA_OFFSET_Y)},
      {"DecimationX", TB_CAMERA_DECIMATION_X, TB_PARAMETER_USHORT, lLimitOf(TB_CAMERA_DECIMATION_X)},
      {"DecimationY", TB_CAMERA_DECIMATION_Y, TB_PARAMETER_USHORT, lLimitOf(TB_CAMERA_DECIMATION_Y)},
      {"DecimationBlockX", TB_CAMERA_DECIMATION_BLOCK_X, TB_PARAMETER_USHORT,
       lLimitOf(TB_CAMERA_DECIMATION_BLOCK_X)},
      {"DecimationBlockY", TB_CAMERA_DECIMATION_BLOCK_Y, TB_PARAMETER_USHORT,
       lLimitOf(TB_CAMERA_DECIMATION_BLOCK_Y)},
      {"BinningX", TB_CAMERA_BINNING_X, TB_PARAMETER_USHORT, lLimitOf(TB_CAMERA_BINNING_X)},
      {"BinningY", TB_CAMERA_BINNING_Y, TB_PARAMETER_USHORT, lLimitOf(TB_CAMERA_BINNING_Y)},
      {"PixelType", TB_CAMERA_PIXEL_TYPE, TB_PARAMETER_INT, {kInt64Min, kInt64Max}},
      {"TapQuantity", TB_CAMERA_TAP_QUANTITY, TB_PARAMETER_UCHAR, lLimitOf(TB_CAMERA_TAP_QUANTITY)},
      {"ImageType", TB_CAMERA_IMAGE_TYPE, TB_PARAMETER_ULONG, {0, 1}},
      {"SynchronizationMode", TB_CAMERA_SYNCHRONIZATION_MODE, TB_PARAMETER_ULONG, {0, 4}},
      {"ExposureTime", TB_CAMERA_EXPOSURE_TIME, TB_PARAMETER_ULONG, lLimitOf(TB_CAMERA_EXPOSURE_TIME)},
      {"DigitalShift", TB_CAMERA_DIGITAL_SHIFT, TB_PARAMETER_USHORT, lLimitOf(TB_CAMERA_DIGITAL_SHIFT)},
      {"TestPattern", TB_CAMERA_TEST_PATTERN, TB_PARAMETER_USHORT, lLimitOf(TB_CAMERA_TEST_PATTERN)},
      {"ImageFlip", TB_CAMERA_IMAGE_FLIP, TB_PARAMETER_BOOL, lLimitOf(TB_CAMERA_IMAGE_FLIP)},
      {"BlackLevel", TB_CAMERA_BLACK_LEVEL, TB_PARAMETER_USHORT, lLimitOf(TB_CAMERA_BLACK_LEVEL)},
      {"ModelFlag", TB_CAMERA_MODEL_FLAG, TB_PARAMETER_BOOL, {0, 1}},
      {"BayerFilter", TB_CAMERA_BAYER_FILTER, TB_PARAMETER_ULONG, {0, 0xFFFFFFFFLL}},
      {"BayerEnabled", TB_CAMERA_BAYER_ENABLED, TB_PARAMETER_BOOL, {0, 1}},
      {"DisplayFlags", TB_CAMERA_DISPLAY_FLAGS, TB_PARAMETER_ULONG, {0, 0xFFFFFFFFLL}},
  };
  for (const Integer& lParameter : lIntegers) {
    // The minimum serves as default unless one of the cases below picks another value.
    LONGLONG lDefault = lParameter.mRange.first;
    // A camera starts with its whole image until it reports a window of its own.
    if (lParameter.mIdentifier == TB_CAMERA_SIZE_X || lParameter.mIdentifier == TB_CAMERA_SIZE_Y) {
      lDefault = lParameter.mRange.second;
    } else if (lParameter.mIdentifier == TB_CAMERA_PIXEL_TYPE) {
      // The first listed pixel type is the default, so the order of the AddPixelTypeInfo calls
      // matters. An empty list falls back to 8-bit grey.
      lDefault = l.GetPixelTypeCount() != 0 ? l.GetPixelTypeID(0) : TbPixelTypeID::GRAYSCALE_8;
    } else if (lParameter.mIdentifier == TB_CAMERA_IMAGE_TYPE) {
      lDefault = lDefaultImageType;
    } else if (lParameter.mIdentifier == TB_CAMERA_SYNCHRONIZATION_MODE) {
      // Finds the lowest supported mode: {0, 0, 1, 0, 0} gives 2. The search stops at 4, the last
      // index, without having tested it, so the line after the loop does that and falls back to 0
      // when no mode is supported.
      lDefault = 0;
      while (lDefault < 4 && l.mSupportedSyncModes[lDefault] == 0) ++lDefault;
      if (l.mSupportedSyncModes[lDefault] == 0) lDefault = 0;
    }
    const ULONG lResult = AddParameter(lParameter.mName, lParameter.mType, lParameter.mRange.first,
                                       lParameter.mRange.second, lParameter.mIdentifier, lDefault);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  // The rule of Range for doubles: a maximum below the minimum is raised to it.
  const double lMaxFrameRate = std::max(l.mMinFrameRate, l.mMaxFrameRate);
  ULONG lResult = AddParameter("FrameRate", TB_PARAMETER_DOUBLE, l.mMinFrameRate, lMaxFrameRate,
                               TB_CAMERA_FRAME_RATE, l.mMinFrameRate);
  if (lResult != TB_RESULT_OK) return lResult;
  const char* const lTexts[] = {"Vendor", "CameraModel", "ProductID", "SerialNumber"};
  // The texts take consecutive identifiers from TB_CAMERA_VENDOR on, so the order of lTexts must
  // match the order of those identifiers; ProductID, for example, is TB_CAMERA_VENDOR + 2.
  for (ULONG lAt = 0; lAt < 4; ++lAt) {
    lResult = AddParameter(lTexts[lAt], TB_PARAMETER_STRING, TB_CAMERA_VENDOR + lAt, TbString());
    if (lResult != TB_RESULT_OK) return lResult;
  }
  for (USHORT lChannel = 1; lChannel <= l.mGainQuantity && lChannel <= MAX_CHANNELS; ++lChannel) {
    // The identifier counts from 1 but the letter from A, hence the minus one: channel 3 becomes
    // GainC and OffsetC.
    const std::string lLetter(1, static_cast<char>('A' + lChannel - 1));
    const auto lGain = lLimitOf(TB_CAMERA_GAIN + lChannel);
    lResult = AddParameter(("Gain" + lLetter).c_str(), TB_PARAMETER_LONG, lGain.first, lGain.second,
                           TB_CAMERA_GAIN + lChannel, lGain.first);
    if (lResult != TB_RESULT_OK) return lResult;
    const auto lOffset = lLimitOf(TB_CAMERA_OFFSET + lChannel);
    lResult = AddParameter(("Offset" + lLetter).c_str(), TB_PARAMETER_LONG, lOffset.first,
                           lOffset.second, TB_CAMERA_OFFSET + lChannel, lOffset.first);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  // Recorded only once all parameters exist. After an early return mAppliedRanges stays empty,
  // which keeps ApplyLimits from setting ranges on an incomplete set of parameters.
  mAppliedRanges = lLimited;
  mAppliedFrameRates = {l.mMinFrameRate, lMaxFrameRate};
  return TB_RESULT_OK;
}

// Brings the repository's ranges in line with mLimits when these have changed since the last call.
// It runs on demand from the by-index methods below, so code that changes the limits need not
// announce it. It is const because the range queries are, and reaches the repository through the
// const_cast.
void TbCameraInterface::ApplyLimits() const {
  // Nothing to follow before the standard parameters exist, nor from inside this update.
  if (mAppliedRanges.empty() || mApplyingLimits) return;
  // Set before the first range change, so that a by-index call made in the meantime returns from
  // here at once instead of starting a second pass over the half-updated list.
  mApplyingLimits = true;
  auto& lSelf = const_cast<TbCameraInterface&>(*this);
  const std::vector<LimitRange> lNow = LimitRanges(mLimits);
  // The channels are fixed at construction; a changed gain quantity changes none of them.
  for (size_t lAt = 0; lAt < lNow.size() && lAt < mAppliedRanges.size(); ++lAt) {
    // Both lists begin with the same 16 entries, followed by two for each channel. With 2 channels
    // at construction the applied list has 20 entries; a gain quantity of 3 makes the new one 22,
    // and the loop still ends at 20.
    if (lNow[lAt] == mAppliedRanges[lAt]) continue;
    // The call names the base class, which bypasses any override of SetParameterRange in a derived
    // camera.
    lSelf.TbPersistentRepository::SetParameterRange(lNow[lAt].mIdentifier, lNow[lAt].mMinimum,
                                                    lNow[lAt].mMaximum);
    mAppliedRanges[lAt] = lNow[lAt];
  }
  const std::pair<double, double> lFrameRates{mLimits.mMinFrameRate,
                                              std::max(mLimits.mMinFrameRate, mLimits.mMaxFrameRate)};
  // An exact comparison of doubles is enough, since both pairs come from the same expression and
  // unchanged limits give identical values.
  if (lFrameRates != mAppliedFrameRates) {
    lSelf.TbPersistentRepository::SetParameterRange(TB_CAMERA_FRAME_RATE, lFrameRates.first,
                                                    lFrameRates.second);
    mAppliedFrameRates = lFrameRates;
  }
  mApplyingLimits = false;
}

// The limits go in first, so that the base class handles the value with the current range and not
// with the one from before a change of the limits. The overload for double follows the same order.
ULONG TbCameraInterface::SetParameterByIndex(ULONG aIndex, LONGLONG aValue, bool aNotifyOnly) {
  ApplyLimits();
  return TbPersistentRepository::SetParameterByIndex(aIndex, aValue, aNotifyOnly);
}

ULONG TbCameraInterface::SetParameterByIndex(ULONG aIndex, double aValue, bool aNotifyOnly) {
  ApplyLimits();
  return TbPersistentRepository::SetParameterByIndex(aIndex, aValue, aNotifyOnly);
}

// Although const, a range query may update the stored ranges first, so the caller sees what the
// limits say now.
ULONG TbCameraInterface::GetParameterRangeByIndex(ULONG aIndex, double& aMinimum, double& aMaximum) const {
  ApplyLimits();
  return TbPersistentRepository::GetParameterRangeByIndex(aIndex, aMinimum, aMaximum);
}

ULONG TbCameraInterface::GetParameterRangeByIndex(ULONG aIndex, LONGLONG& aMinimum,
                                                  LONGLONG& aMaximum) const {
  ApplyLimits();
  return TbPersistentRepository::GetParameterRangeByIndex(aIndex, aMinimum, aMaximum);
}

// Dereferences without a test, so it must not be called on a camera that was constructed with a
// null grabber.
TbGrabber& TbCameraInterface::GetGrabber() const { return *mGrabber; }

const TbCameraLimits& TbCameraInterface::GetLimits() const { return mLimits; }

ULONG TbCameraInterface::UpdateToCamera(bool aFlag) const { return InternalUpdate(aFlag); }

ULONG TbCameraInterface::LocalUpdate(bool) const { return TB_RESULT_OK; }

// The type and the tap count must match the same entry of the limits; a type listed with 2 taps is
// not supported with 1.
bool TbCameraInterface::SupportsPixelType(const LONGLONG& aPixelType, UCHAR aTaps) const {
  return mLimits.HasPixelType(aPixelType, aTaps);
}

// SetupBuffer and InternalUpdate both take the type from here and not from the parameter, so the
// buffer and the grabber are set up for the same type. In this class it is simply the stored
// PixelType.
ULONG TbCameraInterface::GetEffectivePixelType(LONGLONG& aPixelType) const {
  return GetPixelType(aPixelType);
}

// Gives the buffer the capacity for the current size and effective pixel type. Nothing is changed
// in the buffer when one of the reads fails.
ULONG TbCameraInterface::SetupBuffer(TbImageBuffer& aBuffer) const {
  ULONG lSizeX = 0;
  ULONG lSizeY = 0;
  LONGLONG lPixelType = 0;
  if (GetParameter(TB_CAMERA_SIZE_X, lSizeX) != TB_RESULT_OK ||
      GetParameter(TB_CAMERA_SIZE_Y, lSizeY) != TB_RESULT_OK ||
      GetEffectivePixelType(lPixelType) != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  // The buffer's error is taken over into the camera, where the caller looks for it.
  if (aBuffer.SetCapacity(lSizeX, lSizeY, lPixelType) != TB_RESULT_OK) return SetErrorInfo(aBuffer);
  return TB_RESULT_OK;
}

// Even a const camera hands out a filter that the caller can change.
TbRGBFilter& TbCameraInterface::GetRGBFilter() const { return mRGBFilter; }

ULONG TbCameraInterface::ResetCamera() { return TB_RESULT_OK; }

ULONG TbCameraInterface::SetBayerFilter(ULONG aFlag, bool aEnabled) {
  // The assert is gone where NDEBUG is defined, so the caller has to make sure that at least one
  // of the four pattern flags is set.
  assert((aFlag & (TbPixelConverter::FLAG_BAYER_GRBG | TbPixelConverter::FLAG_BAYER_GBRG |
                   TbPixelConverter::FLAG_BAYER_RGGB | TbPixelConverter::FLAG_BAYER_BGGR)) != 0);
  // The pattern is stored before the filter is enabled, so a refused pattern leaves the enabled
  // state as it was.
  ULONG lResult = SetParameter(TB_CAMERA_BAYER_FILTER, aFlag, false);
  if (lResult == TB_RESULT_OK) lResult = SetParameter(TB_CAMERA_BAYER_ENABLED, aEnabled, false);
  return lResult;
}

// Carries the camera's parameters over to the grabber and, for a connected grabber that is no
// multicast slave, on to the device. The order is read, check the pixel type, set the grabber,
// save its configuration, then write the GPIO register; the first failure ends it.
ULONG TbCameraInterface::InternalUpdate(bool) const {
  TbGrabber& lGrabber = GetGrabber();
  // The variable types follow the parameter types from AddStandardParameters: ULONG for sizes and
  // offsets, USHORT for decimation, UCHAR for taps.
  ULONG lSizeX = 0, lSizeY = 0, lOffsetX = 0, lOffsetY = 0, lImageType = 1;
  USHORT lDecimationX = 1, lDecimationY = 1, lBlockX = 1, lBlockY = 1;
  UCHAR lTaps = 1;
  LONGLONG lPixelType = 0;
  // Everything is read before the first value goes to the grabber, so a failed read leaves the
  // grabber untouched.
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
  // A depth guessed for a type the library does not know would size every image wrongly.
  if (!TbPixelTypeFactory::HasPixelType(lPixelType)) {
    // The text needs at most 38 characters: 21 before the number, 16 hex digits and the
    // terminator.
    char lText[64];
    std::snprintf(lText, sizeof(lText), "Unknown pixel type 0x%llX", static_cast<unsigned long long>(lPixelType));
    return SetErrorInfo(lText, TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  }
  const USHORT lDepth = GrabberDepth(TbPixelTypeFactory::GetPixelType(lPixelType));
  // Every value the grabber refuses ends the update with the grabber's error.
  const auto lSet = [&](ULONG aIdentifier, auto aValue) {
    return lGrabber.SetParameter(aIdentifier, aValue, false) == TB_RESULT_OK;
  };
  // The chain stops at the first refused value; those set before it stay in the grabber.
  // Normalized and packed are not camera parameters but bits of the pixel type identifier.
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
  if (!lGrabber.IsConnected() || lGrabber.IsMulticastSlave()) return TB_RESULT_OK;
  // Reached only with a connection. Without one the update has already ended successfully, with
  // the values held by the grabber alone.
  if (lGrabber.SaveConfig() != TB_RESULT_OK) return SetErrorInfo(lGrabber);
  // An LVDS camera says whether the module's GPIO lines are outputs.
  bool lGpioOutput = false;
  // The parameter is looked up first because this class does not register it; TbCameraLVDS does.
  // Cameras without it leave the GPIO register alone.
  if (HasParameter(TB_CAMERA_GPIO_OUTPUT_ENABLED) &&
      GetParameter(TB_CAMERA_GPIO_OUTPUT_ENABLED, lGpioOutput) == TB_RESULT_OK &&
      lGrabber.GetDevice().WriteRegister(TB_REGISTER_GPIO_OUTPUT, lGpioOutput ? TB_GPIO_OUTPUT_ENABLED : 0) !=
          TB_RESULT_OK) {
    // The write went to the device, so the error is fetched from there and not from the grabber.
    return SetErrorInfo(lGrabber.GetDevice());
  }
  return TB_RESULT_OK;
}

ULONG TbCameraInterface::OnParameterGet(ULONG aIndex, ULONG aIdentifier, const TbString& aName) {
  return TbPersistentRepository::OnParameterGet(aIndex, aIdentifier, aName);
}

// Refuses synchronization modes and image types that the limits do not mark as supported, which a
// minimum and maximum cannot express when there are gaps. It reads mLimits directly, so a change
// of the limits counts at once. Other parameters go straight to the base class.
ULONG TbCameraInterface::OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName,
                                        bool aNotifyOnly, const TbString& aValueText,
                                        LONGLONG aValue, double aRealValue) {
  // The bounds are tested before the value is used as an index. With modes {1, 0, 1, 0, 0}, mode 1
  // is refused although it lies within 0 to 4.
  if (aIdentifier == TB_CAMERA_SYNCHRONIZATION_MODE &&
      (aValue < 0 || aValue > 4 || mLimits.mSupportedSyncModes[aValue] == 0)) {
    const std::string lText = "Synchronization mode " + std::to_string(aValue) + " is not supported";
    return SetErrorInfo(lText.c_str(), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // The same order as above: the array has two entries, so a value outside 0 and 1 must not reach
  // it.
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
