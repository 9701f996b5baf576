/*
 * Runs a camera made of one or more SAA 7113 or SAA 7115 decoder chips, with one settings object
 * per video channel. Construct checks the device, fills mSettings, selects channel 0 and sets the
 * starting image format. After that, parameters set or read by name and the auto-switch calls go
 * to the settings of the channel held in mChannel, and the base class takes the names those
 * settings do not handle. SetCurrentChannel therefore decides which chip later calls reach, while
 * ResetCamera works on all channels.
 */
#include "TbCamVideoDecoderSAA.h"

#include "TbDevice.h"
#include "TbGrabberExtension.h"
#include "TbResultCodes.h"
#include "TbThread.h"

namespace {

// The order matters: Construct indexes both tables with the grabber's first video channel plus the
// camera's channel number.
const UCHAR kAddresses7113[TbCamVideoDecoderSAA::CHIP_TABLE_SIZE] = {0x25, 0x24, 0x26, 0x27};
const UCHAR kAddresses7115[TbCamVideoDecoderSAA::CHIP_TABLE_SIZE] = {0x20, 0x21, 0x22, 0x23};
const TbString kRegister("saa_register");
const TbString kCurrentChannel("current_channel");
constexpr ULONG kPortI2C = 3;
constexpr int kResetAttempts = 3;

}  // namespace

// Needs no object, because the result is passed to the constructor. aProgressive narrows the pixel
// types and aSAA7115 widens them; the other limits are the same for all variants.
TbCameraLimits TbCamVideoDecoderSAA::Limits(bool aSAA7115, bool aProgressive) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1, lLimits.mMaxSizeX = 16383;
  lLimits.mMinSizeY = 1, lLimits.mMaxSizeY = 16383;
  lLimits.mMinOffsetX = 0, lLimits.mMaxOffsetX = 16383;
  lLimits.mMinOffsetY = 0, lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0, lLimits.mMaxGain = 3;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  // Clears every mode first, so that only the one at index 0 is offered.
  for (ULONG& lMode : lLimits.mSupportedSyncModes) lMode = 0;
  lLimits.mSupportedSyncModes[0] = 1;
  lLimits.mMinExposureTime = 1, lLimits.mMaxExposureTime = 3600000;
  lLimits.mMinFrameRate = 0.0001, lLimits.mMaxFrameRate = 1000000.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = lLimits.mLimitFlag2 = lLimits.mLimitFlag3 = 1;
  lLimits.ClearPixelTypes();
  // The two flags decide who gets a type. An SAA 7115 gets all twelve, an SAA 7113 the five not
  // marked mSAA7115Only, and a progressive camera just the two 8-bit grayscale ones. Interlaced
  // types differ from their plain form by 0x200000, which Construct relies on.
  const struct {
    const char* mLabel;
    LONGLONG mType;
    bool mProgressiveToo;
    bool mSAA7115Only;
  } kTypes[] = {{"Grayscale 8", 0x10001, true, false},
                {"Grayscale 8 Interlaced", 0x210001, true, false},
                {"Grayscale 10", 0x10002, false, false},
                {"Grayscale 10 Interlaced", 0x210002, false, true},
                {"Grayscale 10 Normalized", 0x110002, false, true},
                {"Grayscale 10 Normalized Interlaced", 0x310002, false, true},
                {"YUV 8", 0x40001, false, false},
                {"YUV 8 Interlaced", 0x240001, false, false},
                {"YUV 10", 0x40002, false, true},
                {"YUV 10 Interlaced", 0x240002, false, true},
                {"YUV 10 Normalized", 0x140002, false, true},
                {"YUV 10 Normalized Interlaced", 0x340002, false, true}};
  for (const auto& lType : kTypes) {
    if (aProgressive && !lType.mProgressiveToo) continue;
    if (!aSAA7115 && lType.mSAA7115Only) continue;
    lLimits.AddPixelTypeInfo(TbString(lType.mLabel), lType.mType, 1);
  }
  return lLimits;
}

// The list is built on the first call and shared from then on; Construct copies it into mInputs.
const TbCamVideoDecoderInputList& TbCamVideoDecoderSAA::Inputs() {
  static const TbCamVideoDecoderInputList sInputs = [] {
    const char* kNames[] = {"Composite 1 (Automatic Luma Gain)",
                            "Composite 2 (Automatic Luma Gain)",
                            "Composite 3 (Automatic Luma Gain)",
                            "Composite 4 (Automatic Luma Gain)",
                            "Composite 5 (Automatic Luma Gain)",
                            "Composite 6 (Automatic Luma Gain)",
                            "S-Video 1-3 (Automatic Luma + Manual Chroma Gain)",
                            "S-Video 2-4 (Automatic Luma + Manual Chroma Gain)",
                            "S-Video 1-3 (Automatic Luma + Chroma Gain)",
                            "S-Video 2-4 (Automatic Luma + Chroma Gain)"};
    TbCamVideoDecoderInputList lInputs;
    // An input's number is its index in kNames, so reordering the names would change which input a
    // number selects. The loop bound must match the number of names.
    for (UCHAR i = 0; i < 10; ++i) lInputs.push_back(i, TbString(kNames[i]));
    return lInputs;
  }();
  return sInputs;
}

