// The QZ57: registration, limits, the register protocol with its cache, the constructor's
// read-back of the control register, the update, the reset and the serial trigger, and the
// page hooks.
#include "TbVolmoQZ57.h"

#include <algorithm>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbModelElement.h"
#include "TbParameterTypes.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbVolmoProtocol.h"
#include "TbVolmoQZ57Page.h"
#include "TbVolmoVendor.h"
#include "Win32Clock.h"
#include "Win32Error.h"

using tbvolmo::PORT;

namespace {

// Constructing this static object at load time registers the model name together with the function
// that builds the camera for a grabber.
const TbModelCreator<TbCameraLVDS> sQZ57Creator("Volmo QZ57", VOLMO_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbVolmoQZ57(aGrabber);
});

const TbString sKeySerialTrigger("serial_trigger");

// These addresses leave bit 6 clear. ReadRegister sets that bit to turn an address into a query,
// so the control register 0x82 is queried as 0xC2.
constexpr UCHAR REGISTER_RESET = 0x80;
constexpr UCHAR REGISTER_CONTROL = 0x82;
constexpr UCHAR REGISTER_TRIGGER = 0x88;
constexpr UCHAR REGISTER_EXPOSURE = 0x8A;
constexpr UCHAR READ_FLAG = 0x40;
// Marks a register whose content is unknown. It can serve as a marker because the writes made here
// never consist wholly of 0xFF bytes.
constexpr UCHAR NOT_CACHED = 0xFF;

constexpr UCHAR CONTROL_BINNING = 0x03;
constexpr UCHAR CONTROL_EXTERNAL_SYNC = 0x08;
constexpr UCHAR CONTROL_GAIN_4X = 0x40;
constexpr UCHAR CONTROL_LEVEL = 0x80;
constexpr UCHAR TRIGGER_LINE = 0x80;

constexpr ULONG MODE_FREE_RUN = 0;
constexpr ULONG MODE_LEVEL = 2;
constexpr ULONG MODE_PROGRAMMABLE = 3;

// The longest block is the exposure and frame period pair, three bytes each. The frame buffer in
// WriteRegister is sized from this.
constexpr ULONG MAX_WRITE = 6;
constexpr DWORD READ_WAIT_MS = 50;
constexpr DWORD WRITE_PAUSE_MS = 500;
constexpr DWORD PROGRAMMABLE_PULSE_MS = 20;

constexpr ULONG DEFAULT_EXPOSURE_US = 64030;
constexpr LONGLONG DEFAULT_PIXEL_TYPE = 0x10003;

// Per binning: what binning X and Y become, the control code, the highest frame rate and the
// sensor's read-out time in µs.
struct BinningRow {
  USHORT mBinning;
  UCHAR mCode;
  double mMaxFrameRate;
  double mReadOutUs;
};

// Rounds a binning to one the sensor has: 3 becomes 4, and values other than 2, 3 and 4 become 1.
// In each row the period at the highest frame rate is longer than the read-out time (for binning
// 1, 363636 against 359573 µs), which keeps the exposure limit in LocalUpdate positive.
BinningRow RowOf(USHORT aBinning) {
  if (aBinning == 2) return {2, 1, 5.0, 198739.10169558972};
  if (aBinning == 3 || aBinning == 4) return {4, 2, 8.25, 118322.05084779486};
  return {1, 0, 2.75, 359573.20339117944};
}

TbCameraLimits QZ57Limits() {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = 3072;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 2048;
  lLimits.mMinOffsetX = 0;
  // The largest offset still leaves room for the smallest image: 3072 - 4 here, and 2048 - 1
  // vertically.
  lLimits.mMaxOffsetX = 3068;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 2047;
  lLimits.mMinDecimationX = lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationX = lLimits.mMaxDecimationY = 4;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  // Gain is a switch here: LocalUpdate turns a value other than 0 into the 4x bit.
  lLimits.mMaxGain = 1;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1;
  // Indexed by synchronization mode number, so modes 0, 2 and 3 are supported, the same three as
  // the MODE constants.
  const ULONG lModes[5] = {1, 0, 1, 1, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 10;
  lLimits.mMaxExposureTime = 327686;
  lLimits.mMinFrameRate = 1.0;
  // This is the rate for binning 4. LocalUpdate lowers it further for the smaller binnings.
  lLimits.mMaxFrameRate = 8.25;
  // Drops the types that came with the starting limits, leaving the three added below.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12, 1 taps"), 0x10003, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12 Normalized, 1 taps"), 0x110003, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 12, 1 taps"), 0x410003, 1);
  return lLimits;
}

// Stores the low 24 bits, lowest byte first: 64030 is 0xFA1E and becomes 1E FA 00.
void Put24(UCHAR* aBytes, ULONG aValue) {
  aBytes[0] = static_cast<UCHAR>(aValue & 0xFF);
  aBytes[1] = static_cast<UCHAR>((aValue >> 8) & 0xFF);
  aBytes[2] = static_cast<UCHAR>((aValue >> 16) & 0xFF);
}

}  // namespace

