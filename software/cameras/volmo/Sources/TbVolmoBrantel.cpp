// The Brantel: registration, limits, the read of the output lines at construction, the update
// that drives them, and the page hooks.
#include "TbVolmoBrantel.h"

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbDevice.h"
#include "TbDeviceExtension.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbVolmoBrantelPage.h"
#include "TbVolmoVendor.h"
#include "Win32Error.h"

namespace {

// The creator keeps the lambda and the camera is built only when it is called, by which time
// sBrantelLimits further down must already be initialised, since the constructor passes it to the
// base.
const TbModelCreator<TbCameraLVDS> sBrantelCreator("Volmo Brantel", VOLMO_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbVolmoBrantel(aGrabber);
});

// Masks of the camera's control lines on the GPIO port. PIXEL_MODE_BIT set stands for binning 1
// and clear for binning 2, while the two gain bits together hold a code that GainBits and
// GainOfBits translate.
constexpr USHORT PIXEL_MODE_BIT = 0x02;
constexpr USHORT GAIN_LOW_BIT = 0x04;
constexpr USHORT GAIN_HIGH_BIT = 0x08;
constexpr USHORT GAIN_BITS = GAIN_LOW_BIT | GAIN_HIGH_BIT;
constexpr ULONG EXTERNAL_SYNC_LEVEL = 2;

// Narrows the shared starting limits to this model. The gain runs from 0 to 3 because two lines
// can tell only four values apart, and X decimation ends at 2 because a single line switches
// between binning 1 and 2.
TbCameraLimits BrantelLimits() {
  const TbCameraLimits lDefaults;
  TbCameraLimits lLimits = tbcamlib::StartingLimits(true);
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 2048;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16384;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 2048;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 2;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 3;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1;
  lLimits.mMinDigitalShift = lDefaults.mMinDigitalShift;
  lLimits.mMaxDigitalShift = lDefaults.mMaxDigitalShift;
  // Every synchronization mode is cleared first, so that the one the constructor selects is the
  // only one left enabled.
  for (ULONG& lMode : lLimits.mSupportedSyncModes) lMode = 0;
  lLimits.mSupportedSyncModes[EXTERNAL_SYNC_LEVEL] = 1;
  lLimits.mMinExposureTime = lLimits.mMaxExposureTime = 1;
  lLimits.mMinFrameRate = static_cast<double>(0.1f);
  lLimits.mMaxFrameRate = 1.0;
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8-bit, 1 taps"), 0x10001, 1);
  return lLimits;
}

const TbCameraLimits sBrantelLimits = BrantelLimits();

}  // namespace

// Takes binning and gain from the output lines as they stand, so an update without changed
// settings drives the same levels again. An early return leaves the error information set, and
// only the path that reaches the end clears it.
TbVolmoBrantel::TbVolmoBrantel(TbGrabber* aGrabber)
    : TbCameraLVDS(aGrabber, sBrantelLimits, false, true, 1, true, false, true, false, true, false, true, false, true,
                   false, true, false),
      mPage(nullptr) {
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetImageType(0);
  SetGPIOOutputEnabled(true);
  SetSynchronizationMode(EXTERNAL_SYNC_LEVEL);
  if (!GetGrabber().IsMulticastSlave()) {
    TbDevice& lDevice = GetGrabber().GetDevice();
    if (!lDevice.HasExtension(TbDeviceExtension::TYPE_GPIO_PORT)) {
      NoGpioPort();
      return;
    }
    USHORT lOutputs = 0;
    USHORT lInputs = 0;
    if (lDevice.ReadGPIO(&lOutputs, &lInputs) != TB_RESULT_OK) {
      SetErrorInfo(lDevice);
      return;
    }
    // With outputs 0x0A the pixel mode bit is set, giving binning 1, and the gain code is 2,
    // giving gain 1.
    SetBinningX((lOutputs & PIXEL_MODE_BIT) != 0 ? 1 : 2);
    SetGain(GAIN_CHANNEL, GainOfBits(lOutputs));
  }
  ClearErrorInfo();
}

