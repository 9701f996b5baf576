// The CV-A10CL and CV-A70CL: registration, limits, constructor, setters and the camera update.
#include "TbJAICVA70CL.h"

#include "TbCameraSetting.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbJAIAscii.h"
#include "TbJAICVA70CLKeys.h"
#include "TbJAIExposure.h"
#include "TbJAILimits.h"
#include "TbJAIVendor.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

using namespace tbjai::a70;
using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

namespace {

// Drives two camera models with one class, whose behaviour differs by the limits it is constructed
// with. The creators register both models, and the constructor adds the parameters, opens the port
// and lets ReadCamera take over the values the camera already holds. After that the setters check
// and store, and LocalUpdate sends the whole set as two-letter commands, in the same order in
// which ReadCamera asks for them. The static conversions for TR and PE translate between camera
// values and settings in both directions, so each pair has to be changed together. InternalUpdate
// joins the class's own update with that of the base class.
TbCameraLimits MonochromeLimits() {
  TbCameraLimits lLimits = tbjai::AreaLimits(782, 582);
  lLimits.mMaxDecimationX = 4;
  lLimits.mMaxDecimationY = 4;
  lLimits.mMaxBlackLevel = 255;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = -50;
  lLimits.mMaxGain = 150;
  lLimits.mMaxDigitalShift = 30;
  lLimits.mMinExposureTime = 3;
  lLimits.mMaxExposureTime = 16700;
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  // 0x110002 and 0x410002 are 0x10002 plus 0x100000 and plus 0x400000, the same sums that
  // ReadCamera builds for 10-bit data.
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  return lLimits;
}

TbCameraLimits BayerLimits() {
  TbCameraLimits lLimits = MonochromeLimits();
  // The 1 × 1 decimation limit is also the mark by which IsBayerVersion knows the model. It
  // thereby decides the XML key, the page title and whether binning is read and written.
  lLimits.mMaxDecimationX = 1;
  lLimits.mMaxDecimationY = 1;
  lLimits.AddPixelTypeInfo(TbString("Bayer GRBG 8-bits, 1 taps"), 0x20010, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGGB 8-bits, 1 taps"), 0x20013, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer GRBG 10-bits, 1 taps"), 0x20011, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer GRBG 10-bits Normalized, 1 taps"), 0x120011, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGGB 10-bits, 1 taps"), 0x20014, 1);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGGB 10-bits Normalized, 1 taps"), 0x120014, 1);
  return lLimits;
}

// Both sets are built before the creators below, because namespace-scope objects of one file are
// initialised in the order of their definitions.
const TbCameraLimits sMonochromeLimits = MonochromeLimits();
const TbCameraLimits sBayerLimits = BayerLimits();

const TbModelCreator<> sJAICVA10CCreator("Jai CV A10CL", JAI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbJAICVA70CL(aGrabber, false);
});
const TbModelCreator<> sJAICVA70CCreator("Jai CV A70CL", JAI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbJAICVA70CL(aGrabber, true);
});

// The bits of a pixel type that name its packing and normalisation.
constexpr LONGLONG PIXEL_FORMAT_FLAGS = 0x0FF00000;

// A macro and not a function, so that __FILE__ and __LINE__ point to the setter that refused the
// value.
#define TB_A70_FAIL(aText) SetErrorInfo((aText), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, GetLastError())

}  // namespace