// The extension is looked up only after HasExtension has confirmed it, and its parameter 1 is what
// marks the module as capable of progressive mode.
bool TbCamVideoDecoderSAA::IsBWProgressiveModuleDetected(const TbGrabber& aGrabber) {
  return aGrabber.HasExtension(TbVideoSettingsSAA::BLOCK_SOURCE) &&
         aGrabber.GetExtension(TbVideoSettingsSAA::BLOCK_SOURCE).HasParameter(ULONG{1});
}

TbCamVideoDecoderSAA::TbCamVideoDecoderSAA(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aProgressive)
    : TbCameraInterface(aGrabber, aLimits), mProgressive(aProgressive) {
  // A constructor cannot return the result, so a failure shows only in the object's error info.
  // mSettings may then be empty, which SetParameter and GetParameter check for.
  Construct();
}

TbCamVideoDecoderSAA::~TbCamVideoDecoderSAA() = default;

bool TbCamVideoDecoderSAA::IsUsingSAA7115() const {
  return GetGrabber().GetExtensionCountByType(EXTENSION_TYPE_SAA7115) != 0;
}

ULONG TbCamVideoDecoderSAA::Construct() {
  if (mProgressive && !IsBWProgressiveModuleDetected(GetGrabber())) {
    return SetErrorInfo("B/W Progressive module is not detected on this device", TB_RESULT_STATE_ERROR, __FILE__,
                        __LINE__, 0);
  }
  // Stops if an error was already recorded, for example by the base class constructor, before
  // anything is asked of the device.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  AddParameter(kCurrentChannel, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  TbDevice& lDevice = GetGrabber().GetDevice();
  UCHAR lModule = 0;
  lDevice.GetParameter(ULONG{TbDevice::ID_MODULE_TYPE}, lModule);
  // lModule starts at 0, which is refused here, so a read that delivers nothing ends in this error
  // too.
  if (lModule != 8 && lModule != 10 && lModule != 4) {
    return SetErrorInfo("Module is not a video decoder", TB_RESULT_DEVICE_ERROR, __FILE__, __LINE__, 0);
  }
  SetImageType(1);
  mInputs = Inputs();
  const USHORT lChannels = GetChannelCount();
  if (lChannels == 0) {
    return SetErrorInfo("The device reports no video channel", TB_RESULT_DEVICE_ERROR, __FILE__, __LINE__, 0);
  }
  ULONG lFirst = 0;
  GetGrabber().GetParameter(TB_GRABBER_FIRST_VIDEO_CHANNEL, lFirst);
  const bool lSAA7115 = IsUsingSAA7115();
  for (USHORT lChannel = 0; lChannel < lChannels; ++lChannel) {
    // With a first channel of 2 and two channels, the rows are 2 and 3, which on an SAA 7115 gives
    // the addresses 0x22 and 0x23. A third channel would be row 4 and is refused below.
    const ULONG lRow = lFirst + lChannel;
    // Only four decoders have an address.
    if (lRow >= CHIP_TABLE_SIZE) {
      return SetErrorInfo("Video channel has no decoder address", TB_RESULT_DEVICE_ERROR, __FILE__, __LINE__, 0);
    }
    if (lSAA7115) {
      mSettings.push_back(std::make_unique<TbVideoSettingsSAA7115>(lChannel, kAddresses7115[lRow], GetGrabber(), mInputs));
    } else {
      mSettings.push_back(std::make_unique<TbVideoSettingsSAA7113>(lChannel, kAddresses7113[lRow], GetGrabber(), mInputs));
    }
  }
  // Must follow the loop, because SetCurrentChannel refuses any channel that has no settings
  // object yet.
  SetCurrentChannel(TbChannel(0));
  RegisterSAAParameters();
  if (GetGrabber().HasExtension(TbVideoSettingsSAA::BLOCK_SOURCE)) {
    TbGrabberExtension& lSource = GetGrabber().GetExtension(TbVideoSettingsSAA::BLOCK_SOURCE);
    // Also written when mProgressive is false, so an ordinary model switches off what a
    // progressive one may have left on.
    if (lSource.HasParameter(ULONG{1})) lSource.SetParameter(ULONG{1}, mProgressive, false);
  }
  if (mProgressive) {
    SetPixelType(0x10001);
  } else {
    UCHAR lStatus[8] = {};
    if (GetVideoSettings().GetStatus(lStatus) != TB_RESULT_OK) {
      return SetErrorInfo("Could not obtain status from device", TB_RESULT_DEVICE_ERROR, __FILE__, __LINE__, 0);
    }
    // Starts from 640 x 480 in 8-bit grayscale. A first status byte of 1 keeps the size but
    // selects YUV 8; 2 or 3 selects 720 x 576 and YUV 8; other values keep the starting format.
    ULONG lWidth = 640, lHeight = 480;
    LONGLONG lType = 0x10001;
    if (lStatus[0] == 1) {
      lType = 0x40001;
    } else if (lStatus[0] == 2 || lStatus[0] == 3) {
      lWidth = 720, lHeight = 576, lType = 0x40001;
    }
    SetSizeX(lWidth);
    SetSizeY(lHeight);
    SetOffsetX(0);
    SetOffsetY(0);
    // Turns a type into its interlaced form, for example 0x40001 into 0x240001, which Limits lists
    // as "YUV 8 Interlaced".
    if (lStatus[7] != 0) lType |= 0x200000;
    SetPixelType(lType);
  }
  // The results of the setters above are not checked; clearing here keeps an error from one of
  // them from marking the finished camera as failed.
  ClearErrorInfo();
  return TB_RESULT_OK;
}

