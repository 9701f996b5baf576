// The MS4100: registration, limits, construction, the camera's reading and its update.
#include "TbDuncanTechMS4100.h"

#include "TbDevice.h"
#include "TbDuncanTechMS4100Keys.h"
#include "TbDuncanTechProtocol.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbParameterTypes.h"
#include "TbResultCodes.h"

using namespace tbredlake;

namespace {

// Constructing this static object at load time registers the model under its name and maker;
// nothing refers to it afterwards. The lambda runs only when a camera of this model is asked for.
const TbModelCreator<> sMS4100Creator("DuncanTech MS4100", "RedLake", [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbDuncanTechMS4100(aGrabber);
});

// A free function, because the result is passed to the base class constructor, before any member
// of the camera exists. Where minimum and maximum are equal the setting is fixed.
TbCameraLimits TbDuncanTechMS4100Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 1920;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1080;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1916;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1079;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 3;
  lLimits.mMinGain = 95;
  lLimits.mMaxGain = 1023;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1023;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 2;
  // Indexed by synchronization mode: 0, 2, 3 and 4 are offered and 1 is not. These are the same
  // four modes that TriggerByteOf and SynchronizationModeOf translate, so the three places have to
  // change together.
  const ULONG lModes[5] = {1, 0, 1, 1, 1};
  for (int lMode = 0; lMode < 5; ++lMode) lLimits.mSupportedSyncModes[lMode] = lModes[lMode];
  // Both limits are whole steps of 101 µs: 101 is one step and 109787 is 1087 steps.
  lLimits.mMinExposureTime = 101;
  lLimits.mMaxExposureTime = 109787;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  // The list is emptied first so that the RGB type is its only entry; the constructor selects the
  // same 0x420002.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("RGB 24-bit"), 0x420002, 1);
  return lLimits;
}

// Joins two bytes with the low one first: 0x34, 0x12 gives 0x1234. It reads both bytes unchecked,
// so callers verify the reply's length beforehand.
USHORT WordAt(const UCHAR* aBytes) { return static_cast<USHORT>(aBytes[0] | (aBytes[1] << 8)); }

}  // namespace

// The member values given here are what stays in force for anything the camera is not asked for or
// does not answer. The body then registers the parameters, sets the inherited settings and, last,
// lets ReadCamera overwrite both with the camera's own values.
TbDuncanTechMS4100::TbDuncanTechMS4100(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, TbDuncanTechMS4100Limits(), false, true, 1, true, false, true, false, true, false, true,
                   true, true, false, true, false, 0, true, 0, true),
      mIntegrationTimes{541, 541, 541},
      mTriggeredByCC(true),
      mTriggerPositive(true),
      mOutputMux{1, 0, 2},
      mDigitalShifts{0, 0, 0},
      mCrosshairs(false),
      mAutoExposureEnabled(false),
      mAutoExposureIntegrationControlled(false),
      mAutoExposureGanged(true),
      mAutoExposureCameraType(false),
      mAutoExposureMinThreshold(90),
      mAutoExposureMaxThreshold(110),
      mAutoExposureMaxIntegration(109787),
      mAutoExposureMaxGain(1023),
      mSemiAutoWhiteBalanceEnabled(false),
      mWhiteBalanceIntControlled(false),
      mWhiteBalanceCameraType(false),
      mPage(nullptr) {
  const TbString lEmpty;
  for (const TbString& lKey : sKeyIntegration) AddParameter(lKey, TB_PARAMETER_ULONG, DEFAULT_AUTOMATIC_ID, lEmpty);
  AddParameter(sKeyTriggeredByCC, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, lEmpty);
  AddParameter(sKeyTriggerPositive, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, lEmpty);
  for (const TbString& lKey : sKeyOutputMux) AddParameter(lKey, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, lEmpty);
  for (const TbString& lKey : sKeyDigitalShift) AddParameter(lKey, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, lEmpty);
  // The list holds pointers so that the key strings are not copied into it.
  for (const TbString* lKey : {&sKeyCrosshairs, &sKeyAutoExposureEnabled, &sKeyAutoExposureIntegrationControlled,
                               &sKeyAutoExposureGanged, &sKeyAutoExposureCameraType}) {
    AddParameter(*lKey, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, lEmpty);
  }
  AddParameter(sKeyAutoExposureMinThreshold, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, lEmpty);
  AddParameter(sKeyAutoExposureMaxThreshold, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, lEmpty);
  AddParameter(sKeyAutoExposureMaxIntegration, TB_PARAMETER_ULONG, DEFAULT_AUTOMATIC_ID, lEmpty);
  AddParameter(sKeyAutoExposureMaxGain, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, lEmpty);
  // Flags: registered as bool, the type they are routed by.
  for (const TbString* lKey : {&sKeySemiAutoWhiteBalance, &sKeyWhiteBalanceIntControlled, &sKeyWhiteBalanceCameraType}) {
    AddParameter(*lKey, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, lEmpty);
  }
  SetImageType(1);
  SetSizeX(1920);
  SetSizeY(1080);
  SetPixelType(0x420002);
  SetGain(0, GetLimits().mMinGain);
  SetOffset(0, GetLimits().mMinOffset);
  USHORT lOffsetY = 0;
  GetOffsetY(lOffsetY);
  // Only a vertical offset of 0 is moved to 1, although the limits allow 0; any other value is
  // kept.
  if (lOffsetY == 0) SetOffsetY(1);
  // A multicast slave must not talk to the camera, so it keeps the defaults; clearing drops
  // whatever error the setters above may have left.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  // After a complete reading, errors left by single setters no longer matter. After a failed one
  // the error stays on the object, since a constructor has no result to return.
  if (ReadCamera() == TB_RESULT_OK) ClearErrorInfo();
}