TbJAICVA70CL::TbJAICVA70CL(TbGrabber* aGrabber, bool aBayer)
    : TbCameraLink(aGrabber, aBayer ? TbCameraLimits(sBayerLimits) : sMonochromeLimits, false, true, 1, true, false,
                   true, false, true, false, true, false, true, false, true, false, 0, true, 0, true),
      mSmearless(false),
      mTriggerInput(CAMERA_LINK_CC1),
      mTriggerPolarity(NEGATIVE),
      mTriggerMode(TRIGGER_MODE_NORMAL),
      mShutterMode(SHUTTER_MODE_NORMAL),
      mShutterSpeed(SHUTTER_SPEED_OFF),
      mScanMode(SCAN_MODE_FULL),
      mGammaSelect(GAMMA_OFF_1),
      mGainSelect(GAIN_MANUAL),
      mAGCReference(380),
      mPage(nullptr) {
  // If the base class constructor left an error, nothing more is set up: no parameters are added,
  // the port stays closed and the error remains for the caller to find.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  // The parameter types match the by-name overloads that know the keys: bool here, UCHAR for the
  // eight enums, USHORT for the AGC reference.
  AddParameter(sKeySmearless, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  for (const TbString* lKey : {&sKeyTriggerInput, &sKeyTriggerPolarity, &sKeyTriggerMode, &sKeyShutterMode,
                               &sKeyShutterSpeed, &sKeyScanMode, &sKeyGammaSelect, &sKeyGainSelect}) {
    AddParameter(*lKey, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  }
  AddParameter(sKeyAGCReference, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  // A multicast slave doesn't talk to the camera and keeps the defaults from the initialiser list.
  // For the others the port must be open before the first query.
  if (!GetGrabber().IsMulticastSlave()) {
    tbjai::OpenPort(GetGrabber().GetDevice());
    ReadCamera();
  }
  // Drops errors left by the port, the queries or refused values, so that a camera which doesn't
  // answer still yields an object with default settings.
  ClearErrorInfo();
}

TbJAICVA70CL::~TbJAICVA70CL() = default;

bool TbJAICVA70CL::IsBayerVersion() const {
  return GetLimits().mMaxDecimationX == 1 && GetLimits().mMaxDecimationY == 1;
}

// Each query that fails only leaves its own setting as it was; once one has gone unanswered
// the camera is silent and nothing more is asked.
void TbJAICVA70CL::ReadCamera() {
  TbDevice& lDevice = GetGrabber().GetDevice();
  int lValue = 0;
  bool lSilent = false;
  // Leaves the answer in the shared lValue and returns true only if there was one, so lValue may
  // be used only inside the matching if. A timeout sets lSilent, which makes the remaining calls
  // return at once instead of each waiting again. Other errors don't set it, and the next query is
  // still sent.
  const auto lRead = [&](const char* aMnemonic) {
    if (lSilent) return false;
    const ULONG lResult = tbjai::ReadValue(lDevice, aMnemonic, SETTLE_MS, lValue);
    lSilent = lResult == TB_RESULT_TIMEOUT;
    return lResult == TB_RESULT_OK;
  };
  if (lRead("BA")) {
    LONGLONG lPixelType = 0x10001;
    // An answer of 0 means 10 bits, others 8 bits. With 0 on a normalising grabber the type
    // becomes 0x10002 + 0x100000 = 0x110002; normalisation is tested first and so wins over
    // packing.
    if (lValue == 0) {
      lPixelType = 0x10002;
      if (GetGrabber().IsNormalized()) {
        lPixelType += 0x100000;
      } else if (GetGrabber().IsPacked()) {
        lPixelType += 0x400000;
      }
    }
    SetPixelType(lPixelType);
  }
  if (lRead("GA")) SetGain(1, lValue);
  if (lRead("AG")) SetAGCReference(static_cast<USHORT>(lValue));
  if (lRead("BL")) SetBlackLevel(static_cast<USHORT>(lValue));
  if (!IsBayerVersion()) {
    // The camera counts binning from 0 and the setting from 1: an answer of 0 becomes 1, and
    // LocalUpdate subtracts the 1 again.
    if (lRead("HB")) SetBinningX(static_cast<USHORT>(lValue + 1));
    if (lRead("VB")) SetBinningY(static_cast<USHORT>(lValue + 1));
  }
  if (lRead("SL")) SetSmearless(lValue == 1);
  if (lRead("TI")) SetTriggerInput(static_cast<TriggerInput>(lValue));
  if (lRead("TP")) SetTriggerPolarity(static_cast<Polarity>(lValue));
  if (lRead("TR")) {
    ULONG lMode = 0;
    TriggerMode lTriggerMode = TRIGGER_MODE_NORMAL;
    SettingsOfTR(lValue, lMode, lTriggerMode);
    SetSynchronizationMode(lMode);
    SetTriggerMode(lTriggerMode);
  }
  if (lRead("SC")) SetScanMode(static_cast<ScanMode>(lValue));
  if (lRead("GS")) SetGammaSelect(static_cast<GammaSelect>(lValue));
  if (lRead("AS")) SetGainSelect(static_cast<GainSelect>(lValue));
  if (lRead("SM")) SetShutterMode(static_cast<ShutterMode>(lValue));
  // False keeps the setter from sending back the value that was just read.
  if (lRead("SH")) SetShutterSpeed(static_cast<ShutterSpeed>(lValue), false);
  if (lRead("PE")) SetExposureTime(ExposureOfPE(lValue, GetLimits().mMinExposureTime));
}

// Splits one TR value into two settings. TR 1 gives synchronization mode 3, TR 2, 3, 4 and
// TR_RESTART_CONT give mode 2, and unknown values fall back to mode 0 with the normal trigger
// mode.
void TbJAICVA70CL::SettingsOfTR(int aTR, ULONG& aSynchronizationMode, TriggerMode& aTriggerMode) {
  aSynchronizationMode = 2;
  switch (aTR) {
    case 1: aSynchronizationMode = 3; aTriggerMode = TRIGGER_MODE_NORMAL; break;
    case 2: aTriggerMode = TRIGGER_MODE_NORMAL; break;
    case 3: aTriggerMode = TRIGGER_MODE_SENSOR_GATE; break;
    case 4:
    case TR_RESTART_CONT: aTriggerMode = TRIGGER_MODE_RESTART_CONT; break;
    default: aSynchronizationMode = 0; aTriggerMode = TRIGGER_MODE_NORMAL; break;
  }
}

// Reverse of SettingsOfTR. Modes other than 2 and 3 give 0 whatever the trigger mode, and an
// unknown trigger mode gives -1, which callers must not send. Mode 3 has a TR of its own only with
// the normal trigger mode; with the sensor gate it gives 3, which reads back as mode 2.
int TbJAICVA70CL::TROf(ULONG aSynchronizationMode, int aTriggerMode) {
  if (aSynchronizationMode != 2 && aSynchronizationMode != 3) return 0;
  if (aSynchronizationMode == 3 && aTriggerMode == TRIGGER_MODE_NORMAL) return 1;
  switch (aTriggerMode) {
    case TRIGGER_MODE_NORMAL: return 2;
    case TRIGGER_MODE_SENSOR_GATE: return 3;
    case TRIGGER_MODE_RESTART_CONT: return TR_RESTART_CONT;
    default: return -1;
  }
}

// PE below 4 counts (PE + 1) × 10/3 µs, from 4 on (PE − 4) × 80/3 + 40 µs, truncated.
ULONG TbJAICVA70CL::ExposureOfPE(LONGLONG aPE, ULONG aMinimum) {
  // Multiplying before dividing keeps the fraction until the end: PE 3 gives 4 × 10 / 3 = 13, PE 4
  // gives 40, and PE 5 gives 80 / 3 + 40 = 66.
  return tbjai::AtLeast(aPE < 4 ? (aPE + 1) * 10 / 3 : (aPE - 4) * 80 / 3 + 40, aMinimum);
}

ULONG TbJAICVA70CL::PEOfExposure(ULONG aExposure) {
  // Inverts the two branches of ExposureOfPE, but truncation can leave the estimate one too low:
  // 66 µs gives 26 × 3 / 80 + 4 = 4, though PE 5 is the count that yields 66. CountOfExposure
  // therefore also receives the forward formula, with a minimum of 0 so that no clamping hides the
  // true time. The arithmetic is signed because 3 µs gives an estimate of -1.
  const LONGLONG lEstimate =
      aExposure < 40 ? LONGLONG{aExposure} * 3 / 10 - 1 : (LONGLONG{aExposure} - 40) * 3 / 80 + 4;
  return tbjai::CountOfExposure(aExposure, lEstimate, [](LONGLONG aPE) { return ExposureOfPE(aPE, 0); });
}

ULONG TbJAICVA70CL::SetSmearless(bool aValue) { return StoreSetting(mSmearless, aValue); }
ULONG TbJAICVA70CL::GetSmearless(bool& aValue) const { return ReadSetting(mSmearless, aValue); }
ULONG TbJAICVA70CL::SetTriggerMode(TriggerMode aValue) {
  // Callers cast raw bytes and page values to the enum, so the range is checked here before the
  // field changes; a refused value leaves the old setting.
  if (aValue < TRIGGER_MODE_NORMAL || aValue > TRIGGER_MODE_RESTART_CONT) return TB_A70_FAIL("Invalid trigger mode");
  return StoreSetting(mTriggerMode, aValue);
}
ULONG TbJAICVA70CL::GetTriggerMode(TriggerMode& aValue) const { return ReadSetting(mTriggerMode, aValue); }
ULONG TbJAICVA70CL::SetTriggerInput(TriggerInput aValue) {
  if (aValue != CAMERA_LINK_CC1 && aValue != HIROSE_CONNECTOR) return TB_A70_FAIL("Invalid trigger input");
  return StoreSetting(mTriggerInput, aValue);
}
ULONG TbJAICVA70CL::GetTriggerInput(TriggerInput& aValue) const { return ReadSetting(mTriggerInput, aValue); }
ULONG TbJAICVA70CL::SetTriggerPolarity(Polarity aValue) {
  if (aValue != POSITIVE && aValue != NEGATIVE) return TB_A70_FAIL("Invalid trigger polarity");
  return StoreSetting(mTriggerPolarity, aValue);
}
ULONG TbJAICVA70CL::GetTriggerPolarity(Polarity& aValue) const { return ReadSetting(mTriggerPolarity, aValue); }
ULONG TbJAICVA70CL::SetShutterMode(ShutterMode aValue) {
  if (aValue < SHUTTER_MODE_NORMAL || aValue > SHUTTER_MODE_AUTO) return TB_A70_FAIL("Invalid shutter mode");
  return StoreSetting(mShutterMode, aValue);
}
ULONG TbJAICVA70CL::GetShutterMode(ShutterMode& aValue) const { return ReadSetting(mShutterMode, aValue); }
ULONG TbJAICVA70CL::SetShutterSpeed(ShutterSpeed aValue, bool aSendNow) {
  if (aValue < SHUTTER_SPEED_OFF || aValue > SHUTTER_SPEED_300000) return TB_A70_FAIL("Invalid shutter speed");
  // The field is stored before anything is sent, so it keeps the new value even if the write
  // fails. Without aSendNow the camera gets it at the next LocalUpdate.
  mShutterSpeed = aValue;
  if (!aSendNow) return TB_RESULT_OK;
  return tbjai::WriteValue(GetGrabber().GetDevice(), "SH", aValue, SETTLE_MS);
}
ULONG TbJAICVA70CL::GetShutterSpeed(ShutterSpeed& aValue) const { return ReadSetting(mShutterSpeed, aValue); }
ULONG TbJAICVA70CL::SetScanMode(ScanMode aValue) {
  if (aValue < SCAN_MODE_FULL || aValue > SCAN_MODE_EIGHT) return TB_A70_FAIL("Invalid scan mode");
  return StoreSetting(mScanMode, aValue);
}
ULONG TbJAICVA70CL::GetScanMode(ScanMode& aValue) const { return ReadSetting(mScanMode, aValue); }
ULONG TbJAICVA70CL::SetGammaSelect(GammaSelect aValue) {
  if (aValue != GAMMA_OFF_1 && aValue != GAMMA_ON_0_45) return TB_A70_FAIL("Invalid gamma mode");
  return StoreSetting(mGammaSelect, aValue);
}
ULONG TbJAICVA70CL::GetGammaSelect(GammaSelect& aValue) const { return ReadSetting(mGammaSelect, aValue); }
ULONG TbJAICVA70CL::SetGainSelect(GainSelect aValue) {
  if (aValue != GAIN_MANUAL && aValue != GAIN_AGC) return TB_A70_FAIL("Invalid gain mode");
  return StoreSetting(mGainSelect, aValue);
}
ULONG TbJAICVA70CL::GetGainSelect(GainSelect& aValue) const { return ReadSetting(mGainSelect, aValue); }
ULONG TbJAICVA70CL::SetAGCReference(USHORT aValue) {
  if (aValue < AGC_REFERENCE_MIN || aValue > AGC_REFERENCE_MAX) return TB_A70_FAIL("Invalid AGC reference");
  return StoreSetting(mAGCReference, aValue);
}
ULONG TbJAICVA70CL::GetAGCReference(USHORT& aValue) const { return ReadSetting(mAGCReference, aValue); }

// Writes the settings one by one and returns at the first failure; the commands before it have
// then already reached the camera.
ULONG TbJAICVA70CL::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevice& lDevice = GetGrabber().GetDevice();
  const auto lWrite = [&](const char* aMnemonic, LONGLONG aValue) {
    return tbjai::WriteValue(lDevice, aMnemonic, aValue, SETTLE_MS);
  };
  ULONG lResult = TB_RESULT_OK;
  LONGLONG lPixelType = 0;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  // Masking removes the packing and normalisation bits, so 0x110002 and 0x410002 both become
  // 0x10002 and send 0, while 0x10001 sends 1.
  if ((lResult = lWrite("BA", (lPixelType & ~PIXEL_FORMAT_FLAGS) == 0x10001 ? 1 : 0)) != TB_RESULT_OK) return lResult;
  SHORT lGain = 0;
  if ((lResult = GetGain(1, lGain)) != TB_RESULT_OK || (lResult = lWrite("GA", lGain)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("AG", mAGCReference)) != TB_RESULT_OK) return lResult;
  USHORT lValue = 0;
  if ((lResult = GetBlackLevel(lValue)) != TB_RESULT_OK || (lResult = lWrite("BL", lValue)) != TB_RESULT_OK) {
    return lResult;
  }
  if (!IsBayerVersion()) {
    if ((lResult = GetBinningX(lValue)) != TB_RESULT_OK || (lResult = lWrite("HB", lValue - 1)) != TB_RESULT_OK) {
      return lResult;
    }
    if ((lResult = GetBinningY(lValue)) != TB_RESULT_OK || (lResult = lWrite("VB", lValue - 1)) != TB_RESULT_OK) {
      return lResult;
    }
  }
  if ((lResult = lWrite("SL", mSmearless ? 1 : 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("TI", mTriggerInput)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("TP", mTriggerPolarity)) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  const int lTR = TROf(lMode, mTriggerMode);
  // A TR of -1 has no command, so the step is skipped and the update goes on.
  if (lTR >= 0 && (lResult = lWrite("TR", lTR)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("SC", mScanMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("GS", mGammaSelect)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("AS", mGainSelect)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("SM", mShutterMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = lWrite("SH", mShutterSpeed)) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  return lWrite("PE", PEOfExposure(lExposure));
}

ULONG TbJAICVA70CL::InternalUpdate(bool aFlag) const {
  const ULONG lOwn = LocalUpdate(aFlag);
  // GetLastError is evaluated as an argument, before the helper can run the base class update and
  // disturb the code. The base update is passed as a lambda so that the helper decides on the call
  // after seeing lOwn.
  return tbcamlib::UpdateAfterOwnSettings(*this, lOwn, GetLastError(),
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}
