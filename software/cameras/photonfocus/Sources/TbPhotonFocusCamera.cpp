// The Photonfocus camera: opening and reading the camera, the setters, the update and the reset.
#include "TbPhotonFocusCamera.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "TbCameraSetting.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "Win32Error.h"
#include "pfcam.h"
#include "pfserial.h"

using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

// Indexed by the PF_NAME_ constants, so the order must match them. OpenCameraLink also walks two
// stretches as ranges, HighGainActive to ConstantFrameRate and LinLog to LinLog2H; an entry put
// inside one would be registered with that range's type.
const char* const gPhotonFocusNames[PF_NAME_COUNT] = {
    "LinePause", "HighGainActive", "LUTEnabled", "ClockSource", "ClockInvert", "Skim",
    "ConstantFrameRate", "LinLog", "LinLog2L", "LinLog2H", "LinLog2F", "LUT",
    "active", "non_volatile", "quantity", "lut", "entry", "index",
    "ActiveLUT", "non_volatile_lut", "Photon_Focus", "LinLog"};

namespace {

constexpr const char* NO_CAMERA = "Could not communicate with camera";
constexpr const char* INVALID_LUT = "Invalid active LUT selection";
// The two depths the camera is set to; the IDs match those listed in the model's limits.
constexpr LONGLONG GREY_8 = 0x10001;
constexpr LONGLONG GREY_10 = 0x10002;
// Clearing these bits reduces a pixel type to its depth: 0x110002 and 0x410002 both become
// 0x10002, which is GREY_10.
constexpr LONGLONG FORM_BITS = 0x100000 | 0x400000;  // normalized and packed
constexpr ULONG SYNC_EXTERNAL = 3;
constexpr UINT PORT = 1;
constexpr int PARITY_EVEN = 0;
constexpr int PARITY_NONE = 2;
constexpr unsigned OFFSET_DAC = 5;
// Added to the table index for a write that is not to be permanent: table 2 goes out as 0x82, or
// as 2 when it is non-volatile.
constexpr int VOLATILE_TABLE = 0x80;

PfHandle Handle(void* aHandle) { return static_cast<PfHandle>(aHandle); }

// Compares whole IDs, so a normalized or packed 10-bit entry does not count as plain GREY_10.
bool ListsPixelType(const TbCameraLimits& aLimits, LONGLONG aType) {
  for (ULONG lIndex = 0; lIndex < aLimits.GetPixelTypeCount(); ++lIndex) {
    if (aLimits.GetPixelTypeID(lIndex) == aType) return true;
  }
  return false;
}

// The sends of one update: a library result that is an error keeps the setting's copy and
// is reported once the rest has been sent.
class TbSends {
 public:
  // True when the call succeeded (a positive result is a corrected value, still taken).
  bool Took(int aResult) {
    if (aResult >= 0) return true;
    // The first failure is kept, since a later one may be just a consequence of it.
    if (mFailure == 0) mFailure = aResult;
    return false;
  }
  // Turns the kept failure into the camera's error, with the library's text where there is one and
  // the general message otherwise.
  ULONG Report(const TbErrorInterface& aCamera) const {
    if (mFailure == 0) return TB_RESULT_OK;
    const char* lText = pfGetErrorString(mFailure);
    return aCamera.SetErrorInfo(lText != nullptr ? lText : NO_CAMERA, TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }

 private:
  // Zero can stand for no failure because Took stores negative results alone.
  int mFailure = 0;
};

}  // namespace

// Uses the standard parameter names; the other constructor accepts a different table.
TbPhotonFocusCamera::TbPhotonFocusCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits,
                                         const TbString& aModelName, bool aEvenParity)
    : TbPhotonFocusCamera(aGrabber, aLimits, aModelName, gPhotonFocusNames, aEvenParity) {}

TbPhotonFocusCamera::TbPhotonFocusCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits,
                                         const TbString& aModelName, const char* const* aNames, bool aEvenParity)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true,
                   false, true, false, 0, true, 0, true),
      mModelName(aModelName),
      mNames(aNames),
      mEvenParity(aEvenParity) {
  // The camera is opened during construction, so a failure cannot be returned; it stays as the
  // object's error for the caller to query with GetErrorInfo.
  OpenCameraLink();
}

TbPhotonFocusCamera::~TbPhotonFocusCamera() {
  // The handle is null on a multicast slave or after a failed open, and then there is nothing to
  // close.
  if (mCameraHandle != nullptr) pfCloseCom(Handle(mCameraHandle));
  mCameraHandle = nullptr;
}

