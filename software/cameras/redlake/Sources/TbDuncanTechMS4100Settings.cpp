// The MS4100's own settings: setters that send at once, getters, access by name and the XML
// element.
#include "TbDevice.h"
#include "TbDuncanTechMS4100.h"
#include "TbDuncanTechMS4100Keys.h"
#include "TbDuncanTechProtocol.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

using namespace tbredlake;

namespace {

constexpr const char* INVALID_CHANNEL = "Invalid channel, must be 1, 2 or 3.";
constexpr const char* INVALID_PORT = "Invalid port index, must be 0, 1 or 2.";

// Guards the channel - 1 indexing below. Channel 0 would otherwise index far outside the arrays.
bool IsChannel(UCHAR aChannel) { return aChannel >= 1 && aChannel <= 3; }

// Low and High split a value into the two bytes of a message, sent low byte first. 1087 is 0x043F
// and gives 0x3F and 0x04. Bits above the sixteenth are dropped.
UCHAR Low(ULONG aValue) { return static_cast<UCHAR>(aValue & 0xFF); }
UCHAR High(ULONG aValue) { return static_cast<UCHAR>((aValue >> 8) & 0xFF); }

}  // namespace

// Shared exit for refused arguments. The recorded source position is the one in this helper, so
// the text has to tell which check failed.
ULONG TbDuncanTechMS4100::InvalidArgument(const char* aText) const {
  return SetErrorInfo(aText, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
}

ULONG TbDuncanTechMS4100::GetVendor(TbString& aVendor) {
  aVendor = TbString("Red Lake - DuncanTech");
  return TB_RESULT_OK;
}

ULONG TbDuncanTechMS4100::GetCameraModel(TbString& aModel) {
  aModel = TbString("MS4100 - 3 CCD");
  return TB_RESULT_OK;
}

// Checks the channel and the inclusive limits before storing, so a refused call changes nothing.
// The store comes before the send, and the new time stays stored even if the send fails.
ULONG TbDuncanTechMS4100::SetIntegrationTime(UCHAR aChannel, ULONG aTime) {
  if (!IsChannel(aChannel)) return InvalidArgument(INVALID_CHANNEL);
  if (aTime < GetLimits().mMinExposureTime || aTime > GetLimits().mMaxExposureTime) {
    return InvalidArgument("Invalid integration time");
  }
  mIntegrationTimes[aChannel - 1] = aTime;
  // The camera counts in steps of 101 µs and the division rounds down: 1000 µs is sent as 9 steps,
  // while the stored time remains 1000.
  const ULONG lCount = aTime / INTEGRATION_STEP_US;
  const UCHAR lData[3] = {aChannel, Low(lCount), High(lCount)};
  return Send(SET_INTEGRATION, lData, 3);
}

// Answers from the stored time without asking the camera. ReadIntegrations is what refreshes it.
ULONG TbDuncanTechMS4100::GetIntegrationTime(UCHAR aChannel, ULONG& aTime) const {
  if (!IsChannel(aChannel)) return InvalidArgument(INVALID_CHANNEL);
  aTime = mIntegrationTimes[aChannel - 1];
  return TB_RESULT_OK;
}

// Reads a channel value per channel, checking the echoed channel.
#define TB_MS4100_READ_CHANNELS(aCommand, aStore)                                                          \
  for (UCHAR lChannel = 1; lChannel <= 3; ++lChannel) {                                                    \
    UCHAR lBuffer[128] = {lChannel};                                                                        \
    ULONG lSize = sizeof lBuffer;                                                                           \
    const ULONG lResult = ExecuteCommand((aCommand), lBuffer, 1, lBuffer, &lSize, DEFAULT_TIMEOUT_MS);      \
    if (lResult != TB_RESULT_OK) return lResult;                                                           \
    if (lSize < 3 || lBuffer[0] != lChannel) {                                                             \
      return SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0); \
    }                                                                                                      \
    const USHORT lValue = static_cast<USHORT>(lBuffer[1] | (lBuffer[2] << 8));                             \
    aStore;                                                                                                \
  }                                                                                                        \
  return TB_RESULT_OK

