// The CV-M4+CL and CV-M7+CL: registration, creation under the gate, limits, constructor,
// setters and the camera update.
#include "TbJAICVM7CL.h"

#include "TbCameraSetting.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGate.h"
#include "TbGrabber.h"
#include "TbJAIAscii.h"
#include "TbJAICVM7CLKeys.h"
#include "TbJAIExposure.h"
#include "TbJAILimits.h"
#include "TbJAIVendor.h"
#include "TbModelCreator.h"
#include "TbPixelConverter.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

using namespace tbjai::m7;
using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

namespace {

// Drives two area cameras through two-letter text commands, one class serving both the monochrome
// and the colour model. The registrations lead to Create, which chooses the limits under a gate
// and hands them to the constructor through a shared pointer. The constructor adds the parameters,
// opens the port and fills the members from the camera's answers. From then on the setters mainly
// check and store, while LocalUpdate sends the stored values and InternalUpdate runs it ahead of
// the base class's update. What ReadCamera decodes, LocalUpdate must encode the same way round.
TbCameraLimits CVM4Limits() {
  TbCameraLimits lLimits = tbjai::AreaLimits(1392, 1040);
  lLimits.mMaxDecimationY = 2;
  lLimits.mMaxBlackLevel = 255;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 510;
  lLimits.mMaxDigitalShift = 30;
  lLimits.mMinExposureTime = 94;
  lLimits.mMaxExposureTime = 41464;
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  return lLimits;
}

// Built on the CV-M4's limits, so a size, gain or exposure range changed there changes for both
// models, and the grey types stay available beside the Bayer ones. The type that Create selects,
// 0x120011, has to be among those added here.
TbCameraLimits CVM7Limits() {
  TbCameraLimits lLimits = CVM4Limits();
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 10-bits, 1 taps"), 0x20011, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 10-bits Normalized, 1 taps"), 0x120011, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGGB 10-bits, 1 taps"), 0x20014, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGGB 10-bits Normalized, 1 taps"), 0x120014, 1);
  return lLimits;
}

// Objects in one source file are initialised from top to bottom, so the limits and the gate must
// stay above the two creators whose functions use them. There is one object per model because the
// constructor tells the models apart by address.
const TbCameraLimits sCVM4Limits = CVM4Limits();
const TbCameraLimits sCVM7Limits = CVM7Limits();
// The limits the next constructor takes, set and read under the gate.
const TbCameraLimits* sCreationLimits = nullptr;
TbGate sCreationGate;

// The colour model's Bayer pixel type: GRBG, 10 bits, normalised.
constexpr LONGLONG CVM7_PIXEL_TYPE = 0x120011;

const TbModelCreator<> sJAICVM4CCreator("Jai CV M4+CL", JAI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return TbJAICVM7CL::Create(aGrabber, TbJAICVM7CL::Model::CV_M4);
});
const TbModelCreator<> sJAICVM7CCreator("Jai CV M7+CL", JAI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return TbJAICVM7CL::Create(aGrabber, TbJAICVM7CL::Model::CV_M7);
});

// Hands back the object itself and not a copy, as mColour depends on its address. A constructor
// that runs without Create finds no pointer and gets the monochrome limits.
const TbCameraLimits& CreationLimits() { return sCreationLimits != nullptr ? *sCreationLimits : sCVM4Limits; }

// A macro and not a function, so that __FILE__ and __LINE__ name the setter that refused the
// value. It expands to a member call and yields the result code the setter returns.
#define TB_M7_FAIL(aText) SetErrorInfo((aText), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, GetLastError())

}  // namespace

TbJAICVM7CL* TbJAICVM7CL::Create(TbGrabber* aGrabber, Model aModel) {
  // Held until the return, so two grabbers creating different models at once can't pick up each
  // other's limits.
  TbGateLock lLock(sCreationGate);
  sCreationLimits = aModel == Model::CV_M7 ? &sCVM7Limits : &sCVM4Limits;
  auto* lCamera = new (__FILE__, __LINE__) TbJAICVM7CL(aGrabber);
  sCreationLimits = nullptr;
  // Comes after the constructor, so the Bayer type is set over whatever the base class and the
  // camera's answers left there.
  if (aModel == Model::CV_M7) lCamera->SetPixelType(CVM7_PIXEL_TYPE);
  return lCamera;
}