// Registers the parameters, opens the serial line and reads the camera's settings one by one. Each
// value goes into the setting and into mCameraState, the copy of what the camera holds; Learn
// marks that copy as valid. LocalUpdate later compares the two to decide what to send.
ULONG TbPhotonFocusCamera::OpenCameraLink() {
  // An error from the base constructor is kept, and the camera is not opened.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  for (auto& lTable : mLUTData) lTable.fill(0);
  mLUTValid.fill(false);
  // Registered before the slave test, so a slave offers the same parameters although it never
  // opens the line.
  AddParameter(Name(PF_NAME_LINE_PAUSE), TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  for (ULONG lEntry = PF_NAME_HIGH_GAIN; lEntry <= PF_NAME_CONSTANT_FRAME_RATE; ++lEntry) {
    AddParameter(Name(lEntry), TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  }
  for (ULONG lEntry = PF_NAME_LINLOG; lEntry <= PF_NAME_LINLOG2H; ++lEntry) {
    AddParameter(Name(lEntry), TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  }
  AddParameter(Name(PF_NAME_LINLOG2F), TB_PARAMETER_FLOAT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(Name(PF_NAME_ACTIVE_LUT), TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(Name(PF_NAME_NON_VOLATILE_LUT), TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  if (GetGrabber().IsMulticastSlave()) return ClearErrorInfo();

  TbDevice& lDevice = GetGrabber().GetDevice();
  // The parity has to be in place before pfInitCom starts using the line.
  SetParity(mEvenParity ? PARITY_EVEN : PARITY_NONE);
  // The library takes an integer as its port; here it is the address of the device object, which
  // therefore has to stay valid while the handle is in use.
  mCameraHandle = pfInitCom(reinterpret_cast<intptr_t>(&lDevice));
  if (mCameraHandle == nullptr) {
    return SetErrorInfo(NO_CAMERA, TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  const PfHandle lHandle = Handle(mCameraHandle);
  TbPhotonFocusState& lState = mCameraState;
  // No copy is valid yet, so whatever is not learned below will be sent by the first update.
  lState.mKnown = 0;
  SetTapQuantity(GetLimits().mMinTapQuantity);
  SetImageType(1);

  // A read that fails keeps the setting's default, and its copy stays unknown so the first
  // update sends it.
  const int lBits = pfReadADCResolution(lHandle);
  if (lBits >= 0) {
    // A 10-bit camera the model cannot show at 10 bits is set back to 8 by the first update.
    const bool lTen = lBits == 10 && ListsPixelType(GetLimits(), GREY_10);
    SetPixelType(lTen ? GREY_10 : GREY_8);
    // The copy is taken from the setting and not from the raw reading, so the two are equal after
    // opening and no update is due for this value.
    GetPixelType(lState.mPixelType);
    if (lBits == 10 && !lTen) lState.mPixelType = GREY_10;
    lState.Learn(TbPhotonFocusState::PIXEL_TYPE);
  }
  const int lSync = pfReadSync(lHandle);
  if (lSync >= 0) {
    // The library's 1 means mode 3 here; other readings become mode 0. LocalUpdate translates the
    // same way back.
    SetSynchronizationMode(lSync == 1 ? SYNC_EXTERNAL : 0);
    GetSynchronizationMode(lState.mSyncMode);
    lState.Learn(TbPhotonFocusState::SYNC_MODE);
  }
  ReadTiming();

  PfWindow lWindow{};
  if (pfReadWOI(lHandle, &lWindow) >= 0) {
    SetOffsetX(static_cast<ULONG>(lWindow.mX));
    SetOffsetY(static_cast<ULONG>(lWindow.mY));
    // Rounds the width down to a multiple of 4: 1023 becomes 1020. The copy below is read from the
    // setting, so it holds the rounded width too.
    SetSizeX(static_cast<ULONG>(lWindow.mWidth) & ~3u);
    SetSizeY(static_cast<ULONG>(lWindow.mHeight));
    // PfWindow carries position and size alone, so decimation and binning start at 1 without a
    // reading.
    SetDecimationX(1);
    SetDecimationY(1);
    SetBinningX(1);
    SetBinningY(1);
    GetOffsetX(lState.mOffsetX);
    GetOffsetY(lState.mOffsetY);
    GetSizeX(lState.mSizeX);
    GetSizeY(lState.mSizeY);
    lState.Learn(TbPhotonFocusState::WINDOW);
  }
  const int lGain = pfReadGain(lHandle);
  if (lGain >= 0) {
    SetGain(1, lGain == 1 ? 1 : 0);
    GetGain(1, lState.mGain);
    lState.Learn(TbPhotonFocusState::GAIN);
  }
  // The offset is not read from the camera. The present setting is taken as known, so an unforced
  // update leaves the offset alone until it is changed.
  GetOffset(1, lState.mOffset);
  lState.Learn(TbPhotonFocusState::OFFSET);
  const int lFlip = pfReadFlipImage(lHandle);
  if (lFlip >= 0) {
    SetImageFlip(lFlip != 0);
    LONGLONG lValue = 0;
    // Learned only if the parameter can be read; otherwise the flip stays unknown and the next
    // update sends it.
    if (GetParameterByIndex(GetIndex(TB_CAMERA_IMAGE_FLIP), lValue) == TB_RESULT_OK) {
      lState.mImageFlip = lValue != 0;
      lState.Learn(TbPhotonFocusState::IMAGE_FLIP);
    }
  }

  const int lPause = pfReadLinePause(lHandle);
  // A pause outside the permitted range is refused by the setter. The copy then stays unknown, and
  // the first update sends the stored setting instead.
  if (lPause >= 0 && SetLinePause(static_cast<USHORT>(lPause)) == TB_RESULT_OK) {
    GetLinePause(lState.mLinePause);
    lState.Learn(TbPhotonFocusState::LINE_PAUSE);
  }
  // The same reading as for the gain above serves this flag, so the camera is not asked twice.
  if (lGain >= 0) {
    SetHighGainActive(lGain == 1);
    GetHighGainActive(lState.mHighGainActive);
    lState.Learn(TbPhotonFocusState::HIGH_GAIN);
  }
  const int lMode = pfReadBitMode(lHandle);
  if (lMode >= 0) {
    // Either of the two bits in 0x0C means that the table is in use: a bit mode of 4 or 8 gives
    // true, 3 gives false.
    SetLUTEnabled((lMode & 0x0C) != 0);
    GetLUTEnabled(lState.mLUTEnabled);
    lState.Learn(TbPhotonFocusState::LUT_ENABLED);
  }
  // Stores one flag in the setting and its copy. aResult is used just to detect a failed read,
  // because the callers decide differently which readings count as true; a failure leaves the
  // setting and its unknown state alone.
  const auto lReadFlag = [&](int aResult, bool aValue, ULONG (TbPhotonFocusCamera::*aSet)(bool),
                             bool& aCopy, ULONG aField) {
    if (aResult < 0) return;
    (this->*aSet)(aValue);
    aCopy = aValue;
    lState.Learn(aField);
  };
  const int lSource = pfReadCLKSrc(lHandle);
  lReadFlag(lSource, lSource == 1, &TbPhotonFocusCamera::SetClockSource, lState.mClockSource,
            TbPhotonFocusState::CLOCK_SOURCE);
  const int lInvert = pfReadLVDSClkInv(lHandle);
  lReadFlag(lInvert, lInvert != 0, &TbPhotonFocusCamera::SetClockInvert, lState.mClockInvert,
            TbPhotonFocusState::CLOCK_INVERT);
  const int lSkim = pfReadSkim(lHandle);
  lReadFlag(lSkim, lSkim == 1, &TbPhotonFocusCamera::SetSkim, lState.mSkim, TbPhotonFocusState::SKIM);
  const int lConstant = pfReadCFR(lHandle);
  lReadFlag(lConstant, lConstant == 1, &TbPhotonFocusCamera::SetConstantFrameRate, lState.mConstantFrameRate,
            TbPhotonFocusState::CONSTANT_FRAME_RATE);

  const int lLinLog = pfReadLinLog(lHandle);
  if (lLinLog >= 0) {
    SetLinLog(static_cast<USHORT>(lLinLog));
    GetLinLog(lState.mLinLog);
    lState.Learn(TbPhotonFocusState::LINLOG);
  }
  int lLow = 0, lHigh = 0;
  float lPercent = 0.0f;
  // The three values are read and sent by single calls, so they share one state bit.
  if (pfReadLinLog2(lHandle, &lLow, &lHigh, &lPercent) >= 0) {
    SetLinLog2L(static_cast<USHORT>(lLow));
    SetLinLog2H(static_cast<USHORT>(lHigh));
    SetLinLog2F(lPercent);
    GetLinLog2L(lState.mLinLog2L);
    GetLinLog2H(lState.mLinLog2H);
    GetLinLog2F(lState.mLinLog2F);
    lState.Learn(TbPhotonFocusState::LINLOG2);
  }

  // The class holds four tables; a library without the property has none.
  PfValue lCount{};
  if (pfGetProperty(lHandle, "NumberOfLUTs", &lCount) == PF_OK && lCount.mValue.mInt > 0) {
    // Capped at the number of tables the class has room for; a larger count would let the setters
    // index past mLUTData.
    mLUTCount = std::min<ULONG>(static_cast<ULONG>(lCount.mValue.mInt), LUT_TABLES);
  }
  PfValue lActive{};
  // An index outside the usable tables is not taken over; the active table then stays unknown and
  // the first update selects the default.
  if (mLUTCount > 0 && pfGetProperty(lHandle, "ActiveLUT", &lActive) == PF_OK && lActive.mValue.mInt >= 0 &&
      static_cast<ULONG>(lActive.mValue.mInt) < mLUTCount) {
    mActiveLUT = static_cast<ULONG>(lActive.mValue.mInt);
    lState.mActiveLUT = mActiveLUT;
    lState.Learn(TbPhotonFocusState::ACTIVE_LUT);
  } else if (mLUTCount == 0) {
    // Without tables there is nothing to select, so nothing is left pending.
    lState.Learn(TbPhotonFocusState::ACTIVE_LUT);
  }
  // The tables' contents are not read from the camera. The zero-filled tables count as already
  // sent, so opening causes no table write, and a table goes out once its data has been changed.
  lState.mLUTData = mLUTData;
  lState.Learn(TbPhotonFocusState::TABLES);
  return ClearErrorInfo();
}

// Reads exposure and frame time back into parameters 14 and 15, within the limits, and into
// the state; a read that fails leaves both unknown.
void TbPhotonFocusCamera::ReadTiming() const {
  // The setters are not const, but LocalUpdate is and has to call this method to take over the
  // camera's values.
  auto& lSelf = const_cast<TbPhotonFocusCamera&>(*this);
  const PfHandle lHandle = Handle(mCameraHandle);
  const TbCameraLimits& lLimits = GetLimits();
  const float lExposureSeconds = pfReadExposureTime(lHandle);
  if (lExposureSeconds >= 0.0f) {
    // Seconds to microseconds: 0.01 becomes 10000.
    float lExposure = lExposureSeconds * 1000.0f * 1000.0f;
    // Clamped first, so that rounding in the camera or in the float cannot push the value outside
    // what the setter accepts.
    if (static_cast<float>(lLimits.mMinExposureTime) > lExposure) lExposure = static_cast<float>(lLimits.mMinExposureTime);
    if (static_cast<float>(lLimits.mMaxExposureTime) < lExposure) lExposure = static_cast<float>(lLimits.mMaxExposureTime);
    lSelf.SetExposureTime(static_cast<ULONG>(lExposure));
    GetExposureTime(mCameraState.mExposureTime);
    mCameraState.Learn(TbPhotonFocusState::EXPOSURE);
  } else {
    mCameraState.Forget(TbPhotonFocusState::EXPOSURE);
  }
  const float lFrameSeconds = pfReadFrameTime(lHandle);
  // Zero is excluded as well as errors, because the rate is found by dividing by this time.
  if (lFrameSeconds > 0.0f) {
    // The factors of 1000 cancel, leaving one over the time in seconds: 0.05 gives a rate of 20.
    float lRate = 1000.0f / (lFrameSeconds * 1000.0f);
    if (lRate < static_cast<float>(lLimits.mMinFrameRate)) lRate = static_cast<float>(lLimits.mMinFrameRate);
    if (lRate > static_cast<float>(lLimits.mMaxFrameRate)) lRate = static_cast<float>(lLimits.mMaxFrameRate);
    lSelf.SetFrameRate(static_cast<double>(lRate));
    GetFrameRate(mCameraState.mFrameRate);
    mCameraState.Learn(TbPhotonFocusState::FRAME_RATE);
  } else {
    // Forgotten, so the next update sends the rate again even if the setting has not changed.
    mCameraState.Forget(TbPhotonFocusState::FRAME_RATE);
  }
}

// These four identity queries leave the argument untouched and report that they are not supported.
ULONG TbPhotonFocusCamera::GetVendor(TbString&) { return TB_RESULT_NOT_SUPPORTED; }
ULONG TbPhotonFocusCamera::GetCameraModel(TbString&) { return TB_RESULT_NOT_SUPPORTED; }
ULONG TbPhotonFocusCamera::GetProductID(TbString&) { return TB_RESULT_NOT_SUPPORTED; }
ULONG TbPhotonFocusCamera::GetSerialNumber(TbString&) { return TB_RESULT_NOT_SUPPORTED; }

ULONG TbPhotonFocusCamera::SetLinePause(USHORT aValue) {
  // Both bounds are permitted values. A refused value leaves the stored pause as it was.
  if (aValue < mLinePauseMin || aValue > mLinePauseMax) {
    const std::string lText = "Invalid line pause, must be between " +
                              std::to_string(static_cast<SHORT>(mLinePauseMin)) + " and " +
                              std::to_string(static_cast<SHORT>(mLinePauseMax)) + ".";
    return SetErrorInfo(lText.c_str(), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  return StoreSetting(mLinePause, aValue);
}
ULONG TbPhotonFocusCamera::GetLinePause(USHORT& aValue) const { return ReadSetting(mLinePause, aValue); }
// The setters from here to SetLinLog2F change the stored setting alone; the camera learns of it
// when LocalUpdate finds that it differs from the copy. The getters return the stored setting.
ULONG TbPhotonFocusCamera::SetHighGainActive(bool aValue) { return StoreSetting(mHighGainActive, aValue); }
ULONG TbPhotonFocusCamera::GetHighGainActive(bool& aValue) const { return ReadSetting(mHighGainActive, aValue); }
ULONG TbPhotonFocusCamera::SetLUTEnabled(bool aValue) { return StoreSetting(mLUTEnabled, aValue); }
ULONG TbPhotonFocusCamera::GetLUTEnabled(bool& aValue) const { return ReadSetting(mLUTEnabled, aValue); }
ULONG TbPhotonFocusCamera::SetClockSource(bool aValue) { return StoreSetting(mClockSource, aValue); }
ULONG TbPhotonFocusCamera::GetClockSource(bool& aValue) const { return ReadSetting(mClockSource, aValue); }
ULONG TbPhotonFocusCamera::SetClockInvert(bool aValue) { return StoreSetting(mClockInvert, aValue); }
ULONG TbPhotonFocusCamera::GetClockInvert(bool& aValue) const { return ReadSetting(mClockInvert, aValue); }
ULONG TbPhotonFocusCamera::SetSkim(bool aValue) { return StoreSetting(mSkim, aValue); }
ULONG TbPhotonFocusCamera::GetSkim(bool& aValue) const { return ReadSetting(mSkim, aValue); }
ULONG TbPhotonFocusCamera::SetConstantFrameRate(bool aValue) { return StoreSetting(mConstantFrameRate, aValue); }
ULONG TbPhotonFocusCamera::GetConstantFrameRate(bool& aValue) const { return ReadSetting(mConstantFrameRate, aValue); }
ULONG TbPhotonFocusCamera::SetLinLog(USHORT aValue) { return StoreSetting(mLinLog, aValue); }
ULONG TbPhotonFocusCamera::GetLinLog(USHORT& aValue) const { return ReadSetting(mLinLog, aValue); }
ULONG TbPhotonFocusCamera::SetLinLog2L(USHORT aValue) { return StoreSetting(mLinLog2L, aValue); }
ULONG TbPhotonFocusCamera::GetLinLog2L(USHORT& aValue) const { return ReadSetting(mLinLog2L, aValue); }
ULONG TbPhotonFocusCamera::SetLinLog2H(USHORT aValue) { return StoreSetting(mLinLog2H, aValue); }
ULONG TbPhotonFocusCamera::GetLinLog2H(USHORT& aValue) const { return ReadSetting(mLinLog2H, aValue); }
ULONG TbPhotonFocusCamera::SetLinLog2F(float aValue) { return StoreSetting(mLinLog2F, aValue); }
ULONG TbPhotonFocusCamera::GetLinLog2F(float& aValue) const { return ReadSetting(mLinLog2F, aValue); }
ULONG TbPhotonFocusCamera::GetLUTCount() const { return mLUTCount; }

ULONG TbPhotonFocusCamera::SetActiveLUT(UCHAR aLUT) {
  // With a table count of 0, as on a slave, even index 0 is refused.
  if (aLUT >= mLUTCount) return SetErrorInfo(INVALID_LUT, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  mActiveLUT = aLUT;
  return TB_RESULT_OK;
}
ULONG TbPhotonFocusCamera::GetActiveLUT(UCHAR& aLUT) const {
  // The cast loses nothing, since the index stays below LUT_TABLES.
  aLUT = static_cast<UCHAR>(mActiveLUT);
  return TB_RESULT_OK;
}
ULONG TbPhotonFocusCamera::SetNonVolatileLUT(bool aValue) { return StoreSetting(mNonVolatileLUT, aValue); }
ULONG TbPhotonFocusCamera::GetNonVolatileLUT(bool& aValue) const { return ReadSetting(mNonVolatileLUT, aValue); }

// Copies LUT_SIZE bytes, which aData must provide. Nothing is sent here: LocalUpdate writes the
// table if it is the active one, otherwise once it has been selected.
ULONG TbPhotonFocusCamera::SetLUTData(UCHAR aLUT, const UCHAR* aData) {
  if (aLUT >= mLUTCount) return SetErrorInfo(INVALID_LUT, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  std::copy(aData, aData + LUT_SIZE, mLUTData[aLUT].begin());
  mLUTValid[aLUT] = true;
  return TB_RESULT_OK;
}
// Returns the stored table, zeros until it has been set; the camera is not asked. aData needs room
// for LUT_SIZE bytes.
ULONG TbPhotonFocusCamera::GetLUTData(UCHAR aLUT, UCHAR* aData) const {
  if (aLUT >= mLUTCount) return SetErrorInfo(INVALID_LUT, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  std::copy(mLUTData[aLUT].begin(), mLUTData[aLUT].end(), aData);
  return TB_RESULT_OK;
}

ULONG TbPhotonFocusCamera::ResetCamera() {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_NOT_SUPPORTED;
  if (mCameraHandle == nullptr) return SetErrorInfo(NO_CAMERA, TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  // On failure the copies stay valid, so the next update does not resend everything.
  if (pfResetCamera(Handle(mCameraHandle)) != PF_OK) return TB_RESULT_UNKNOWN_ERROR;
  // The camera now holds its power-on settings, whatever the copies say: the next update
  // sends every setting and the active table.
  mCameraState.mKnown = 0;
  return TB_RESULT_OK;
}

// Sends this class's settings first and passes the base class's update as a callable, so the
// helper combines both results.
ULONG TbPhotonFocusCamera::InternalUpdate(bool aForce) const {
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aForce), GetLastError(),
                                          [&] { return TbCameraLink::InternalUpdate(aForce); });
}

// Goes through the settings in a fixed order and sends those that are due. A setting that cannot
// be read ends the update at once, while a refusal by the library is noted and the rest still goes
// out. A copy changes only after its send succeeded, so a refused setting is due again next time.
// It is const because it changes the mutable state and not the settings, apart from the timing
// read back.
ULONG TbPhotonFocusCamera::LocalUpdate(bool aForce) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  if (mCameraHandle == nullptr) return SetErrorInfo(NO_CAMERA, TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  const PfHandle lHandle = Handle(mCameraHandle);
  TbPhotonFocusState& lState = mCameraState;
  // Clears answers left over from earlier traffic, which could otherwise be taken for replies to
  // the commands below.
  GetGrabber().GetDevice().ResetAnswerQueue(PORT);
  TbSends lSends;
  // Whether a setting is to be sent: forced, unknown or changed.
  const auto lDue = [&](ULONG aField, bool aDiffers) { return aForce || !lState.Knows(aField) || aDiffers; };

  LONGLONG lPixelType = 0;
  ULONG lResult = GetPixelType(lPixelType);
  if (lResult != TB_RESULT_OK) return lResult;
  // Only the depth concerns the camera: a change between plain, normalized and packed 10-bit grey
  // sends nothing.
  lPixelType &= ~FORM_BITS;
  if (lDue(TbPhotonFocusState::PIXEL_TYPE, lPixelType != lState.mPixelType) &&
      lSends.Took(pfSetADCResolution(lHandle, lPixelType == GREY_8 ? 8 : 10))) {
    lState.mPixelType = lPixelType;
    lState.Learn(TbPhotonFocusState::PIXEL_TYPE);
  }
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  if (lDue(TbPhotonFocusState::SYNC_MODE, lMode != lState.mSyncMode) &&
      lSends.Took(pfSetSync(lHandle, lMode == SYNC_EXTERNAL ? 1 : 0))) {
    lState.mSyncMode = lMode;
    lState.Learn(TbPhotonFocusState::SYNC_MODE);
  }
  bool lTimingSent = false;
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  if (lDue(TbPhotonFocusState::EXPOSURE, lExposure != lState.mExposureTime)) {
    // Microseconds to seconds: 10000 becomes 0.01. The result serves error reporting alone; the
    // copy is set by ReadTiming.
    lSends.Took(pfSetExposureTime(lHandle, static_cast<float>(lExposure * 0.000001)));
    lTimingSent = true;
  }
  double lRate = 0.0;
  if ((lResult = GetFrameRate(lRate)) != TB_RESULT_OK) return lResult;
  if (lDue(TbPhotonFocusState::FRAME_RATE, lRate != lState.mFrameRate)) {
    // Works out to one over the rate, in seconds: a rate of 50 gives 0.02.
    lSends.Took(pfSetFrameTime(lHandle, static_cast<float>(0.001 / lRate * 1000.0)));
    lTimingSent = true;
  }
  // The camera may correct the values, so both are read back after either was sent. Setting and
  // copy then hold what is in force, and the next update does not send the same request again.
  if (lTimingSent) ReadTiming();

  USHORT lOffsetX = 0, lOffsetY = 0, lSizeX = 0, lSizeY = 0;
  if ((lResult = GetOffsetX(lOffsetX)) != TB_RESULT_OK || (lResult = GetOffsetY(lOffsetY)) != TB_RESULT_OK ||
      (lResult = GetSizeX(lSizeX)) != TB_RESULT_OK || (lResult = GetSizeY(lSizeY)) != TB_RESULT_OK) {
    return lResult;
  }
  // The library takes the window as a whole, so a change to one of the four values sends them all.
  if (lDue(TbPhotonFocusState::WINDOW, lOffsetX != lState.mOffsetX || lOffsetY != lState.mOffsetY ||
                                           lSizeX != lState.mSizeX || lSizeY != lState.mSizeY)) {
    PfWindow lWindow{lOffsetX, lOffsetY, lSizeX, lSizeY};
    if (lSends.Took(pfSetWOI(lHandle, &lWindow))) {
      lState.mOffsetX = lOffsetX;
      lState.mOffsetY = lOffsetY;
      lState.mSizeX = lSizeX;
      lState.mSizeY = lSizeY;
      lState.Learn(TbPhotonFocusState::WINDOW);
    }
  }
  SHORT lGain = 0;
  if ((lResult = GetGain(1, lGain)) != TB_RESULT_OK) return lResult;
  if (lDue(TbPhotonFocusState::GAIN, lGain != lState.mGain) && lSends.Took(pfSetGain(lHandle, lGain != 0 ? 1 : 0))) {
    lState.mGain = lGain;
    lState.Learn(TbPhotonFocusState::GAIN);
  }
  SHORT lOffset = 0;
  if ((lResult = GetOffset(1, lOffset)) != TB_RESULT_OK) return lResult;
  if (lDue(TbPhotonFocusState::OFFSET, lOffset != lState.mOffset) &&
      lSends.Took(pfSetDAC(lHandle, OFFSET_DAC, static_cast<unsigned>(static_cast<int>(lOffset))))) {
    lState.mOffset = lOffset;
    lState.Learn(TbPhotonFocusState::OFFSET);
  }
  LONGLONG lFlipValue = 0;
  // A failed read ends the update only if an error was recorded; otherwise the flip goes on with
  // lFlipValue, which starts at 0.
  if (GetParameterByIndex(GetIndex(TB_CAMERA_IMAGE_FLIP), lFlipValue) != TB_RESULT_OK) {
    const ULONG lCode = GetErrorInfo(nullptr);
    if (lCode != TB_RESULT_OK) return lCode;
  }
  const bool lFlip = lFlipValue != 0;
  if (lDue(TbPhotonFocusState::IMAGE_FLIP, lFlip != lState.mImageFlip) &&
      lSends.Took(pfSetFlipImage(lHandle, lFlip ? 1 : 0))) {
    lState.mImageFlip = lFlip;
    lState.Learn(TbPhotonFocusState::IMAGE_FLIP);
  }

  if (lDue(TbPhotonFocusState::LINE_PAUSE, mLinePause != lState.mLinePause) &&
      lSends.Took(pfSetLinePause(lHandle, mLinePause))) {
    lState.mLinePause = mLinePause;
    lState.Learn(TbPhotonFocusState::LINE_PAUSE);
  }
  // Sends one flag under the same rule as the settings above; aSet is the library call for it.
  const auto lSendFlag = [&](bool aValue, bool& aCopy, ULONG aField, int (*aSet)(PfHandle, int)) {
    if (lDue(aField, aValue != aCopy) && lSends.Took(aSet(lHandle, aValue ? 1 : 0))) {
      aCopy = aValue;
      lState.Learn(aField);
    }
  };
  // This uses the same library call as the gain setting above, so when both are due this value is
  // sent last.
  lSendFlag(mHighGainActive, lState.mHighGainActive, TbPhotonFocusState::HIGH_GAIN, pfSetGain);
  lSendFlag(mClockSource, lState.mClockSource, TbPhotonFocusState::CLOCK_SOURCE, pfSetCLKSrc);
  lSendFlag(mClockInvert, lState.mClockInvert, TbPhotonFocusState::CLOCK_INVERT, pfSetLVDSClkInv);
  lSendFlag(mSkim, lState.mSkim, TbPhotonFocusState::SKIM, pfSetSkim);
  lSendFlag(mConstantFrameRate, lState.mConstantFrameRate, TbPhotonFocusState::CONSTANT_FRAME_RATE, pfSetCFR);
  // The switch goes out in 8-bit mode alone. A change made at 10 bits leaves the copy as it is, so
  // it remains due and is sent by the first update after the return to 8 bits.
  if (lPixelType == GREY_8) {
    lSendFlag(mLUTEnabled, lState.mLUTEnabled, TbPhotonFocusState::LUT_ENABLED, pfSetLUT);
  }
  if (lDue(TbPhotonFocusState::LINLOG, mLinLog != lState.mLinLog) && lSends.Took(pfSetLinLog(lHandle, mLinLog))) {
    lState.mLinLog = mLinLog;
    lState.Learn(TbPhotonFocusState::LINLOG);
  }
  // One call carries the three values, so a change to one of them resends the others.
  if (lDue(TbPhotonFocusState::LINLOG2,
           mLinLog2L != lState.mLinLog2L || mLinLog2H != lState.mLinLog2H || mLinLog2F != lState.mLinLog2F) &&
      lSends.Took(pfSetLinLog2(lHandle, mLinLog2L, mLinLog2H, mLinLog2F))) {
    lState.mLinLog2L = mLinLog2L;
    lState.mLinLog2H = mLinLog2H;
    lState.mLinLog2F = mLinLog2F;
    lState.Learn(TbPhotonFocusState::LINLOG2);
  }

  // The table selection and the active table go only when they differ, even when forced:
  // a table is slow to write.
  if (mLUTCount > 0) {
    // A reset clears the known bits, which makes both the selection and the active table due
    // again. The selection goes first, then the contents.
    if (!lState.Knows(TbPhotonFocusState::ACTIVE_LUT) || mActiveLUT != lState.mActiveLUT) {
      PfValue lValue{};
      lValue.mValue.mInt = static_cast<int32_t>(mActiveLUT);
      lValue.mType = PF_TYPE_INT;
      lValue.mCount = 4;
      if (lSends.Took(pfSetProperty(lHandle, "ActiveLUT", &lValue))) {
        lState.mActiveLUT = mActiveLUT;
        lState.Learn(TbPhotonFocusState::ACTIVE_LUT);
      }
    }
    // Only the active table is compared; changed data in another table waits until that table is
    // selected.
    if (mActiveLUT < LUT_TABLES &&
        (!lState.Knows(TbPhotonFocusState::TABLES) || mLUTData[mActiveLUT] != lState.mLUTData[mActiveLUT])) {
      // A copy is needed because the settings are const here and pfWriteLUT takes a pointer to
      // writable data; the same copy then becomes the known state.
      Table lTable = mLUTData[mActiveLUT];
      const int lCode = static_cast<int>(mActiveLUT) | (mNonVolatileLUT ? 0 : VOLATILE_TABLE);
      if (lSends.Took(pfWriteLUT(lHandle, lCode, lTable.data()))) {
        lState.mLUTData[mActiveLUT] = lTable;
        lState.Learn(TbPhotonFocusState::TABLES);
      }
    }
  }
  // Reports the first refusal, now that the remaining settings have had their turn.
  return lSends.Report(*this);
}