// The macro asks for channels 1 to 3 in turn and turns each count back into microseconds. A reply
// of 2, 0x0A, 0x00 sets channel 2 to 10 * 101 = 1010. The first failure returns at once, with
// earlier channels already updated. The macro contains the function's return statements, so
// nothing can follow it.
ULONG TbDuncanTechMS4100::ReadIntegrations() {
  TB_MS4100_READ_CHANNELS(GET_INTEGRATION, mIntegrationTimes[lChannel - 1] = lValue * INTEGRATION_STEP_US);
}

// Same exchange as ReadIntegrations, but the 16-bit value is passed on unscaled, through SetGain.
ULONG TbDuncanTechMS4100::ReadGains() { TB_MS4100_READ_CHANNELS(GET_GAIN, SetGain(lChannel, lValue)); }

// Mode, source and polarity share one byte, so a change to one of them has to send all three. The
// second byte is always 0.
ULONG TbDuncanTechMS4100::SendTrigger() const {
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  const UCHAR lData[2] = {TriggerByteOf(lMode, mTriggeredByCC, mTriggerPositive), 0};
  return Send(SET_TRIGGER, lData, 2);
}

// Stored first, because SendTrigger builds its message from the members.
ULONG TbDuncanTechMS4100::SetTriggerSource(bool aTriggeredByCC) {
  mTriggeredByCC = aTriggeredByCC;
  return SendTrigger();
}

ULONG TbDuncanTechMS4100::GetTriggerSource(bool& aTriggeredByCC) const {
  aTriggeredByCC = mTriggeredByCC;
  return TB_RESULT_OK;
}

// Setting the source to its present value sends the message, which picks up the new polarity.
ULONG TbDuncanTechMS4100::SetTriggerPolarity(bool aPositive) {
  mTriggerPositive = aPositive;
  return SetTriggerSource(mTriggeredByCC);
}

ULONG TbDuncanTechMS4100::GetTriggerPolarity(bool& aPositive) const {
  aPositive = mTriggerPositive;
  return TB_RESULT_OK;
}

// Sends the three port selections and the three shifts together, as the command has no form here
// for a single one. The setters must keep each selection within three bits and each shift within
// two, or a value would spill into its neighbour.
ULONG TbDuncanTechMS4100::SendOutputs() const {
  // With ports 1, 3, 2 the first byte is 1 | 24 = 0x19 and the second 2 | 0x38 = 0x3A. With shifts
  // 1, 2, 0 the third is 1 | 8 = 9.
  const UCHAR lData[3] = {
      static_cast<UCHAR>(mOutputMux[0] | (mOutputMux[1] << 3)), static_cast<UCHAR>(mOutputMux[2] | 0x38),
      static_cast<UCHAR>(mDigitalShifts[0] | (mDigitalShifts[1] << 2) | (mDigitalShifts[2] << 4))};
  return Send(SET_OUTPUTS, lData, 3);
}

// Stores one port but sends the whole output set. Callers that have changed other members use this
// by passing port 0 its own value.
ULONG TbDuncanTechMS4100::SetOutputMux(UCHAR aPort, UCHAR aValue) {
  if (aPort > 2) return InvalidArgument(INVALID_PORT);
  if (aValue > 7) return InvalidArgument("Invalid array selection, must be from 0 to 7.");
  mOutputMux[aPort] = aValue;
  return SendOutputs();
}

ULONG TbDuncanTechMS4100::GetOutputMux(UCHAR aPort, UCHAR& aValue) const {
  if (aPort > 2) return InvalidArgument(INVALID_PORT);
  aValue = mOutputMux[aPort];
  return TB_RESULT_OK;
}