TbVolmoBrantel::~TbVolmoBrantel() = default;

// Inverse of GainOfBits: gain 0 gives 0x04, 1 gives 0x08, 2 gives 0x0C and 3 gives 0. A gain
// outside 0 to 3 takes the default branch and is driven as gain 0.
USHORT TbVolmoBrantel::GainBits(LONG aGain) {
  switch (aGain) {
    case 1: return GAIN_HIGH_BIT;
    case 2: return GAIN_BITS;
    case 3: return 0;
    default: return GAIN_LOW_BIT;
  }
}

LONG TbVolmoBrantel::GainOfBits(USHORT aOutputs) {
  // The code (gain + 1) modulo 4 stands in bits 3 and 2.
  const LONG lCode = (aOutputs & GAIN_BITS) >> 2;
  // Adding 3 subtracts 1 modulo 4 without going negative: code 1 gives gain 0, and code 0 gives
  // gain 3, where (0 - 1) % 4 would be -1 in C++.
  return (lCode + 3) % 4;
}

ULONG TbVolmoBrantel::NoGpioPort() const {
  return SetErrorInfo("The device has no GPIO port for the camera's control inputs", TB_RESULT_NOT_SUPPORTED,
                      __FILE__, __LINE__, 0);
}

ULONG TbVolmoBrantel::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  USHORT lBinning = 0;
  SHORT lGain = 0;
  ULONG lResult = GetBinningX(lBinning);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = GetGain(GAIN_CHANNEL, lGain)) != TB_RESULT_OK) return lResult;
  TbDevice& lDevice = GetGrabber().GetDevice();
  if (!lDevice.HasExtension(TbDeviceExtension::TYPE_GPIO_PORT)) return NoGpioPort();
  const USHORT lGainBits = GainBits(lGain);
  // The two masks never overlap and together cover the three camera lines, so each of these gets a
  // definite level and the port's other outputs appear in neither. Gain 1 with binning 1 gives
  // lSet 0x0A and lClear 0x04.
  USHORT lSet = lGainBits;
  USHORT lClear = static_cast<USHORT>(GAIN_BITS & ~lGainBits);
  if (lBinning == 1) {
    lSet |= PIXEL_MODE_BIT;
  } else {
    lClear |= PIXEL_MODE_BIT;
  }
  if (lDevice.WriteGPIO(lSet, lClear, false) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  return TB_RESULT_OK;
}

ULONG TbVolmoBrantel::InternalUpdate(bool aFlag) const {
  // The lines are driven before the base update, which does not run if they fail. The general text
  // is then recorded with the result code of the failure.
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) {
    return SetErrorInfo("Could not send settings to camera", lResult, __FILE__, __LINE__, GetLastError());
  }
  if (TbCameraLVDS::InternalUpdate(aFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

ULONG TbVolmoBrantel::AddPropertyPage(void* aSheet) {
  if (TbCameraLVDS::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // The page's dialog template belongs to this plug-in, so its module state must be current while
  // the page is created. Otherwise MFC would look for the template in the host's resources.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbVolmoBrantelPage(this);
  USHORT lGain = 0;
  GetGain(GAIN_CHANNEL, lGain);
  lPage->mGain = lGain;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbVolmoBrantel::OnApply(void* aPropertyPage) {
  // The null test covers the time before a page was added, when a null argument would equal mPage
  // and the code below would dereference it.
  if (aPropertyPage != mPage || mPage == nullptr) return TbCameraLVDS::OnApply(aPropertyPage);
  SetGain(GAIN_CHANNEL, static_cast<USHORT>(mPage->mGain));
  // A sheet that only stores leaves the gain in the object for a later update. Otherwise
  // LocalUpdate drives the lines at once, without the base update that InternalUpdate adds.
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