TbDuncanTechMS4100::~TbDuncanTechMS4100() = default;

ULONG TbDuncanTechMS4100::ExecuteCommand(UCHAR aCommandID, const void* aMessage, ULONG aMessageSize, void* aResponse,
                                         ULONG* aResponseSize, ULONG aTimeout) const {
  // The namespace has to be written out, because inside the class the plain name means this method
  // and would call it again.
  return tbredlake::ExecuteCommand(*this, GetGrabber().GetDevice(), aCommandID, aMessage, aMessageSize, aResponse,
                                   aResponseSize, aTimeout);
}

// The low two bits carry the mode, 0x08 the CC trigger and 0x10 the positive polarity. Mode 2 with
// both flags gives 0x02 | 0x08 | 0x10 = 0x1A. A mode without a code of its own, such as 1, is sent
// as 0.
UCHAR TbDuncanTechMS4100::TriggerByteOf(ULONG aSynchronizationMode, bool aTriggeredByCC, bool aPositive) {
  UCHAR lMode = 0;
  switch (aSynchronizationMode) {
    case 4: lMode = 1; break;
    case 2: lMode = 2; break;
    case 3: lMode = 3; break;
    default: lMode = 0; break;
  }
  return static_cast<UCHAR>(lMode | (aTriggeredByCC ? 0x08 : 0) | (aPositive ? 0x10 : 0));
}

// The inverse of TriggerByteOf for the mode bits. The mask drops the flags and keeps the index
// within the table: 0x1A & 3 is 2, which is mode 2, while code 1 is mode 4.
ULONG TbDuncanTechMS4100::SynchronizationModeOf(UCHAR aTriggerByte) {
  static const ULONG MODES[4] = {0, 4, 2, 3};
  return MODES[aTriggerByte & 3];
}