ULONG TbDuncanTechMS4100::SetDigitalShift(UCHAR aChannel, UCHAR aShift) {
  if (!IsChannel(aChannel)) return InvalidArgument(INVALID_CHANNEL);
  // The packing leaves two bits for each shift, but the value 3 is refused all the same.
  if (aShift > 2) return InvalidArgument("Invalid digital shift, must be 0, 1 or 2.");
  mDigitalShifts[aChannel - 1] = aShift;
  // Rewrites port 0 with the value it already has, so that the message with the new shift goes
  // out.
  return SetOutputMux(0, mOutputMux[0]);
}

ULONG TbDuncanTechMS4100::GetDigitalShift(UCHAR aChannel, UCHAR& aShift) const {
  if (!IsChannel(aChannel)) return InvalidArgument(INVALID_CHANNEL);
  aShift = mDigitalShifts[aChannel - 1];
  return TB_RESULT_OK;
}

// The new state is stored before the send, so GetCrosshairs reports it even if the send fails.
ULONG TbDuncanTechMS4100::SetCrosshairs(bool aOn) {
  mCrosshairs = aOn;
  const UCHAR lData[1] = {static_cast<UCHAR>(aOn ? 1 : 0)};
  return Send(SET_CROSSHAIRS, lData, 1);
}

ULONG TbDuncanTechMS4100::GetCrosshairs(bool& aOn) const {
  aOn = mCrosshairs;
  return TB_RESULT_OK;
}

// Builds the message from the members alone, so SetAutoExposure has to store its arguments first.
ULONG TbDuncanTechMS4100::SendAutoExposure() const {
  // The maximum integration in counts of 101 µs, as the integration times.
  const ULONG lCount = mAutoExposureMaxIntegration / INTEGRATION_STEP_US;
  // The first byte holds one bit per flag: enabled 1, integration controlled 2, ganged 4, camera
  // type 8. Enabled and ganged together give 5. Both 16-bit values follow low byte first.
  const UCHAR lData[8] = {static_cast<UCHAR>((mAutoExposureEnabled ? 1 : 0) |
                                             (mAutoExposureIntegrationControlled ? 2 : 0) |
                                             (mAutoExposureGanged ? 4 : 0) | (mAutoExposureCameraType ? 8 : 0)),
                          mAutoExposureMinThreshold,
                          mAutoExposureMaxThreshold,
                          Low(lCount),
                          High(lCount),
                          Low(mAutoExposureMaxGain),
                          High(mAutoExposureMaxGain),
                          0};
  return Send(SET_AUTO_EXPOSURE, lData, 8);
}

// Replaces the whole auto-exposure group. Both limits are checked before the first store, so a
// refused call leaves the group as it was. The setters by name change one member by passing the
// stored values for the others.
ULONG TbDuncanTechMS4100::SetAutoExposure(bool aEnabled, bool aIntegrationControlled, bool aGanged,
                                          bool aCameraType, UCHAR aMinThreshold, UCHAR aMaxThreshold,
                                          ULONG aMaxIntTime, USHORT aMaxGain) {
  if (aMaxIntTime < GetLimits().mMinExposureTime || aMaxIntTime > GetLimits().mMaxExposureTime) {
    return InvalidArgument("Invalid maximum integration time");
  }
  if (aMaxGain < GetLimits().mMinGain || aMaxGain > GetLimits().mMaxGain) return InvalidArgument("Invalid maximum gain");
  mAutoExposureEnabled = aEnabled;
  mAutoExposureIntegrationControlled = aIntegrationControlled;
  mAutoExposureGanged = aGanged;
  mAutoExposureCameraType = aCameraType;
  mAutoExposureMinThreshold = aMinThreshold;
  mAutoExposureMaxThreshold = aMaxThreshold;
  mAutoExposureMaxIntegration = aMaxIntTime;
  mAutoExposureMaxGain = aMaxGain;
  return SendAutoExposure();
}