// CreationLimits() is called twice here, for the base and for mColour, and both calls must see the
// same pointer; Create clears it only after the constructor has returned. The values listed are
// the ones that remain when the camera is not asked or gives no usable answer.
TbJAICVM7CL::TbJAICVM7CL(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, CreationLimits(), false, true, 1, true, false, true, false, true, false, true, false,
                   true, false, true, false, 0, true, 0, true),
      mExternalGain(false),
      mSmearless(false),
      mTriggerInput(CAMERA_LINK_CC1),
      mFrameDelayReadout(false),
      mMultipleShutter(false),
      mTriggerPolarity(NEGATIVE),
      mEENPolarity(NEGATIVE),
      mShutterMode(SHUTTER_MODE_NORMAL),
      mShutterSpeed(SHUTTER_SPEED_OFF),
      mSignalOutput(OUTPUT_OFF),
      mScanMode(SCAN_MODE_FULL),
      mColour(&CreationLimits() == &sCVM7Limits),
      mPage(nullptr) {
  // Keeps the base class's error for the creator to find; running on would reach ClearErrorInfo
  // below and wipe it.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  // Only the colour model's images are demosaiced; the monochrome one's are grey.
  if (mColour) SetBayerFilter(TbPixelConverter::FLAG_BAYER_GRBG, true);
  // Bool and UCHAR keys alternate in these loops because the parameters are added in the order in
  // which InternalSave writes them. Each type must match the SetParameter and GetParameter
  // overload that knows the key.
  for (const TbString* lKey : {&sKeyExternalGain, &sKeySmearless}) {
    AddParameter(*lKey, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  }
  AddParameter(sKeyTriggerInput, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  for (const TbString* lKey : {&sKeyFrameDelayReadout, &sKeyMultipleShutter}) {
    AddParameter(*lKey, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  }
  for (const TbString* lKey : {&sKeyTriggerPolarity, &sKeyEENPolarity, &sKeyShutterMode, &sKeyShutterSpeed,
                               &sKeySignalOutput, &sKeyScanMode}) {
    AddParameter(*lKey, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  }
  // A multicast slave neither opens the port nor asks the camera anything, so it keeps the initial
  // values above.
  if (!GetGrabber().IsMulticastSlave()) {
    tbjai::OpenPort(GetGrabber().GetDevice());
    ReadCamera();
  }
  // A silent camera or a refused answer is no failed construction, so errors from the port and
  // from ReadCamera are dropped here.
  ClearErrorInfo();
}

TbJAICVM7CL::~TbJAICVM7CL() = default;

// Each query that fails only leaves its own setting as it was; once one has gone unanswered
// the camera is silent and nothing more is asked.
void TbJAICVM7CL::ReadCamera() {
  TbDevice& lDevice = GetGrabber().GetDevice();
  int lValue = 0;
  bool lSilent = false;
  // Only a timeout sets lSilent; after any other failure the next query is still sent. lValue is
  // shared by all queries and counts only directly after a call that returned true.
  const auto lRead = [&](const char* aMnemonic) {
    if (lSilent) return false;
    const ULONG lResult = tbjai::ReadValue(lDevice, aMnemonic, READ_SETTLE_MS, lValue);
    lSilent = lResult == TB_RESULT_TIMEOUT;
    return lResult == TB_RESULT_OK;
  };
  if (lRead("GA")) SetGain(1, static_cast<SHORT>(lValue));
  if (lRead("RP")) SetExternalGain(lValue != 0);
  if (lRead("SU")) SetBlackLevel(static_cast<USHORT>(lValue));
  // Only the lowest bit decides: 1 means two lines binned, 0 means none. LocalUpdate turns 2 and 1
  // back into 1 and 0.
  if (lRead("BI")) SetBinningY((lValue & 1) != 0 ? 2 : 1);
  if (lRead("SL")) SetSmearless(lValue == 1);
  // One setting is spread over two commands: SO tells whether there is a signal, SE which one. SE
  // is asked only if SO is not 0, and if it fails the setting stays as it was.
  if (lRead("SO")) {
    if (lValue == 0) {
      SetSignalOutput(OUTPUT_OFF);
    } else if (lRead("SE")) {
      SetSignalOutput(lValue == 0 ? OUTPUT_SYNC : OUTPUT_EEN);
    }
  }
  // The casts on the enumerations are unchecked, but the setters refuse a value outside their set,
  // which leaves the member unchanged.
  if (lRead("TI")) SetTriggerInput(static_cast<TriggerInput>(lValue));
  if (lRead("TP")) SetTriggerPolarity(static_cast<Polarity>(lValue));
  if (lRead("FP")) SetEENPolarity(static_cast<Polarity>(lValue));
  if (lRead("TR")) {
    ULONG lMode = 0;
    bool lDelay = false;
    SettingsOfTR(lValue, lMode, lDelay);
    SetSynchronizationMode(lMode);
    SetFrameDelayReadout(lDelay);
  }
  if (lRead("SC")) SetScanMode(static_cast<ScanMode>(lValue));
  if (lRead("SM")) SetShutterMode(static_cast<ShutterMode>(lValue));
  // Passes false because the camera has just reported this speed; true would send it straight
  // back.
  if (lRead("SH")) SetShutterSpeed(static_cast<ShutterSpeed>(lValue), false);
  if (lRead("ML")) SetMultipleShutter(lValue != 0);
  if (lRead("PE")) SetExposureTime(ExposureOfPE(lValue, GetLimits().mMinExposureTime));
}

// One TR value carries two settings: 1 is mode 3 without delay, 3 is mode 3 with delay, 2 is mode
// 2, and anything else counts as mode 0.
void TbJAICVM7CL::SettingsOfTR(int aTR, ULONG& aSynchronizationMode, bool& aFrameDelayReadout) {
  aFrameDelayReadout = aTR == 3;
  switch (aTR) {
    case 1:
    case 3: aSynchronizationMode = 3; break;
    case 2: aSynchronizationMode = 2; break;
    default: aSynchronizationMode = 0; break;
  }
}

// The delay matters only in modes 2 and 3 and then outweighs the mode: (3, false) gives 1, (2,
// false) gives 2, and either mode with the delay gives 3. SettingsOfTR reads that 3 back as mode
// 3.
int TbJAICVM7CL::TROf(ULONG aSynchronizationMode, bool aFrameDelayReadout) {
  if (aSynchronizationMode != 2 && aSynchronizationMode != 3) return 0;
  if (aFrameDelayReadout) return 3;
  return aSynchronizationMode == 3 ? 1 : 2;
}

// (PE + 2.5) × 39.3 µs, in whole numbers: (2 PE + 5) × 393 / 20.
ULONG TbJAICVM7CL::ExposureOfPE(LONGLONG aPE, ULONG aMinimum) {
  // PE 0 gives 5 × 393 / 20 = 98 and PE 100 gives 205 × 393 / 20 = 4028, both rounded down.
  return tbjai::AtLeast((2 * aPE + 5) * 393 / 20, aMinimum);
}

// The inverse formula is only a first estimate, since both directions round down: 4028 gives 80560
// / 393 = 204, then (204 - 5) / 2 = 99, though PE 100 is the exact match. Hence the forward
// conversion goes along, with a minimum of 0 so that the camera's lower limit doesn't bend it.
ULONG TbJAICVM7CL::PEOfExposure(ULONG aExposure) {
  return tbjai::CountOfExposure(aExposure, (LONGLONG{aExposure} * 20 / 393 - 5) / 2,
                                [](LONGLONG aPE) { return ExposureOfPE(aPE, 0); });
}

ULONG TbJAICVM7CL::SetExternalGain(bool aValue) { return StoreSetting(mExternalGain, aValue); }
ULONG TbJAICVM7CL::GetExternalGain(bool& aValue) const { return ReadSetting(mExternalGain, aValue); }
ULONG TbJAICVM7CL::SetSmearless(bool aValue) { return StoreSetting(mSmearless, aValue); }
ULONG TbJAICVM7CL::GetSmearless(bool& aValue) const { return ReadSetting(mSmearless, aValue); }
ULONG TbJAICVM7CL::SetTriggerInput(TriggerInput aValue) {
  if (aValue != HIROSE_CONNECTOR && aValue != CAMERA_LINK_CC1) return TB_M7_FAIL("Invalid trigger input");
  return StoreSetting(mTriggerInput, aValue);
}
ULONG TbJAICVM7CL::GetTriggerInput(TriggerInput& aValue) const { return ReadSetting(mTriggerInput, aValue); }
ULONG TbJAICVM7CL::SetFrameDelayReadout(bool aValue) { return StoreSetting(mFrameDelayReadout, aValue); }
ULONG TbJAICVM7CL::GetFrameDelayReadout(bool& aValue) const { return ReadSetting(mFrameDelayReadout, aValue); }
ULONG TbJAICVM7CL::SetMultipleShutter(bool aValue) { return StoreSetting(mMultipleShutter, aValue); }
ULONG TbJAICVM7CL::GetMultipleShutter(bool& aValue) const { return ReadSetting(mMultipleShutter, aValue); }
ULONG TbJAICVM7CL::SetTriggerPolarity(Polarity aValue) {
  if (aValue != POSITIVE && aValue != NEGATIVE) return TB_M7_FAIL("Invalid trigger polarity");
  return StoreSetting(mTriggerPolarity, aValue);
}
ULONG TbJAICVM7CL::GetTriggerPolarity(Polarity& aValue) const { return ReadSetting(mTriggerPolarity, aValue); }
ULONG TbJAICVM7CL::SetEENPolarity(Polarity aValue) {
  if (aValue != POSITIVE && aValue != NEGATIVE) return TB_M7_FAIL("Invalid EEN/LEN/FEN polarity");
  return StoreSetting(mEENPolarity, aValue);
}
ULONG TbJAICVM7CL::GetEENPolarity(Polarity& aValue) const { return ReadSetting(mEENPolarity, aValue); }
ULONG TbJAICVM7CL::SetShutterMode(ShutterMode aValue) {
  if (aValue != SHUTTER_MODE_NORMAL && aValue != SHUTTER_MODE_PROGRAMMABLE_EXPOSURE) {
    return TB_M7_FAIL("Invalid shutter mode");
  }
  return StoreSetting(mShutterMode, aValue);
}
ULONG TbJAICVM7CL::GetShutterMode(ShutterMode& aValue) const { return ReadSetting(mShutterMode, aValue); }
// The only setter here that can write to the camera at once. The member is set before the command
// goes out, so after a failed write LocalUpdate still sends the new speed.
ULONG TbJAICVM7CL::SetShutterSpeed(ShutterSpeed aValue, bool aSendNow) {
  if (aValue < SHUTTER_SPEED_OFF || aValue > SHUTTER_SPEED_10000) return TB_M7_FAIL("Invalid shutter speed");
  mShutterSpeed = aValue;
  if (!aSendNow) return TB_RESULT_OK;
  return tbjai::WriteValue(GetGrabber().GetDevice(), "SH", aValue, WRITE_SETTLE_MS);
}
ULONG TbJAICVM7CL::GetShutterSpeed(ShutterSpeed& aValue) const { return ReadSetting(mShutterSpeed, aValue); }
// The range check relies on OUTPUT_SYNC being the lowest enumerator and OUTPUT_OFF the highest.
ULONG TbJAICVM7CL::SetSignalOutput(SignalOutput aValue) {
  if (aValue < OUTPUT_SYNC || aValue > OUTPUT_OFF) return TB_M7_FAIL("Invalid signal output");
  return StoreSetting(mSignalOutput, aValue);
}
ULONG TbJAICVM7CL::GetSignalOutput(SignalOutput& aValue) const { return ReadSetting(mSignalOutput, aValue); }
ULONG TbJAICVM7CL::SetScanMode(ScanMode aValue) {
  if (aValue < SCAN_MODE_FULL || aValue > SCAN_MODE_EIGHT) return TB_M7_FAIL("Invalid scan mode");
  return StoreSetting(mScanMode, aValue);
}
ULONG TbJAICVM7CL::GetScanMode(ScanMode& aValue) const { return ReadSetting(mScanMode, aValue); }

// Stops at the first command that fails and returns its result; the commands before it have
// already taken effect, so the camera may hold a mixture of old and new settings.
ULONG TbJAICVM7CL::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Every command empties the answer queue first, so a late answer to one never passes for
  // the next one's.
  const auto lWrite = [&](const char* aMnemonic, LONGLONG aValue) {
    return tbjai::WriteValue(lDevice, aMnemonic, aValue, WRITE_SETTLE_MS);
  };
  ULONG lResult = TB_RESULT_OK;
  SHORT lGain = 0;
  if ((lResult = GetGain(1, lGain)) != TB_RESULT_OK || (lResult = lWrite("GA", lGain)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("RP", mExternalGain ? 1 : 0)) != TB_RESULT_OK) return lResult;
  USHORT lValue = 0;
  if ((lResult = GetBlackLevel(lValue)) != TB_RESULT_OK || (lResult = lWrite("SU", lValue)) != TB_RESULT_OK) {
    return lResult;
  }
  if ((lResult = GetBinningY(lValue)) != TB_RESULT_OK || (lResult = lWrite("BI", lValue == 2 ? 1 : 0)) != TB_RESULT_OK) {
    return lResult;
  }
  if ((lResult = lWrite("SL", mSmearless ? 1 : 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("ML", mMultipleShutter ? 1 : 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("SO", mSignalOutput == OUTPUT_OFF ? 0 : 1)) != TB_RESULT_OK) return lResult;
  // SE is written even when the output is off, and is then 0.
  if ((lResult = lWrite("SE", mSignalOutput == OUTPUT_EEN ? 1 : 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("TI", mTriggerInput)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("TP", mTriggerPolarity)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("FP", mEENPolarity)) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("TR", TROf(lMode, mFrameDelayReadout))) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("SC", mScanMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("SM", mShutterMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("SH", mShutterSpeed)) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  return lWrite("PE", PEOfExposure(lExposure));
}

// GetLastError() is evaluated before the helper runs, so it still belongs to LocalUpdate. The base
// class's update is passed as a function, leaving it to the helper when to call it.
ULONG TbJAICVM7CL::InternalUpdate(bool aFlag) const {
  const ULONG lOwn = LocalUpdate(aFlag);
  return tbcamlib::UpdateAfterOwnSettings(*this, lOwn, GetLastError(),
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}