void TbCamVideoDecoderSAA::RegisterSAAParameters() {
  // Asks for the keys of the same chip type that Construct used to choose the settings class.
  for (const auto& lKey : SAAParameterKeys(IsUsingSAA7115())) {
    AddParameter(TbString(lKey.first), lKey.second, DEFAULT_AUTOMATIC_ID, TbString());
  }
}

// Gives 1 when the grabber does not report several channels, and 0 when the count cannot be read.
// Construct treats 0 as an error, and SetCurrentChannel then refuses every ID.
USHORT TbCamVideoDecoderSAA::GetChannelCount() const {
  bool lSeveral = false;
  GetGrabber().GetParameter(TB_GRABBER_VIDEO_CHANNELS, lSeveral);
  if (!lSeveral) return 1;
  USHORT lCount = 0;
  if (GetGrabber().GetDevice().GetParameter(ULONG{TbDevice::ID_CHANNEL_COUNT}, lCount) != TB_RESULT_OK) return 0;
  return lCount;
}

// Checks against both the device's count and mSettings, since GetVideoSettings uses the ID as an
// index without checking it. On failure the previous channel stays selected.
ULONG TbCamVideoDecoderSAA::SetCurrentChannel(const TbChannel& aChannel) {
  if (aChannel.GetID() >= GetChannelCount() || aChannel.GetID() >= mSettings.size()) {
    return SetErrorInfo("Channel ID is invalid", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mChannel = aChannel;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoderSAA::GetCurrentChannel(TbChannel& aChannel) const {
  aChannel = mChannel;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoderSAA::SetImmediateModification(bool aValue) {
  mImmediate = aValue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoderSAA::GetImmediateModification(bool& aValue) const {
  aValue = mImmediate;
  return TB_RESULT_OK;
}

// Requires a non-empty mSettings; the range of mChannel is kept by SetCurrentChannel.
TbVideoSettingsSAA& TbCamVideoDecoderSAA::GetVideoSettings() const { return *mSettings[mChannel.GetID()]; }

// This and the three calls below affect the current channel only, so select the channel first.
ULONG TbCamVideoDecoderSAA::AddAutoSwitchInput(UCHAR aInput) { return GetVideoSettings().AddAutoSwitchInput(aInput); }

ULONG TbCamVideoDecoderSAA::RemoveAutoSwitchInput(UCHAR aInput) {
  return GetVideoSettings().RemoveAutoSwitchInput(aInput);
}

ULONG TbCamVideoDecoderSAA::ClearAutoSwitchInputs(UCHAR aUnused) {
  return GetVideoSettings().ClearAutoSwitchInputs(aUnused);
}

ULONG TbCamVideoDecoderSAA::IsAutoSwitchInput(UCHAR aInput, bool& aAnswer) const {
  return GetVideoSettings().IsAutoSwitchInput(aInput, aAnswer);
}

ULONG TbCamVideoDecoderSAA::SetParameter(const TbString& aName, LONGLONG aValue, bool aNotifyOnly) {
  if (aNotifyOnly) return TB_RESULT_OK;
  // No settings object exists if Construct stopped early, so only the base class can answer.
  if (mSettings.empty()) return TbCameraInterface::SetParameter(aName, aValue, false);
  if (aName == kRegister) {
    // The register number is in bits 8 to 15 and the data in bits 0 to 7; both go in one transfer
    // to the current channel's chip.
    const UCHAR lBytes[2] = {static_cast<UCHAR>((aValue >> 8) & 0xFF), static_cast<UCHAR>(aValue & 0xFF)};
    return GetGrabber().GetDevice().SendCommand(kPortI2C, lBytes, 2, GetVideoSettings().GetAddress());
  }
  if (aName == kCurrentChannel) return SetCurrentChannel(TbChannel(static_cast<USHORT>(aValue)));
  TbVideoSettingsSAA& lSettings = GetVideoSettings();
  if (!lSettings.HasKey(aName)) return TbCameraInterface::SetParameter(aName, aValue, false);
  const ULONG lResult = lSettings.SetParameter(aName, aValue);
  // A key the settings know but do not support gets a second chance in the base class.
  // TB_RESULT_NOT_FOUND is returned without recording an error.
  if (lResult == TB_RESULT_NOT_SUPPORTED) return TbCameraInterface::SetParameter(aName, aValue, false);
  if (lResult != TB_RESULT_OK && lResult != TB_RESULT_NOT_FOUND) SetErrorInfo(lSettings);
  return lResult;
}

ULONG TbCamVideoDecoderSAA::GetParameter(const TbString& aName, LONGLONG& aValue) const {
  if (mSettings.empty()) return TbCameraInterface::GetParameter(aName, aValue);
  if (aName == kRegister) {
    TbDevice& lDevice = GetGrabber().GetDevice();
    // As input, aValue carries the register number in its second byte; the byte read comes back in
    // the lowest one.
    const UCHAR lRegister = static_cast<UCHAR>((aValue >> 8) & 0xFF);
    const UCHAR lAddress = GetVideoSettings().GetAddress();
    UCHAR lByte = 0;
    UINT lSize = 1;
    // Reading takes two transfers: the register number is sent first, then one byte is fetched
    // from the same address.
    if (lDevice.SendCommand(kPortI2C, &lRegister, 1, lAddress) != TB_RESULT_OK ||
        lDevice.ReceiveAnswer(kPortI2C, &lByte, &lSize, lAddress, 0) != TB_RESULT_OK) {
      return SetErrorInfo(lDevice);
    }
    aValue = (aValue & 0xFF00) | lByte;
    return TB_RESULT_OK;
  }
  if (aName == kCurrentChannel) {
    TbChannel lChannel;
    const ULONG lResult = GetCurrentChannel(lChannel);
    aValue = lChannel.GetID();
    return lResult;
  }
  const TbVideoSettingsSAA& lSettings = GetVideoSettings();
  if (!lSettings.HasKey(aName)) return TbCameraInterface::GetParameter(aName, aValue);
  const ULONG lResult = lSettings.GetParameter(aName, aValue);
  if (lResult == TB_RESULT_NOT_SUPPORTED) return TbCameraInterface::GetParameter(aName, aValue);
  if (lResult != TB_RESULT_OK && lResult != TB_RESULT_NOT_FOUND) SetErrorInfo(lSettings);
  return lResult;
}

// Makes up to three attempts. Each sets and clears a bit in device register 0x68, waits, and then
// has every channel's settings run SaveExtensions. A multicast slave leaves the device untouched
// and reports success.
ULONG TbCamVideoDecoderSAA::ResetCamera() {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevice& lDevice = GetGrabber().GetDevice();
  for (int lAttempt = 0; lAttempt < kResetAttempts; ++lAttempt) {
    // A failed register write uses up an attempt and goes on to the next without waiting.
    if (lDevice.WriteRegister(0x68, 0x10000000, 0) != TB_RESULT_OK || lDevice.WriteRegister(0x68, 0, 0) != TB_RESULT_OK) {
      continue;
    }
    TbThread::Sleep(25);
    bool lAny = false;
    // SaveExtensions stands on the left of the || so that it runs for every channel; with lAny
    // first, the channels after the first success would be skipped.
    for (const auto& lSettings : mSettings) lAny = lSettings->SaveExtensions() == TB_RESULT_OK || lAny;
    // One successful channel is enough. With no settings objects lAny stays false, and the method
    // ends in the error below.
    if (lAny) {
      TbThread::Sleep(100);
      return TB_RESULT_OK;
    }
  }
  return SetErrorInfo("Could not initialize video controller!", TB_RESULT_DEVICE_ERROR, __FILE__, __LINE__, 0);
}