// Reports the stored group, not a fresh reading from the camera.
ULONG TbDuncanTechMS4100::GetAutoExposure(bool& aEnabled, bool& aIntegrationControlled, bool& aGanged,
                                          bool& aCameraType, UCHAR& aMinThreshold, UCHAR& aMaxThreshold,
                                          ULONG& aMaxIntTime, USHORT& aMaxGain) const {
  aEnabled = mAutoExposureEnabled;
  aIntegrationControlled = mAutoExposureIntegrationControlled;
  aGanged = mAutoExposureGanged;
  aCameraType = mAutoExposureCameraType;
  aMinThreshold = mAutoExposureMinThreshold;
  aMaxThreshold = mAutoExposureMaxThreshold;
  aMaxIntTime = mAutoExposureMaxIntegration;
  aMaxGain = mAutoExposureMaxGain;
  return TB_RESULT_OK;
}

// Stores the three flags and sends them. aStart travels with this message only and isn't kept, so
// GetWhiteBalance can't report it.
ULONG TbDuncanTechMS4100::SetWhiteBalance(bool aEnabled, bool aIntegrationControlled, bool aCameraType, bool aStart) {
  mSemiAutoWhiteBalanceEnabled = aEnabled;
  mWhiteBalanceIntControlled = aIntegrationControlled;
  mWhiteBalanceCameraType = aCameraType;
  // Enabled is bit 0, integration controlled bit 2, camera type bit 3 and start the top bit.
  // Enabled with start is 0x81. The remaining six bytes are sent as 0.
  const UCHAR lData[7] = {static_cast<UCHAR>((aEnabled ? 1 : 0) | (aIntegrationControlled ? 4 : 0) |
                                             (aCameraType ? 8 : 0) | (aStart ? 0x80 : 0)),
                          0, 0, 0, 0, 0, 0};
  // Has its own timeout instead of the default one used for the reads.
  return Send(SET_WHITE_BALANCE, lData, 7, WHITE_BALANCE_TIMEOUT_MS);
}

ULONG TbDuncanTechMS4100::GetWhiteBalance(bool& aEnabled, bool& aIntegrationControlled, bool& aCameraType) const {
  aEnabled = mSemiAutoWhiteBalanceEnabled;
  aIntegrationControlled = mWhiteBalanceIntControlled;
  aCameraType = mWhiteBalanceCameraType;
  return TB_RESULT_OK;
}

// Asks the camera on each call, as averages aren't stored. The outputs are written only after the
// reply has passed both checks, so on failure they keep the caller's values.
ULONG TbDuncanTechMS4100::GetAverages(UCHAR& a0, UCHAR& a1, UCHAR& a2, UCHAR& a3, UCHAR& a4, UCHAR& a5) const {
  UCHAR lBuffer[128];
  // Passes the buffer's capacity in and receives the reply's length.
  ULONG lSize = sizeof lBuffer;
  const ULONG lResult = ExecuteCommand(GET_AVERAGES, nullptr, 0, lBuffer, &lSize, DEFAULT_TIMEOUT_MS);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lSize < 6) return SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  a0 = lBuffer[0];
  a1 = lBuffer[1];
  a2 = lBuffer[2];
  a3 = lBuffer[3];
  a4 = lBuffer[4];
  a5 = lBuffer[5];
  return TB_RESULT_OK;
}

// By name.

ULONG TbDuncanTechMS4100::SetParameter(const TbString& aName, ULONG aValue) {
  // The argument's type selects the overload, and each overload knows just the names of its own
  // type. This one handles the times in microseconds. A name it doesn't match goes on to the base
  // class.
  for (UCHAR lChannel = 1; lChannel <= 3; ++lChannel) {
    if (aName == sKeyIntegration[lChannel - 1]) return SetIntegrationTime(lChannel, aValue);
  }
  if (aName == sKeyAutoExposureMaxIntegration) {
    // Goes through the group setter with the stored values for the rest, so the limits are checked
    // and the whole group is sent.
    return SetAutoExposure(mAutoExposureEnabled, mAutoExposureIntegrationControlled, mAutoExposureGanged,
                           mAutoExposureCameraType, mAutoExposureMinThreshold, mAutoExposureMaxThreshold, aValue,
                           mAutoExposureMaxGain);
  }
  return TbParameterRepository::SetParameter(aName, aValue, false);
}

