/*
 * Drives the Teli CS 6910CL through 8-bit registers on the grabber's serial port. The constructor
 * declares the limits and parameters, sets up the port and takes over the camera's present
 * settings with ReadSettings. Later updates pass through InternalUpdate to LocalUpdate, which
 * pauses a running grab, lets WriteSettings send the registers in order and restarts the grab with
 * the arguments StartGrabbing remembered. ReadSettings and WriteSettings mirror each other, so a
 * change to one encoding belongs in both. On a multicast slave the settings are neither read nor
 * written.
 */
#include "TbTeliCS6910CL.h"

#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbParameterTypes.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbTeliKeys.h"
#include "TbTeliRegister.h"

namespace tbteli {

const TbString sKeyCS6910CL("teli_cs_6910_cl");
const TbString sKeyAutomaticExposure("automatic_exposure");
const TbString sKeyAutomaticExposureArea("automatic_exposure_area");
const TbString sKeyAutomaticExposureLock("automatic_exposure_lock");
const TbString sKeyGammaCorrection("gamma_correction");
const TbString sKeyAperture("aperture");
const TbString sKeyWhiteBalanceMode("white_balance_mode");
const TbString sKeyWhiteBalanceTemperature("white_balance_temperature");

}  // namespace tbteli

const USHORT TbTeliCS6910CL::sMainGainIndex = 1;
const USHORT TbTeliCS6910CL::sWBManualRedGainIndex = 2;
const USHORT TbTeliCS6910CL::sWBManualBlueGainIndex = 3;

namespace {

constexpr ULONG PORT = 1;
constexpr ULONG ONE_SECOND_US = 1000000;
constexpr LONGLONG PIXEL_GRAY8 = 0x10001;
constexpr LONGLONG PIXEL_RGB24 = 0x420002;
// The temperature register's value of each member, 3000K to 6500K and manual.
constexpr UCHAR TEMPERATURE_CODES[] = {30, 37, 40, 45, 55, 65, 255};

const TbModelCreator<> sCreator("Teli CS 6910CL", "Teli Ltd.", [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbTeliCS6910CL(aGrabber);
});

}  // namespace

// Called for the base class's constructor argument, before the object exists, so it must not touch
// any member.
TbCameraLimits TbTeliCS6910CL::Limits() {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 1556;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 960;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1552;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 959;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 2;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 2;
  lLimits.mGainQuantity = 3;
  lLimits.mMinGain = 0;
  // The main gain is doubled for its register pair: 2 * 32767 = 65534 still fits into 16 bits.
  lLimits.mMaxGain = 32767;
  lLimits.mMinExposureTime = 67;
  lLimits.mMaxExposureTime = 4000000;
  lLimits.mMinFrameRate = 15.0;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), PIXEL_GRAY8, 1);
  // Both colour forms carry one identifier: the grabber tells packed from unpacked.
  lLimits.AddPixelTypeInfo(TbString("RGB 24-bits, packed (3 bytes), 1 taps"), PIXEL_RGB24, 1);
  // A lookup by identifier alone cannot tell this entry from the one above; only the name differs.
  lLimits.AddPixelTypeInfo(TbString("RGB 24-bits, unpacked (4 bytes), 1 taps"), PIXEL_RGB24, 1);
  return lLimits;
}