// Each query with the whole frame's room; the first failure ends the reading, the settings
// not yet read keeping their values.
ULONG TbDuncanTechMS4100::ReadCamera() {
  // One buffer serves every request and its reply, so each reply has to be taken apart before the
  // next query overwrites it.
  UCHAR lBuffer[FRAME_CAPACITY];
  ULONG lSize = 0;
  const auto lQuery = [&](UCHAR aCommand, const UCHAR* aData, ULONG aDataSize) {
    // Queries without data pass a null pointer, which must not be copied from.
    if (aDataSize != 0) std::copy(aData, aData + aDataSize, lBuffer);
    // The size goes in as the room available and comes back as the reply's length, so it has to be
    // reset before each query.
    lSize = FRAME_CAPACITY;
    return ExecuteCommand(aCommand, lBuffer, aDataSize, lBuffer, &lSize, DEFAULT_TIMEOUT_MS);
  };
  const auto lChannelQuery = [&](UCHAR aCommand, UCHAR aChannel, USHORT& aValue) {
    const ULONG lResult = lQuery(aCommand, &aChannel, 1);
    if (lResult != TB_RESULT_OK) return lResult;
    // The reply repeats the channel before the value, which makes three bytes; one for another
    // channel is rejected. For channel 2, the bytes 0x02, 0x5F, 0x00 mean 95.
    if (lSize < 3 || lBuffer[0] != aChannel) {
      return SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
    }
    aValue = WordAt(lBuffer + 1);
    return TB_RESULT_OK;
  };
  ULONG lResult = TB_RESULT_OK;
  USHORT lValue = 0;
  for (UCHAR lChannel = 1; lChannel <= 3; ++lChannel) {
    if ((lResult = lChannelQuery(GET_GAIN, lChannel, lValue)) != TB_RESULT_OK) return lResult;
    // The setter's result is not looked at, so a refused value does not end the reading.
    SetGain(lChannel, lValue);
  }
  for (UCHAR lChannel = 1; lChannel <= 3; ++lChannel) {
    if ((lResult = lChannelQuery(GET_OFFSET, lChannel, lValue)) != TB_RESULT_OK) return lResult;
    SetOffset(lChannel, lValue);
  }
  for (UCHAR lChannel = 1; lChannel <= 3; ++lChannel) {
    if ((lResult = lChannelQuery(GET_INTEGRATION, lChannel, lValue)) != TB_RESULT_OK) return lResult;
    // Channels count from 1 and the array from 0. The camera's count becomes microseconds, so 1087
    // is stored as 109787.
    mIntegrationTimes[lChannel - 1] = lValue * INTEGRATION_STEP_US;
  }
  // Returns TB_RESULT_OK when the reply has at least aNeeded bytes. It looks at the latest reply's
  // size, so it belongs directly after its query; the || in the conditions below skips it when the
  // query itself failed.
  const auto lShort = [&](ULONG aNeeded) {
    if (lSize >= aNeeded) return TB_RESULT_OK;
    return SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  };
  if ((lResult = lQuery(GET_TRIGGER, nullptr, 0)) != TB_RESULT_OK || (lResult = lShort(1)) != TB_RESULT_OK) {
    return lResult;
  }
  mTriggeredByCC = (lBuffer[0] & 0x08) != 0;
  mTriggerPositive = (lBuffer[0] & 0x10) != 0;
  SetSynchronizationMode(SynchronizationModeOf(lBuffer[0]));
  if ((lResult = lQuery(GET_OUTPUTS, nullptr, 0)) != TB_RESULT_OK || (lResult = lShort(3)) != TB_RESULT_OK) {
    return lResult;
  }
  // Three-bit fields: the first two share byte 0 and the third is in byte 1. Byte 2 packs the
  // shifts at two bits per channel, so 0x24 gives 0, 1 and 2.
  mOutputMux[0] = lBuffer[0] & 7;
  mOutputMux[1] = (lBuffer[0] >> 3) & 7;
  mOutputMux[2] = lBuffer[1] & 7;
  for (int lChannel = 0; lChannel < 3; ++lChannel) mDigitalShifts[lChannel] = (lBuffer[2] >> (2 * lChannel)) & 3;
  if ((lBuffer[0] & 0x80) != 0) SetOutputMux(1, mOutputMux[0]);
  if ((lResult = lQuery(GET_CROSSHAIRS, nullptr, 0)) != TB_RESULT_OK || (lResult = lShort(1)) != TB_RESULT_OK) {
    return lResult;
  }
  mCrosshairs = (lBuffer[0] & 1) != 0;
  // Seven bytes are needed: the flags, two thresholds and two words with the low byte first.
  if ((lResult = lQuery(GET_AUTO_EXPOSURE, nullptr, 0)) != TB_RESULT_OK || (lResult = lShort(7)) != TB_RESULT_OK) {
    return lResult;
  }
  mAutoExposureEnabled = (lBuffer[0] & 1) != 0;
  mAutoExposureIntegrationControlled = (lBuffer[0] & 2) != 0;
  mAutoExposureGanged = (lBuffer[0] & 4) != 0;
  mAutoExposureCameraType = (lBuffer[0] & 8) != 0;
  mAutoExposureMinThreshold = lBuffer[1];
  mAutoExposureMaxThreshold = lBuffer[2];
  // In counts of 101 µs, as the integration times.
  mAutoExposureMaxIntegration = WordAt(lBuffer + 3) * INTEGRATION_STEP_US;
  mAutoExposureMaxGain = WordAt(lBuffer + 5);
  if ((lResult = lQuery(GET_WHITE_BALANCE, nullptr, 0)) != TB_RESULT_OK || (lResult = lShort(1)) != TB_RESULT_OK) {
    return lResult;
  }
  // Either of the two low bits counts as enabled, so 1, 2 and 3 all read as true.
  mSemiAutoWhiteBalanceEnabled = (lBuffer[0] & 3) != 0;
  mWhiteBalanceIntControlled = (lBuffer[0] & 4) != 0;
  mWhiteBalanceCameraType = (lBuffer[0] & 8) != 0;
  return TB_RESULT_OK;
}