ULONG TbDuncanTechMS4100::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName == sKeyAutoExposureMaxGain) {
    return SetAutoExposure(mAutoExposureEnabled, mAutoExposureIntegrationControlled, mAutoExposureGanged,
                           mAutoExposureCameraType, mAutoExposureMinThreshold, mAutoExposureMaxThreshold,
                           mAutoExposureMaxIntegration, aValue);
  }
  return TbParameterRepository::SetParameter(aName, aValue, false);
}

ULONG TbDuncanTechMS4100::SetParameter(const TbString& aName, UCHAR aValue) {
  // One branch serves both thresholds: lMin decides which of them takes aValue and which keeps its
  // stored value.
  const bool lMin = aName == sKeyAutoExposureMinThreshold;
  if (lMin || aName == sKeyAutoExposureMaxThreshold) {
    return SetAutoExposure(mAutoExposureEnabled, mAutoExposureIntegrationControlled, mAutoExposureGanged,
                           mAutoExposureCameraType, lMin ? aValue : mAutoExposureMinThreshold,
                           lMin ? mAutoExposureMaxThreshold : aValue, mAutoExposureMaxIntegration,
                           mAutoExposureMaxGain);
  }
  for (UCHAR lAt = 0; lAt < 3; ++lAt) {
    if (aName == sKeyOutputMux[lAt]) return SetOutputMux(lAt, aValue);
    // Ports count from 0 but channels from 1, so lAt 0 is output_mux_port_0 and also
    // digital_shift_1.
    if (aName == sKeyDigitalShift[lAt]) return SetDigitalShift(static_cast<UCHAR>(lAt + 1), aValue);
  }
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbDuncanTechMS4100::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyTriggeredByCC) return SetTriggerSource(aValue);
  if (aName == sKeyTriggerPositive) return SetTriggerPolarity(aValue);
  if (aName == sKeyCrosshairs) return SetCrosshairs(aValue);
  // A copy of the current flags, in the order of SetAutoExposure's arguments. The matching entry
  // is replaced and all four are passed on. The keys below must keep the same order.
  bool lExposure[4] = {mAutoExposureEnabled, mAutoExposureIntegrationControlled, mAutoExposureGanged,
                       mAutoExposureCameraType};
  const TbString* lExposureKeys[4] = {&sKeyAutoExposureEnabled, &sKeyAutoExposureIntegrationControlled,
                                      &sKeyAutoExposureGanged, &sKeyAutoExposureCameraType};
  for (int lAt = 0; lAt < 4; ++lAt) {
    if (aName != *lExposureKeys[lAt]) continue;
    lExposure[lAt] = aValue;
    return SetAutoExposure(lExposure[0], lExposure[1], lExposure[2], lExposure[3], mAutoExposureMinThreshold,
                           mAutoExposureMaxThreshold, mAutoExposureMaxIntegration, mAutoExposureMaxGain);
  }
  // Works like the exposure flags above, in the order of SetWhiteBalance's arguments.
  bool lBalance[3] = {mSemiAutoWhiteBalanceEnabled, mWhiteBalanceIntControlled, mWhiteBalanceCameraType};
  const TbString* lBalanceKeys[3] = {&sKeySemiAutoWhiteBalance, &sKeyWhiteBalanceIntControlled,
                                     &sKeyWhiteBalanceCameraType};
  for (int lAt = 0; lAt < 3; ++lAt) {
    if (aName != *lBalanceKeys[lAt]) continue;
    lBalance[lAt] = aValue;
    // The true sets the start bit, so a change to one of these flags by name also starts a
    // balance.
    return SetWhiteBalance(lBalance[0], lBalance[1], lBalance[2], true);
  }
  return TbParameterRepository::SetParameter(aName, aValue, false);
}