TbTeliCS6910CL::TbTeliCS6910CL(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, Limits(), false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mAutomaticExposure(false),
      mAutomaticExposureArea(0),
      mAutomaticExposureLock(false),
      mGamma(GAMMA_045),
      mAperture(APERTURE_OFF),
      mWBMode(WB_AUTOMATIC),
      mWBTemperature(WB_4000K),
      mBuffer(nullptr),
      mChannel(0, TbString("Main Channel")),
      mFlags(0),
      mPage(nullptr) {
  using namespace tbteli;
  AddParameter(sKeyAutomaticExposure, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyAutomaticExposureArea, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyAutomaticExposureLock, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyGammaCorrection, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyAperture, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyWhiteBalanceMode, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyWhiteBalanceTemperature, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  // Stops before the grabber or the device is used if the base class or a parameter has already
  // failed, and leaves that error for the caller to find.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetTapQuantity(1);
  SetImageType(1);
  SetFrameRate(30.0);
  // A slave keeps the defaults set so far and sends nothing over the serial port.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  USHORT lDepth = 0;
  GetGrabber().GetParameter(10, lDepth);
  // Any depth other than 24, including the initial 0, selects grayscale.
  SetPixelType(lDepth == 24 ? PIXEL_RGB24 : PIXEL_GRAY8);
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ConfigPort(PORT, TbString("8N1-9600"));
  // Drops leftover answers, so that the first read is not matched with an old reply.
  lDevice.ResetAnswerQueue(PORT);
  ReadSettings();
  // Reading is best effort: a camera that does not answer leaves defaults in place and no error
  // behind, so construction still succeeds.
  ClearErrorInfo();
}

TbTeliCS6910CL::~TbTeliCS6910CL() = default;

// Each group of registers is applied only when all its reads succeed.
void TbTeliCS6910CL::ReadSettings() {
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Reduces the result code to success or failure, so the && chains below stop at the first
  // register that cannot be read.
  auto lRead = [&lDevice](UCHAR aRegister, UCHAR& aValue) {
    return tbteli::ReadRegister(lDevice, aRegister, aValue, tbteli::WAITS_CS6910CL) == TB_RESULT_OK;
  };
  UCHAR lA = 0;
  UCHAR lB = 0;
  UCHAR lC = 0;
  if (lRead(0x64, lA) && lA == 3) SetFrameRate(15.0);
  // Bit 0 of 0x66 turns external sync on and bit 0 of 0x68 picks its kind: 0 in the first gives
  // mode 0, 1 and 1 give mode 2, 1 and 0 give mode 3.
  if (lRead(0x66, lA) && lRead(0x68, lB)) SetSynchronizationMode((lA & 1) == 0 ? 0 : (lB & 1) != 0 ? 2 : 3);
  if (lRead(0x63, lA) && lA == 4) {
    SetBinningX(2);
    SetBinningY(2);
  }
  if (lRead(0x6D, lA) && lRead(0x6E, lB) && lRead(0x6F, lC)) {
    // The exposure is a fraction of a second, numerator over a 16-bit denominator sent low byte
    // first. Bytes 0x4D and 0x3A make 14925, and 1 / 14925 s truncates to 67 microseconds. A zero
    // denominator leaves the exposure as it was.
    const ULONG lDenominator = lA | (static_cast<ULONG>(lB) << 8);
    if (lDenominator != 0) {
      SetExposureTime(static_cast<ULONG>(static_cast<double>(lC) / lDenominator * ONE_SECOND_US));
    }
  }
  if (lRead(0x69, lA) && lRead(0x6A, lB) && lRead(0x6B, lC)) {
    SetAutomaticExposure(lA != 0);
    SetAutomaticExposureArea(lB);
    SetAutomaticExposureLock(lC != 0);
  }
  // The register holds twice the main gain: bytes 0x58 and 0x02 make 600, which is a gain of 300.
  // The red and blue gains below are stored undoubled.
  if (lRead(0x70, lA) && lRead(0x71, lB)) SetGain(sMainGainIndex, (lA | (LONG{lB} << 8)) / 2);
  if (lRead(0x78, lA) && lRead(0x79, lB)) SetGain(sWBManualRedGainIndex, lA | (LONG{lB} << 8));
  if (lRead(0x7A, lA) && lRead(0x7B, lB)) SetGain(sWBManualBlueGainIndex, lA | (LONG{lB} << 8));
  if (lRead(0x7D, lA)) SetGammaCorrection(static_cast<Gamma>(lA));
  if (lRead(0x7C, lA)) SetAperture(static_cast<Aperture>(lA));
  if (lRead(0x74, lA)) SetWhiteBalanceMode(static_cast<WBMode>(lA));
  if (lRead(0x75, lA)) {
    // A code missing from the table falls back to 3000K, which is why the search can begin at 1.
    int lMember = WB_3000K;
    for (int lAt = 1; lAt <= WB_TEMPERATURE_MANUAL; ++lAt) {
      if (TEMPERATURE_CODES[lAt] == lA) lMember = lAt;
    }
    SetWhiteBalanceTemperature(static_cast<WBTemperature>(lMember));
  }
}

ULONG TbTeliCS6910CL::WriteSettings() const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Only the low byte is sent, so a 16-bit value takes two table rows, the second shifted right by
  // 8.
  auto lWrite = [&lDevice](UCHAR aRegister, ULONG aValue) {
    return tbteli::WriteRegister(lDevice, aRegister, static_cast<UCHAR>(aValue & 0xFF), tbteli::WAITS_CS6910CL);
  };
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  USHORT lBinningX = 1;
  USHORT lBinningY = 1;
  GetBinningX(lBinningX);
  GetBinningY(lBinningY);
  // One axis is enough to count as binned: 2 by 1 becomes 2 by 2.
  const bool lBinned = !(lBinningX == 1 && lBinningY == 1);
  // The setters change the object although the update is const, so that its binning agrees with
  // what the camera is about to do.
  if (lBinned) {
    // The camera bins both ways or not at all.
    auto& lSelf = const_cast<TbTeliCS6910CL&>(*this);
    lSelf.SetBinningX(2);
    lSelf.SetBinningY(2);
  }
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  // Guards the division below against zero.
  if (lExposure == 0) lExposure = 1;
  ULONG lDenominator = 1;
  ULONG lNumerator = 1;
  // Below one second the exposure becomes 1/n: 10000 microseconds give 1/100. From one second on
  // it is whole seconds over 1, so 2500000 gives 2/1 and the half second is dropped.
  if (lExposure < ONE_SECOND_US) {
    lDenominator = (ONE_SECOND_US / lExposure) & 0xFFFF;
  } else {
    lNumerator = lExposure / ONE_SECOND_US;
  }
  double lFrameRate = 0;
  GetFrameRate(lFrameRate);
  USHORT lMain = 0;
  USHORT lRed = 0;
  USHORT lBlue = 0;
  GetGain(sMainGainIndex, lMain);
  GetGain(sWBManualRedGainIndex, lRed);
  GetGain(sWBManualBlueGainIndex, lBlue);
  const ULONG lMainCode = 2UL * lMain;
  // Sent from top to bottom, with 0x60 last, after all the settings. The first failure ends the
  // loop, so the registers above it already hold their new values.
  const std::pair<UCHAR, ULONG> lWrites[] = {
      {0x66, lMode == 2 || lMode == 3 ? 1 : 0},
      {0x68, lMode == 2 ? 1 : 0},
      {0x63, lBinned ? 4 : 7},
      {0x6D, lDenominator},
      {0x6E, lDenominator >> 8},
      {0x6F, lNumerator},
      {0x64, lFrameRate < 30.0 ? 3 : 4},
      {0x69, mAutomaticExposure ? 1 : 0},
      {0x6A, mAutomaticExposureArea},
      {0x6B, mAutomaticExposureLock ? 1 : 0},
      {0x70, lMainCode},
      {0x71, lMainCode >> 8},
      {0x78, lRed},
      {0x79, static_cast<ULONG>(lRed) >> 8},
      {0x7A, lBlue},
      {0x7B, static_cast<ULONG>(lBlue) >> 8},
      {0x7D, static_cast<ULONG>(mGamma)},
      {0x7C, static_cast<ULONG>(mAperture)},
      {0x74, static_cast<ULONG>(mWBMode)},
      {0x75, TEMPERATURE_CODES[mWBTemperature]},
      {0x60, 1},
  };
  for (const auto& [lRegister, lValue] : lWrites) {
    const ULONG lResult = lWrite(lRegister, lValue);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

// A grab on the main channel is paused while the registers change and resumed as it was
// begun; a failed write leaves it stopped.
ULONG TbTeliCS6910CL::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  GetGrabber().GetDevice().ResetAnswerQueue(PORT);
  const TbChannel lMain(0, TbString());
  // Remembers whether a grab was running, because only then may one be started again after the
  // writes.
  const bool lStopped = GetGrabber().IsGrabbing(lMain);
  if (lStopped) GetGrabber().StopGrabbing(lMain);
  const ULONG lResult = WriteSettings();
  if (lResult != TB_RESULT_OK) return lResult;
  // Goes to the grabber directly with the remembered arguments, and a failed restart becomes the
  // result of the update.
  if (lStopped && mBuffer != nullptr) return GetGrabber().StartGrabbing(mChannel, *mBuffer, mFlags);
  return TB_RESULT_OK;
}

ULONG TbTeliCS6910CL::InternalUpdate(bool aFlag) const {
  // LocalUpdate is an argument and so has run before the helper is entered; the base class's
  // update is handed over as a callable for the helper to invoke.
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), 0,
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}

// Remembers the arguments for the restart in LocalUpdate. The buffer is kept by address, not
// owned, so it must outlive any update that could resume the grab.
ULONG TbTeliCS6910CL::StartGrabbing(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags) {
  mChannel = aChannel;
  mBuffer = &aBuffer;
  mFlags = aFlags;
  return GetGrabber().StartGrabbing(aChannel, aBuffer, aFlags);
}

ULONG TbTeliCS6910CL::StartGrabbing(const TbChannel& aChannel, TbImageBuffer& aBuffer) {
  return StartGrabbing(aChannel, aBuffer, 0);
}

// A multicast slave shares the master's camera: a calibration is the master's to start.
ULONG TbTeliCS6910CL::DoOnePushWhiteBalance() const {
  if (GetGrabber().IsMulticastSlave()) {
    return SetErrorInfo("One-push white balance is not available on a multicast slave", TB_RESULT_NOT_SUPPORTED,
                        __FILE__, __LINE__, 0);
  }
  // Written on its own rather than through WriteSettings: the grab is not paused, and no field
  // records the request, so later updates do not repeat it.
  return tbteli::WriteRegister(GetGrabber().GetDevice(), 0x77, 1, tbteli::WAITS_CS6910CL);
}