// Stores default settings first, then replaces mode and binning by what the camera's control
// register reports, so that opening the camera does not change them. If that read fails, the
// constructor returns with the error still set.
TbVolmoQZ57::TbVolmoQZ57(TbGrabber* aGrabber)
    : TbCameraLVDS(aGrabber, QZ57Limits(), false, true, 1, true, false, true, false, true, false, true, false, true,
                   false, true, true),
      mPage(nullptr) {
  // Comes before the early return so that the cache never holds uninitialised bytes.
  ForgetRegisters();
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  AddParameter(sKeySerialTrigger, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  const TbCameraLimits& lLimits = GetLimits();
  SetImageType(1);
  SetSizeX(lLimits.mMaxSizeX);
  SetSizeY(lLimits.mMaxSizeY);
  SetOffsetX(lLimits.mMinOffsetX);
  SetOffsetY(lLimits.mMinOffsetY);
  SetPixelType(DEFAULT_PIXEL_TYPE);
  SetExposureTime(DEFAULT_EXPOSURE_US);
  SetFrameRate(1.0);
  SetTapQuantity(1);
  if (!GetGrabber().IsMulticastSlave()) {
    // The qualified call runs just the base class update. The class's own InternalUpdate would
    // write the default settings over the control register before it is read.
    TbCameraLVDS::InternalUpdate(false);
    TbDevice& lDevice = GetGrabber().GetDevice();
    lDevice.ConfigPort(PORT, tbvolmo::LINE);
    lDevice.ResetAnswerQueue(PORT);
    UCHAR lControl = 0;
    if (ReadRegister(REGISTER_CONTROL, &lControl) != TB_RESULT_OK) return;
    // The level bit counts only together with external sync. For example, 0x8A has both bits set
    // and binning code 2, which gives level mode with binning 4.
    const ULONG lMode = (lControl & CONTROL_EXTERNAL_SYNC) == 0 ? MODE_FREE_RUN
                        : (lControl & CONTROL_LEVEL) != 0       ? MODE_LEVEL
                                                                : MODE_PROGRAMMABLE;
    SetSynchronizationMode(lMode);
    const UCHAR lCode = lControl & CONTROL_BINNING;
    const USHORT lBinning = lCode == 1 ? 2 : lCode == 2 ? 4 : 1;
    SetBinningX(lBinning);
    SetBinningY(lBinning);
  }
  // Errors noted by the steps above that were not checked are dropped, so the finished camera
  // starts without one.
  ClearErrorInfo();
}

TbVolmoQZ57::~TbVolmoQZ57() = default;

// After this, the next write to a register goes out even if the value is the one sent last. It is
// const because the const update methods need it.
void TbVolmoQZ57::ForgetRegisters() const { mRegisters.fill(NOT_CACHED); }

// Sends the address with the read flag and collects one byte, which also refreshes the cache. A
// LocalUpdate that later arrives at the same control byte therefore sends nothing.
ULONG TbVolmoQZ57::ReadRegister(UCHAR aAddress, UCHAR* aValue) const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  // A byte left over from an earlier exchange would otherwise be taken for this answer.
  if (lDevice.ResetAnswerQueue(PORT) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  const UCHAR lQuery = static_cast<UCHAR>(aAddress | READ_FLAG);
  if (lDevice.SendCommand(PORT, &lQuery, 1, 0) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  // The wait has to be here, because the read below gets the present moment as its deadline and
  // does not wait itself.
  Sleep(READ_WAIT_MS);
  // The camera's answer time has passed: one look for its byte.
  const tbcamlib::AnswerResult lAnswer =
      tbcamlib::ReadAnswer(lDevice, PORT, aValue, 1, tbcamlib::CountOf(1), tbplatform::Clock::Now());
  if (lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed) {
    return tbcamlib::CopyDeviceError(*this, lDevice, lAnswer.mDeviceCode);
  }
  if (!lAnswer.IsWhole()) {
    return SetErrorInfo("Timeout while waiting for camera data", TB_RESULT_TIMEOUT, __FILE__, __LINE__, 0);
  }
  // The byte as the camera holds it: bit 6 belongs to the read's address, not to the value.
  mRegisters[aAddress] = *aValue;
  return TB_RESULT_OK;
}

// Writes consecutive registers starting at aAddress, or sends the bare address when there is no
// data, as the reset does. Sizes above MAX_WRITE are refused because they would overrun the frame
// buffer.
ULONG TbVolmoQZ57::WriteRegister(UCHAR aAddress, const UCHAR* aData, ULONG aDataSize) const {
  if (aDataSize > MAX_WRITE || (aDataSize != 0 && aData == nullptr)) {
    return SetErrorInfo("Invalid register write", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  if (lDevice.ResetAnswerQueue(PORT) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  if (aDataSize != 0) {
    // The block is skipped just when all its bytes match the cache; one differing byte sends the
    // whole block again. This also saves the half-second pause.
    bool lSame = true;
    for (ULONG i = 0; i < aDataSize; ++i) lSame = lSame && mRegisters[static_cast<UCHAR>(aAddress + i)] == aData[i];
    if (lSame) return TB_RESULT_OK;
  }
  UCHAR lFrame[2 * MAX_WRITE];
  UINT lLength = 1;
  lFrame[0] = aAddress;
  if (aDataSize != 0) {
    for (ULONG i = 0; i < aDataSize; ++i) {
      // Data travels as address and value pairs, so six bytes starting at 0x8A become twelve, with
      // addresses 0x8A to 0x8F.
      lFrame[2 * i] = static_cast<UCHAR>(aAddress + i);
      lFrame[2 * i + 1] = aData[i];
    }
    lLength = static_cast<UINT>(2 * aDataSize);
  }
  if (lDevice.SendCommand(PORT, lFrame, lLength, 0) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  // The cache is updated after the send succeeded, so a failed write is tried again next time
  // instead of being skipped as unchanged.
  for (ULONG i = 0; i < aDataSize; ++i) mRegisters[static_cast<UCHAR>(aAddress + i)] = aData[i];
  Sleep(WRITE_PAUSE_MS);
  return TB_RESULT_OK;
}

// Raises the trigger line, waits and lowers it again. In level mode the caller's duration in
// milliseconds sets the wait; in programmable mode a fixed wait is used and aDuration is ignored.
// Free run is refused.
ULONG TbVolmoQZ57::SetSerialTrigger(ULONG aDuration) {
  // A multicast slave must not pulse the master's camera.
  if (GetGrabber().IsMulticastSlave()) {
    return SetErrorInfo("A multicast slave does not trigger the camera", TB_RESULT_NOT_SUPPORTED, __FILE__, __LINE__,
                        0);
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  if (lDevice.ResetAnswerQueue(PORT) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  ULONG lMode = 0;
  const ULONG lResult = GetSynchronizationMode(lMode);
  if (lResult != TB_RESULT_OK) return lResult;
  DWORD lPulse = 0;
  if (lMode == MODE_LEVEL) {
    lPulse = aDuration;
  } else if (lMode == MODE_PROGRAMMABLE) {
    lPulse = PROGRAMMABLE_PULSE_MS;
  } else {
    return SetErrorInfo("Current synchronization mode does not use serial trigger", TB_RESULT_STATE_ERROR, __FILE__,
                        __LINE__, 0);
  }
  const UCHAR lHigh = TRIGGER_LINE;
  if (WriteRegister(REGISTER_TRIGGER, &lHigh, 1) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  Sleep(lPulse);
  // Lowering the line also leaves 0 in the cache. Without that, the next trigger's high byte would
  // match the cached one and not be sent.
  const UCHAR lLow = 0;
  if (WriteRegister(REGISTER_TRIGGER, &lLow, 1) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

// The reset is an address without data, which bypasses the cache comparison and so is sent on each
// call.
ULONG TbVolmoQZ57::ResetCamera() {
  const ULONG lResult = WriteRegister(REGISTER_RESET, nullptr, 0);
  // The camera is back at its power-on values: whatever was cached no longer holds.
  if (lResult == TB_RESULT_OK) ForgetRegisters();
  return lResult;
}

// With aFlag set, the cache is emptied first, so the control and exposure blocks are sent again
// even when unchanged. The camera gets its registers before the base class update runs, and a
// failure there stops the sequence.
ULONG TbVolmoQZ57::InternalUpdate(bool aFlag) const {
  if (aFlag) ForgetRegisters();
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) {
    return SetErrorInfo("Could not send settings to camera", lResult, __FILE__, __LINE__, GetLastError());
  }
  if (TbCameraLVDS::InternalUpdate(aFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

// Turns the settings into register bytes and sends them in two blocks, control first and then
// exposure with frame period. Values the sensor can't do are adjusted and written back to the
// settings, so that they show what the camera was given. The flag is unused here because
// InternalUpdate has already dealt with the cache.
ULONG TbVolmoQZ57::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  GetGrabber().GetDevice().ResetAnswerQueue(PORT);
  UCHAR lControl = 0;
  ULONG lMode = 0;
  ULONG lResult = GetSynchronizationMode(lMode);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lMode == MODE_LEVEL) lControl |= CONTROL_EXTERNAL_SYNC | CONTROL_LEVEL;
  if (lMode == MODE_PROGRAMMABLE) lControl |= CONTROL_EXTERNAL_SYNC;
  SHORT lGain = 0;
  if ((lResult = GetGain(GAIN_CHANNEL, lGain)) != TB_RESULT_OK) return lResult;
  if (lGain != 0) lControl |= CONTROL_GAIN_4X;
  USHORT lBinningX = 0;
  USHORT lBinningY = 0;
  if ((lResult = GetBinningX(lBinningX)) != TB_RESULT_OK || (lResult = GetBinningY(lBinningY)) != TB_RESULT_OK) {
    return lResult;
  }
  // The sensor bins alike in both directions.
  auto& lSelf = const_cast<TbVolmoQZ57&>(*this);
  if (lBinningX != lBinningY) {
    // The larger value wins: X = 1 and Y = 3 become 3 and 3, which RowOf then rounds to 4.
    const USHORT lLarger = std::max(lBinningX, lBinningY);
    lSelf.SetBinningX(lLarger);
    lSelf.SetBinningY(lLarger);
    lBinningX = lLarger;
  }
  const BinningRow lRow = RowOf(lBinningX);
  lSelf.SetBinningX(lRow.mBinning);
  lSelf.SetBinningY(lRow.mBinning);
  lControl |= lRow.mCode;
  if ((lResult = WriteRegister(REGISTER_CONTROL, &lControl, 1)) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  double lFrameRate = 0.0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK || (lResult = GetFrameRate(lFrameRate)) != TB_RESULT_OK) {
    return lResult;
  }
  // The frame rate is limited before the exposure because the exposure limit depends on it. With
  // binning 2, a request for 8 frames per second becomes 5, a period of 200000 µs.
  lFrameRate = std::min(lFrameRate, lRow.mMaxFrameRate);
  lSelf.SetFrameRate(lFrameRate);
  const double lPeriod = (1.0 / lFrameRate) * 1000000.0;
  // Exposure and read-out have to fit into one period. At binning 2 and 5 frames per second,
  // 200000 - 198739.1 leaves 1260 µs, so an exposure of 64030 is cut to 1260.
  const ULONG lLongest = static_cast<ULONG>(lPeriod - lRow.mReadOutUs);
  lExposure = std::min(lExposure, lLongest);
  lSelf.SetExposureTime(lExposure);
  UCHAR lData[6];
  Put24(lData, lExposure);
  // Exposure and period share one block, so a change to either sends both.
  Put24(lData + 3, static_cast<ULONG>(lPeriod));
  return WriteRegister(REGISTER_EXPOSURE, lData, 6);
}

ULONG TbVolmoQZ57::AddPropertyPage(void* aSheet) {
  if (TbCameraLVDS::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbVolmoQZ57Page(this);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The page lists programmable before level, unlike the mode numbers. OnApply holds the reverse
  // table, and the two must stay in step.
  lPage->mControlMode = lMode == MODE_LEVEL ? 2 : lMode == MODE_PROGRAMMABLE ? 1 : 0;
  SHORT lGain = 0;
  GetGain(GAIN_CHANNEL, lGain);
  lPage->mGain = lGain != 0 ? 1 : 0;
  GetExposureTime(lPage->mExposureTime);
  GetFrameRate(lPage->mFrameRate);
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Kept for OnApply, which compares the page it is given with this pointer.
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbVolmoQZ57::OnApply(void* aPropertyPage) {
  if (aPropertyPage != mPage || mPage == nullptr) return TbCameraLVDS::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbVolmoQZ57Page& lPage = *mPage;
  const ULONG lModes[3] = {MODE_FREE_RUN, MODE_PROGRAMMABLE, MODE_LEVEL};
  // An index outside the table, such as the -1 of an empty selection, falls back to free run.
  SetSynchronizationMode(lPage.mControlMode >= 0 && lPage.mControlMode < 3 ? lModes[lPage.mControlMode] : 0);
  SetGain(GAIN_CHANNEL, lPage.mGain);
  SetExposureTime(lPage.mExposureTime);
  SetFrameRate(lPage.mFrameRate);
  // Ends before the camera is contacted when the sheet just stores the values.
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  // Passing through LocalUpdate directly keeps the cache, so a block whose bytes did not change is
  // not sent again.
  const ULONG lResult = LocalUpdate(false);
  // The update may have lowered them.
  GetExposureTime(lPage.mExposureTime);
  GetFrameRate(lPage.mFrameRate);
  return lResult;
}