ULONG TbDuncanTechMS4100::GetParameter(const TbString& aName, ULONG& aValue) const {
  // Mirrors the ULONG setter: the same names, answered from the stored values.
  for (UCHAR lChannel = 1; lChannel <= 3; ++lChannel) {
    if (aName == sKeyIntegration[lChannel - 1]) return GetIntegrationTime(lChannel, aValue);
  }
  if (aName == sKeyAutoExposureMaxIntegration) {
    aValue = mAutoExposureMaxIntegration;
    return TB_RESULT_OK;
  }
  return TbParameterRepository::GetParameter(aName, aValue);
}

ULONG TbDuncanTechMS4100::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName == sKeyAutoExposureMaxGain) {
    aValue = mAutoExposureMaxGain;
    return TB_RESULT_OK;
  }
  return TbParameterRepository::GetParameter(aName, aValue);
}

ULONG TbDuncanTechMS4100::GetParameter(const TbString& aName, UCHAR& aValue) const {
  // The thresholds are read directly, while ports and shifts go through their getters. Other names
  // go to TbCameraLink, as in the UCHAR setter.
  if (aName == sKeyAutoExposureMinThreshold) {
    aValue = mAutoExposureMinThreshold;
    return TB_RESULT_OK;
  }
  if (aName == sKeyAutoExposureMaxThreshold) {
    aValue = mAutoExposureMaxThreshold;
    return TB_RESULT_OK;
  }
  for (UCHAR lAt = 0; lAt < 3; ++lAt) {
    if (aName == sKeyOutputMux[lAt]) return GetOutputMux(lAt, aValue);
    if (aName == sKeyDigitalShift[lAt]) return GetDigitalShift(static_cast<UCHAR>(lAt + 1), aValue);
  }
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbDuncanTechMS4100::GetParameter(const TbString& aName, bool& aValue) const {
  // Pairs each name with the flag's value at the time of the call. A new flag needs an entry here
  // as well as in the bool setter, or it can be set but not read by name.
  const std::pair<const TbString*, bool> lFlags[] = {
      {&sKeyTriggeredByCC, mTriggeredByCC},
      {&sKeyTriggerPositive, mTriggerPositive},
      {&sKeyCrosshairs, mCrosshairs},
      {&sKeyAutoExposureEnabled, mAutoExposureEnabled},
      {&sKeyAutoExposureIntegrationControlled, mAutoExposureIntegrationControlled},
      {&sKeyAutoExposureGanged, mAutoExposureGanged},
      {&sKeyAutoExposureCameraType, mAutoExposureCameraType},
      {&sKeySemiAutoWhiteBalance, mSemiAutoWhiteBalanceEnabled},
      {&sKeyWhiteBalanceIntControlled, mWhiteBalanceIntControlled},
      {&sKeyWhiteBalanceCameraType, mWhiteBalanceCameraType}};
  for (const auto& lFlag : lFlags) {
    if (aName == *lFlag.first) {
      aValue = lFlag.second;
      return TB_RESULT_OK;
    }
  }
  return TbCameraLink::GetParameter(aName, aValue);
}

// The element.

ULONG TbDuncanTechMS4100::InternalSave(TbXMLDocument& aDocument) const {
  // The base class writes its part first, and its failure ends the save before this element is
  // touched.
  const ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  // An element left from an earlier save is removed first, so that saving again doesn't leave two.
  // If there is none, GotoElement fails and the deletion is skipped.
  if (aDocument.GotoElement(sKeyElement) == TB_RESULT_OK && aDocument.DeleteElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  if (aDocument.CreateElement(sKeyElement) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  bool lFailed = false;
  // After the first failure the remaining writes are skipped, and the single check at the end
  // reports it. The generic aValue passes each member on with its own type, such as ULONG for
  // times and UCHAR for ports.
  const auto lWrite = [&](const TbString& aKey, auto aValue) {
    if (!lFailed) lFailed = aDocument.CreateElement(aKey, aValue) != TB_RESULT_OK;
  };
  for (int lAt = 0; lAt < 3; ++lAt) lWrite(sKeyIntegration[lAt], mIntegrationTimes[lAt]);
  lWrite(sKeyTriggeredByCC, mTriggeredByCC);
  lWrite(sKeyTriggerPositive, mTriggerPositive);
  for (int lAt = 0; lAt < 3; ++lAt) lWrite(sKeyOutputMux[lAt], mOutputMux[lAt]);
  for (int lAt = 0; lAt < 3; ++lAt) lWrite(sKeyDigitalShift[lAt], mDigitalShifts[lAt]);
  lWrite(sKeyCrosshairs, mCrosshairs);
  lWrite(sKeyAutoExposureEnabled, mAutoExposureEnabled);
  lWrite(sKeyAutoExposureIntegrationControlled, mAutoExposureIntegrationControlled);
  lWrite(sKeyAutoExposureGanged, mAutoExposureGanged);
  lWrite(sKeyAutoExposureCameraType, mAutoExposureCameraType);
  lWrite(sKeyAutoExposureMinThreshold, mAutoExposureMinThreshold);
  lWrite(sKeyAutoExposureMaxThreshold, mAutoExposureMaxThreshold);
  lWrite(sKeyAutoExposureMaxIntegration, mAutoExposureMaxIntegration);
  lWrite(sKeyAutoExposureMaxGain, mAutoExposureMaxGain);
  lWrite(sKeySemiAutoWhiteBalance, mSemiAutoWhiteBalanceEnabled);
  lWrite(sKeyWhiteBalanceIntControlled, mWhiteBalanceIntControlled);
  lWrite(sKeyWhiteBalanceCameraType, mWhiteBalanceCameraType);
  // Moves back up to the parent, undoing the step into the new element. This isn't tried after a
  // failed write.
  if (lFailed || aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbDuncanTechMS4100::InternalLoad(TbXMLDocument& aDocument) {
  // The base class's settings are loaded before this element is read.
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aDocument.GotoElement(sKeyElement) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  for (UCHAR lChannel = 1; lChannel <= 3; ++lChannel) {
    ULONG lTime = 0;
    if (aDocument.GetValue(sKeyIntegration[lChannel - 1], lTime) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    // Values pass through the setters, so they are checked like a caller's and a time outside the
    // limits ends the load. Settings taken before a failure stay in place.
    if ((lResult = SetIntegrationTime(lChannel, lTime)) != TB_RESULT_OK) return lResult;
  }
  bool lFlag = false;
  if (aDocument.GetValue(sKeyTriggeredByCC, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // This goes out with the polarity held so far. The polarity setter below sends both again with
  // the loaded value.
  if ((lResult = SetTriggerSource(lFlag)) != TB_RESULT_OK) return lResult;
  if (aDocument.GetValue(sKeyTriggerPositive, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lResult = SetTriggerPolarity(lFlag)) != TB_RESULT_OK) return lResult;
  for (UCHAR lPort = 0; lPort < 3; ++lPort) {
    UCHAR lValue = 0;
    if (aDocument.GetValue(sKeyOutputMux[lPort], lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    // A selection above 7 is refused here and ends the load. Each pass sends the whole output set,
    // including ports that still hold their former values.
    if ((lResult = SetOutputMux(lPort, lValue)) != TB_RESULT_OK) return lResult;
  }
  for (UCHAR lChannel = 1; lChannel <= 3; ++lChannel) {
    UCHAR lValue = 0;
    if (aDocument.GetValue(sKeyDigitalShift[lChannel - 1], lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    // Channels run from 1 while the keys are indexed from 0. Each accepted shift sends the output
    // set again, by then with the loaded ports.
    if ((lResult = SetDigitalShift(lChannel, lValue)) != TB_RESULT_OK) return lResult;
  }
  if (aDocument.GetValue(sKeyCrosshairs, lFlag) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lResult = SetCrosshairs(lFlag)) != TB_RESULT_OK) return lResult;
  // Leaves the element again, as InternalSave does, so the document's position is back at the
  // parent.
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}