// While mStoreOnly is set, or on a multicast slave, this reports success without sending, so
// callers need no check of their own.
ULONG TbDuncanTechMS4100::Send(UCHAR aCommandID, const UCHAR* aData, ULONG aSize, ULONG aTimeout) const {
  if (mStoreOnly || GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // The reply is written over the request, so the caller's constant data is copied first. aSize
  // must not exceed these 128 bytes. The reply's content is dropped and only the result counts.
  UCHAR lBuffer[128];
  std::copy(aData, aData + aSize, lBuffer);
  ULONG lSize = sizeof lBuffer;
  return ExecuteCommand(aCommandID, lBuffer, aSize, lBuffer, &lSize, aTimeout);
}

// The flag is ignored: every call sends all the values it covers. The first failure ends the
// update, and what was sent before it stays in the camera.
ULONG TbDuncanTechMS4100::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = TB_RESULT_OK;
  // The automatic exposure and the white balance, while they act on the gains, own them.
  const bool lGainsFree = (!mAutoExposureEnabled || mAutoExposureIntegrationControlled) && !mSemiAutoWhiteBalanceEnabled;
  // Kind 0 is the gains and kind 1 the offsets, so starting at 1 skips the gains. With automatic
  // exposure on and not integration controlled, for example, only the three offsets go out.
  for (int lKind = lGainsFree ? 0 : 1; lKind < 2; ++lKind) {
    for (UCHAR lChannel = 1; lChannel <= 3; ++lChannel) {
      SHORT lValue = 0;
      if (lKind == 0) {
        GetGain(lChannel, lValue);
      } else {
        GetOffset(lChannel, lValue);
      }
      const USHORT lWord = static_cast<USHORT>(lValue);
      // The layout WordAt reads back: the channel, then the low and the high byte. 1023 on channel
      // 1 is sent as 0x01, 0xFF, 0x03.
      const UCHAR lData[3] = {lChannel, static_cast<UCHAR>(lWord & 0xFF), static_cast<UCHAR>(lWord >> 8)};
      if ((lResult = Send(lKind == 0 ? SET_GAIN : SET_OFFSET, lData, 3)) != TB_RESULT_OK) return lResult;
    }
  }
  return SendTrigger();
}

ULONG TbDuncanTechMS4100::InternalUpdate(bool aFlag) const {
  // The camera's own values go first; the base class's part runs only if all of them were
  // accepted.
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraLink::InternalUpdate(aFlag);
}

// Reports success without sending anything or changing any setting.
ULONG TbDuncanTechMS4100::ResetCamera() { return TB_RESULT_OK; }
