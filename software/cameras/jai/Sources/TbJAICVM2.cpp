// The CV-M2: registration, limits, constructor, setters, times in lines and the camera update.
#include "TbJAICVM2.h"

#include <cstdio>
#include <cstring>

#include "TbCameraSetting.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbJAIAscii.h"
#include "TbJAICVM2Keys.h"
#include "TbJAILimits.h"
#include "TbJAIVendor.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"
#include "Win32Error.h"

using namespace tbjai::m2;
using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

namespace {

// Keeps the CV-M2's settings in members and translates them to and from short ASCII commands such
// as "PS?" and "PS=1". The constructor registers the parameters and fills the members by querying
// the camera. After that the setters check and store, and LocalUpdate sends the whole set in a
// fixed order, with InternalUpdate chaining it to the base class update. Exposure and burst times
// cross the interface in ns but reach the camera as counts of lines, so mLineTime has to match the
// tap count before any conversion. A multicast slave neither reads nor writes the camera.
TbCameraLimits CVM2Limits() {
  TbCameraLimits lLimits = tbjai::AreaLimits(1708, 1216);
  lLimits.mMaxTapQuantity = 2;
  lLimits.mGainQuantity = 4;
  lLimits.mMinGain = -2048;
  lLimits.mMaxGain = 4095;
  lLimits.mSupportedSyncModes[1] = 1;
  lLimits.mMinExposureTime = 27300;
  lLimits.mMaxExposureTime = 58270350;
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 2 taps"), 0x2010001, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps, Normalized"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps, Packed"), 0x410002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 2 taps, Packed"), 0x2410002, 2);
  return lLimits;
}

// Defined ahead of the creator below, so within this file the limits are initialised before the
// model is registered. The constructor hands this one object to the base class for each camera.
const TbCameraLimits sCVM2Limits = CVM2Limits();

// The lambda returns the camera even if its constructor stopped early; the failure is then found
// in the object's error info.
const TbModelCreator<> sJAICVM2Creator("Jai CV-M2", JAI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbJAICVM2(aGrabber);
});

// Inclusive bounds used by the setters. The latest start and the smallest height still end inside
// the 1200 lines: 1151 + 50 - 1 = 1200.
constexpr USHORT PARTIAL_START_MIN = 1;
constexpr USHORT PARTIAL_START_MAX = 1151;
constexpr USHORT PARTIAL_HEIGHT_MIN = 50;
constexpr USHORT PARTIAL_HEIGHT_MAX = 1200;
constexpr SHORT KNEE_LEVEL_MAX = 1023;
constexpr SHORT KNEE_FINE_MIN = -512;
constexpr SHORT KNEE_FINE_MAX = 511;
// Pause after the tap command, before the next setting goes out.
constexpr DWORD TAPS_SETTLE_MS = 25;
// Pause after each burst time; with five of them an update spends 250 ms here.
constexpr DWORD BURST_SETTLE_MS = 50;

// Both are macros so that __FILE__ and __LINE__ name the setter that refused the value. This one
// also records the Windows error code of the moment, while TB_M2_REFUSE records 0.
#define TB_M2_FAIL(aText) SetErrorInfo((aText), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, GetLastError())
#define TB_M2_REFUSE(aText) SetErrorInfo((aText), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0)

}  // namespace

// The initialisers are the settings a multicast slave keeps, and the ones that stay where the
// camera refuses a query or answers out of range. A constructor has no result to return, so its
// outcome is left in the error info.
TbJAICVM2::TbJAICVM2(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, sCVM2Limits, false, true, 1, true, false, true, false, true, false, true, false, true,
                   false, true, false, 0, true, 0, true),
      mScanMode(SCAN_MODE_FULL),
      mPartialScanStart(PARTIAL_START_MIN),
      mPartialScanHeight(PARTIAL_HEIGHT_MIN),
      mTriggerMode(TRIGGER_MODE_NORMAL),
      mShutterMode(SHUTTER_MODE_NORMAL),
      mShutterSpeed(SHUTTER_SPEED_OFF),
      mEPSBurstShutterLines{1, 1, 1, 1, 1},
      mLVALSyncAccum(LVAL_SYNC_ACCUM_ON),
      mTriggerInput(TRIGGER_INPUT_CC1),
      mTriggerPolarity(ACTIVE_LOW),
      mSensorGate(SENSOR_GATE_OFF),
      mKneeSelect(false),
      mKneeLevel(0),
      mKneeLevelRFine(0),
      mGammaSelect(GAMMA_OFF),
      mExternalGain(false),
      mAutoDualAdjust(AUTO_DUAL_ADJUST_OFF),
      mLineTime(47.9),
      mPage(nullptr) {
  // If the base class failed, its error has to survive for the caller, so nothing more is done.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  // Registration comes before the camera is read, so the parameters exist even on a slave or after
  // a failed reading.
  AddParameter(sKeyScanMode, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyPartialScanStart, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyPartialScanHeight, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  for (const TbString* lKey : {&sKeyTriggerMode, &sKeyShutterMode, &sKeyShutterSpeed}) {
    AddParameter(*lKey, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  }
  for (const TbString& lKey : sKeyBurst) AddParameter(lKey, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  for (const TbString* lKey : {&sKeyLVALSyncAccum, &sKeyTriggerInput, &sKeyTriggerPolarity, &sKeySensorGate}) {
    AddParameter(*lKey, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  }
  AddParameter(sKeyKneeSelect, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyKneeLevel, TB_PARAMETER_SHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyKneeLevelRFine, TB_PARAMETER_SHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyGammaSelect, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyExternalGain, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyAutoDualAdjust, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  // A slave does not open the port; it keeps the defaults set above and counts as a success.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  if (ReadCamera() != TB_RESULT_OK) return;
  // A reading that succeeds as a whole may still have left an error from a refused query or an
  // out-of-range value, so the error info is cleared at the end.
  ClearErrorInfo();
}

TbJAICVM2::~TbJAICVM2() = default;

// From the scan format on, the first query that fails ends the reading with its error left.
ULONG TbJAICVM2::ReadCamera() {
  tbjai::OpenPort(GetGrabber().GetDevice());
  // The length counts CR and LF but not the closing zero: four characters plus two make 6.
  ULONG lResult = SendSetCommand("EB=0\r\n", 6);
  if (lResult != TB_RESULT_OK) return lResult;
  int lValue = 0;
  bool lTwoTaps = false;
  // A refused query keeps its default and the reading goes on; a silent camera ends it.
  if ((lResult = Query("OS", lValue)) == TB_RESULT_OK) {
    // The camera counts taps from 0, so OS=1 means two taps. If the query is refused, lTwoTaps
    // stays false, and both the pixel type and the line time below are those of one tap.
    SetTapQuantity(static_cast<UCHAR>(lValue + 1));
    lTwoTaps = lValue == 1;
  }
  if (lResult == TB_RESULT_TIMEOUT) return lResult;
  if ((lResult = Query("BA", lValue)) == TB_RESULT_OK) {
    // BA other than 0 means 8 bits, and 0 means packed 10 bits. With OS=1 and BA=0 the type
    // becomes 0x2410002. The unpacked 10 bit types are not chosen when reading.
    SetPixelType(lValue != 0 ? (lTwoTaps ? 0x2010001 : 0x10001) : (lTwoTaps ? 0x2410002 : 0x410002));
  }
  if (lResult == TB_RESULT_TIMEOUT) return lResult;
  if ((lResult = Query("SC", lValue)) != TB_RESULT_OK) return lResult;
  // The results of the setters are ignored from here on: an answer outside a setter's range leaves
  // the default in place and the reading goes on.
  SetScanMode(static_cast<ScanMode>(lValue));
  if ((lResult = Query("PS", lValue)) != TB_RESULT_OK) return lResult;
  SetPartialScanStart(static_cast<USHORT>(lValue));
  if ((lResult = Query("PC", lValue)) != TB_RESULT_OK) return lResult;
  SetPartialScanHeight(static_cast<USHORT>(lValue));
  if ((lResult = Query("TR", lValue)) != TB_RESULT_OK) return lResult;
  SetTriggerMode(static_cast<TriggerMode>(lValue));
  ULONG lMode = 0;
  TriggerMode lTriggerMode = TRIGGER_MODE_NORMAL;
  // TR holds the synchronization mode and the trigger mode in one number, so it is split by the
  // table. The split value then replaces what SetTriggerMode took from the raw number. TR=2, for
  // example, gives synchronization mode 3 with TRIGGER_MODE_RESTART.
  SettingsOfTR(lValue, lMode, lTriggerMode);
  SetSynchronizationMode(lMode);
  mTriggerMode = lTriggerMode;
  if ((lResult = Query("SM", lValue)) != TB_RESULT_OK) return lResult;
  SetShutterMode(static_cast<ShutterMode>(lValue));
  if ((lResult = Query("SH", lValue)) != TB_RESULT_OK) return lResult;
  // Passing false only stores the speed; there is no point in sending back what was just read.
  SetShutterSpeed(static_cast<ShutterSpeed>(lValue), false);
  // This has to come before PE is converted, because LineTenths derives the line from mLineTime.
  // PE=100 with two taps gives 201 × 273 × 50 = 2743650 ns.
  mLineTime = lTwoTaps ? 27.3 : 47.9;
  if ((lResult = Query("PE", lValue)) != TB_RESULT_OK) return lResult;
  SetExposureTime(TimeOfLines(lValue, LineTenths()));
  for (USHORT lBurst = 0; lBurst < BURST_COUNT; ++lBurst) {
    char lMnemonic[8];
    std::snprintf(lMnemonic, sizeof lMnemonic, "BSH%u", static_cast<unsigned>(lBurst + 1));
    if ((lResult = Query(lMnemonic, lValue)) != TB_RESULT_OK) return lResult;
    // The count is clamped and stored directly as lines. Going through SetEPSBurstShutterTime
    // would need a time in ns and would refuse an answer of 0 rather than raise it to 1.
    mEPSBurstShutterLines[lBurst] = static_cast<USHORT>(lValue < 1 ? 1 : lValue > MAX_LINES ? MAX_LINES : lValue);
  }
  if ((lResult = Query("LS", lValue)) != TB_RESULT_OK) return lResult;
  SetLVALSyncAccum(static_cast<LVALSyncAccum>(lValue));
  if ((lResult = Query("TI", lValue)) != TB_RESULT_OK) return lResult;
  SetTriggerInput(static_cast<TriggerInput>(lValue));
  if ((lResult = Query("TP", lValue)) != TB_RESULT_OK) return lResult;
  SetTriggerPolarity(static_cast<Polarity>(lValue));
  if ((lResult = Query("SG", lValue)) != TB_RESULT_OK) return lResult;
  SetSensorGate(static_cast<SensorGate>(lValue));
  // Gamma is read as it is written where the camera answers it; one that refuses the query
  // keeps the default gamma.
  if ((lResult = Query("GS", lValue)) == TB_RESULT_OK) SetGammaSelect(static_cast<GammaSelect>(lValue));
  if (lResult == TB_RESULT_TIMEOUT) return lResult;
  // Pairs each mnemonic with its gain channel: master and fine gain are channels 1 and 2, master
  // and fine black level 3 and 4. LocalUpdate uses the same pairing, so the two must change
  // together.
  const std::pair<const char*, USHORT> lLevels[] = {{"BL", 3}, {"BLF", 4}, {"GA", 1}, {"GAF", 2}};
  for (const auto& lLevel : lLevels) {
    if ((lResult = Query(lLevel.first, lValue)) != TB_RESULT_OK) return lResult;
    SetGain(lLevel.second, static_cast<SHORT>(lValue));
  }
  if ((lResult = Query("KN", lValue)) != TB_RESULT_OK) return lResult;
  SetKneeSelect(lValue == 1);
  if ((lResult = Query("KL", lValue)) != TB_RESULT_OK) return lResult;
  SetKneeLevel(static_cast<SHORT>(lValue));
  if ((lResult = Query("KLF", lValue)) != TB_RESULT_OK) return lResult;
  SetKneeLevelRFine(static_cast<SHORT>(lValue));
  if ((lResult = Query("RP", lValue)) != TB_RESULT_OK) return lResult;
  SetExternalGain(lValue == 1);
  if ((lResult = Query("AU", lValue)) != TB_RESULT_OK) return lResult;
  SetAutoDualAdjust(static_cast<AutoDualAdjust>(lValue));
  return TB_RESULT_OK;
}

// Splits the camera's TR number into the two settings it stands for; the row index is the TR
// value. Numbers outside 0 to 5 fall back to row 0, which is mode 0 with the normal trigger. TROf
// is the inverse and returns the same number for each of the six rows.
void TbJAICVM2::SettingsOfTR(int aTR, ULONG& aSynchronizationMode, TriggerMode& aTriggerMode) {
  static constexpr struct {
    ULONG mMode;
    TriggerMode mTrigger;
  } TABLE[] = {{0, TRIGGER_MODE_NORMAL},    {3, TRIGGER_MODE_NORMAL},    {3, TRIGGER_MODE_RESTART},
               {2, TRIGGER_MODE_NORMAL},    {3, TRIGGER_MODE_BURST_EPS}, {3, TRIGGER_MODE_PIV}};
  const size_t lRow = aTR >= 0 && aTR < 6 ? static_cast<size_t>(aTR) : 0;
  aSynchronizationMode = TABLE[lRow].mMode;
  aTriggerMode = TABLE[lRow].mTrigger;
}

// Joins the two settings into a TR number, or gives -1 if the trigger mode has none.
// Synchronization modes other than 2 and 3 give 0 whatever the trigger mode is. Mode 2 with
// TRIGGER_MODE_RESTART gives 2, which SettingsOfTR reads back as mode 3, so not every pair
// survives a round trip.
int TbJAICVM2::TROf(ULONG aSynchronizationMode, int aTriggerMode) {
  if (aSynchronizationMode != 2 && aSynchronizationMode != 3) return 0;
  // Mode 3 with the normal trigger has to be caught before the switch, where the normal trigger
  // stands for mode 2 and gives 3.
  if (aSynchronizationMode == 3 && aTriggerMode == TRIGGER_MODE_NORMAL) return 1;
  switch (aTriggerMode) {
    case TRIGGER_MODE_NORMAL: return 3;
    case TRIGGER_MODE_RESTART: return 2;
    case TRIGGER_MODE_BURST_EPS: return 4;
    case TRIGGER_MODE_PIV: return 5;
    default: return -1;
  }
}

// (L + 0.5) lines of t tenths of a µs in ns: (2 L + 1) × t × 50.
ULONG TbJAICVM2::TimeOfLines(LONGLONG aLines, LONGLONG aLineTenths) {
  // One line with one tap gives 3 × 479 × 50 = 71850 ns, which is 1.5 × 47.9 µs. A tenth of a µs
  // is 100 ns, so the factor 50 covers half a line and the sum stays in whole numbers.
  return static_cast<ULONG>((2 * aLines + 1) * aLineTenths * 50);
}

// Inverse of TimeOfLines, rounding down. With one tap 71850 ns gives (71850 - 23950) / 47900 = 1
// exactly, while 100000 ns gives 1.58 and so also 1. Times below half a line give 0 instead of a
// negative count; SetEPSBurstShutterTime refuses that 0 and LocalUpdate raises it to 1.
LONGLONG TbJAICVM2::LinesOfTime(ULONG aTime, LONGLONG aLineTenths) {
  const LONGLONG lHalfLine = aLineTenths * 50;
  return aTime < lHalfLine ? 0 : (LONGLONG{aTime} - lHalfLine) / (2 * lHalfLine);
}

// mLineTime is either 27.3 or 47.9, so a threshold of 30 tells them apart without comparing
// doubles for equality. The whole tenths keep the conversions exact.
LONGLONG TbJAICVM2::LineTenths() const { return mLineTime < 30.0 ? LINE_TENTHS_TWO_TAPS : LINE_TENTHS_ONE_TAP; }

// Narrows the common limits of -2048 to 4095 to the range of each channel, so 3000 is accepted on
// channel 1 but refused on channel 3. Other channel numbers go to the base class without a check
// here. A refusal returns the code without setting error info in this method.
ULONG TbJAICVM2::SetGain(USHORT aChannel, SHORT aValue) {
  static constexpr SHORT RANGES[4][2] = {{0, 4095}, {-2048, 2047}, {0, 1023}, {-512, 511}};
  if (aChannel >= 1 && aChannel <= 4 &&
      (aValue < RANGES[aChannel - 1][0] || aValue > RANGES[aChannel - 1][1])) {
    return TB_RESULT_INVALID_ARGUMENT;
  }
  return TbCameraLink::SetGain(aChannel, LONG{aValue});
}
ULONG TbJAICVM2::SetExternalGain(bool aValue) { return StoreSetting(mExternalGain, aValue); }
ULONG TbJAICVM2::GetExternalGain(bool& aValue) const { return ReadSetting(mExternalGain, aValue); }
// Checks the bounds only, so a number between two defined modes would pass; TROf answers such a
// value with -1.
ULONG TbJAICVM2::SetTriggerMode(TriggerMode aValue) {
  if (aValue < TRIGGER_MODE_NORMAL || aValue > TRIGGER_MODE_PIV) return TB_M2_REFUSE("Invalid trigger mode");
  return StoreSetting(mTriggerMode, aValue);
}
ULONG TbJAICVM2::GetTriggerMode(TriggerMode& aValue) const { return ReadSetting(mTriggerMode, aValue); }
ULONG TbJAICVM2::SetTriggerInput(TriggerInput aValue) {
  if (aValue != TRIGGER_INPUT_CC1 && aValue != TRIGGER_INPUT_HIROSE) return TB_M2_REFUSE("Invalid trigger input");
  return StoreSetting(mTriggerInput, aValue);
}
ULONG TbJAICVM2::GetTriggerInput(TriggerInput& aValue) const { return ReadSetting(mTriggerInput, aValue); }
ULONG TbJAICVM2::SetTriggerPolarity(Polarity aValue) {
  if (aValue != ACTIVE_LOW && aValue != ACTIVE_HIGH) return TB_M2_FAIL("Invalid trigger polarity");
  return StoreSetting(mTriggerPolarity, aValue);
}
ULONG TbJAICVM2::GetTriggerPolarity(Polarity& aValue) const { return ReadSetting(mTriggerPolarity, aValue); }
ULONG TbJAICVM2::SetShutterMode(ShutterMode aValue) {
  if (aValue != SHUTTER_MODE_NORMAL && aValue != SHUTTER_MODE_PROGRAMMABLE_EXPOSURE) {
    return TB_M2_FAIL("Invalid shutter mode");
  }
  return StoreSetting(mShutterMode, aValue);
}
ULONG TbJAICVM2::GetShutterMode(ShutterMode& aValue) const { return ReadSetting(mShutterMode, aValue); }
// Unlike the other setters, this one can talk to the camera at once. The value is stored before it
// is sent, so it stays stored even if the command fails.
ULONG TbJAICVM2::SetShutterSpeed(ShutterSpeed aValue, bool aSendNow) {
  if (aValue < SHUTTER_SPEED_OFF || aValue > SHUTTER_SPEED_1_14000) return TB_M2_FAIL("Invalid shutter speed");
  mShutterSpeed = aValue;
  return aSendNow ? Send("SH", aValue) : TB_RESULT_OK;
}
ULONG TbJAICVM2::GetShutterSpeed(ShutterSpeed& aValue) const { return ReadSetting(mShutterSpeed, aValue); }
ULONG TbJAICVM2::SetScanMode(ScanMode aValue) {
  if (aValue < SCAN_MODE_FULL || aValue > SCAN_MODE_PROG_PARTIAL_SCAN) return TB_M2_FAIL("Invalid scan mode");
  return StoreSetting(mScanMode, aValue);
}
ULONG TbJAICVM2::GetScanMode(ScanMode& aValue) const { return ReadSetting(mScanMode, aValue); }
// Accepts 1 to 1151. A refused value leaves the stored start untouched, which ReadCamera and
// OnApply rely on when they ignore the result.
ULONG TbJAICVM2::SetPartialScanStart(USHORT aValue) {
  if (aValue < PARTIAL_START_MIN || aValue > PARTIAL_START_MAX) return TB_M2_FAIL("Invalid partial scan start");
  return StoreSetting(mPartialScanStart, aValue);
}
ULONG TbJAICVM2::GetPartialScanStart(USHORT& aValue) const { return ReadSetting(mPartialScanStart, aValue); }
ULONG TbJAICVM2::SetPartialScanHeight(USHORT aValue) {
  if (aValue < PARTIAL_HEIGHT_MIN || aValue > PARTIAL_HEIGHT_MAX) return TB_M2_FAIL("Invalid partial scan height");
  return StoreSetting(mPartialScanHeight, aValue);
}
ULONG TbJAICVM2::GetPartialScanHeight(USHORT& aValue) const { return ReadSetting(mPartialScanHeight, aValue); }
// Takes an index from 1 and a time in ns, and keeps only whole lines. The shortest time accepted
// is 71850 ns with one tap and 40950 ns with two. Because a count is kept, its time shifts when
// mLineTime changes: 10 lines are 502950 ns with one tap and 286650 ns with two.
ULONG TbJAICVM2::SetEPSBurstShutterTime(USHORT aIndex, ULONG aTime) {
  if (aIndex < 1 || aIndex > BURST_COUNT) return TB_M2_REFUSE("Invalid EPS burst shutter time index");
  const LONGLONG lLines = LinesOfTime(aTime, LineTenths());
  if (lLines < 1 || lLines > MAX_LINES) return TB_M2_REFUSE("Invalid EPS burst shutter time");
  mEPSBurstShutterLines[aIndex - 1] = static_cast<USHORT>(lLines);
  return TB_RESULT_OK;
}
// Returns the time of the stored count and not the one passed in: with one tap, 100000 ns comes
// back as 71850 ns.
ULONG TbJAICVM2::GetEPSBurstShutterTime(USHORT aIndex, ULONG& aTime) const {
  if (aIndex < 1 || aIndex > BURST_COUNT) return TB_M2_REFUSE("Invalid  EPS burst shutter time index");
  aTime = TimeOfLines(mEPSBurstShutterLines[aIndex - 1], LineTenths());
  return TB_RESULT_OK;
}
// Gamma, sensor gate and accumulation pass over values outside 0 and 1.
ULONG TbJAICVM2::SetGammaSelect(GammaSelect aValue) {
  if (aValue == GAMMA_OFF || aValue == GAMMA_ON) mGammaSelect = aValue;
  return TB_RESULT_OK;
}
ULONG TbJAICVM2::GetGammaSelect(GammaSelect& aValue) const { return ReadSetting(mGammaSelect, aValue); }
ULONG TbJAICVM2::SetSensorGate(SensorGate aValue) {
  if (aValue == SENSOR_GATE_OFF || aValue == SENSOR_GATE_ON) mSensorGate = aValue;
  return TB_RESULT_OK;
}
ULONG TbJAICVM2::GetSensorGate(SensorGate& aValue) const { return ReadSetting(mSensorGate, aValue); }
ULONG TbJAICVM2::SetLVALSyncAccum(LVALSyncAccum aValue) {
  if (aValue == LVAL_SYNC_ACCUM_ON || aValue == LVAL_SYNC_ACCUM_OFF) mLVALSyncAccum = aValue;
  return TB_RESULT_OK;
}
ULONG TbJAICVM2::GetLVALSyncAccum(LVALSyncAccum& aValue) const { return ReadSetting(mLVALSyncAccum, aValue); }
ULONG TbJAICVM2::SetKneeSelect(bool aValue) { return StoreSetting(mKneeSelect, aValue); }
ULONG TbJAICVM2::GetKneeSelect(bool& aValue) const { return ReadSetting(mKneeSelect, aValue); }
ULONG TbJAICVM2::SetKneeLevel(SHORT aValue) {
  if (aValue < 0 || aValue > KNEE_LEVEL_MAX) return TB_M2_REFUSE("Invalid knee level");
  return StoreSetting(mKneeLevel, aValue);
}
ULONG TbJAICVM2::GetKneeLevel(SHORT& aValue) const { return ReadSetting(mKneeLevel, aValue); }
ULONG TbJAICVM2::SetKneeLevelRFine(SHORT aValue) {
  if (aValue < KNEE_FINE_MIN || aValue > KNEE_FINE_MAX) return TB_M2_REFUSE("Invalid knee level r fine");
  return StoreSetting(mKneeLevelRFine, aValue);
}
ULONG TbJAICVM2::GetKneeLevelRFine(SHORT& aValue) const { return ReadSetting(mKneeLevelRFine, aValue); }
// There is more than one "on" setting, which is why this is a range check and not a yes or no;
// OnApply takes care to keep the one in use.
ULONG TbJAICVM2::SetAutoDualAdjust(AutoDualAdjust aValue) {
  if (aValue < AUTO_DUAL_ADJUST_OFF || aValue > AUTO_DUAL_ADJUST_2) {
    return TB_M2_REFUSE("Invalid auto dual adjust argument");
  }
  return StoreSetting(mAutoDualAdjust, aValue);
}
ULONG TbJAICVM2::GetAutoDualAdjust(AutoDualAdjust& aValue) const { return ReadSetting(mAutoDualAdjust, aValue); }

ULONG TbJAICVM2::SendBytes(const char* aData, UINT aSize) const {
  return tbjai::SendBytes(*this, GetGrabber().GetDevice(), aData, aSize);
}
ULONG TbJAICVM2::SendSetCommand(const char* aCommand, UINT aSize) const {
  return tbjai::SendSetCommand(*this, GetGrabber().GetDevice(), aCommand, aSize);
}
ULONG TbJAICVM2::SendQueryCommand(const char* aCommand, UINT aSize, int& aValue) const {
  return tbjai::SendNamedQueryCommand(*this, GetGrabber().GetDevice(), aCommand, aSize, aValue);
}

// Builds for example "PS?" with CR and LF. The buffer takes mnemonics of up to 12 characters.
// snprintf returns the full length even when it cuts the text, so a longer one would pass a size
// beyond the buffer.
ULONG TbJAICVM2::Query(const char* aMnemonic, int& aValue) const {
  char lCommand[16];
  const int lLength = std::snprintf(lCommand, sizeof lCommand, "%s?\r\n", aMnemonic);
  return SendQueryCommand(lCommand, static_cast<UINT>(lLength), aValue);
}

// Builds for example "PE=100" with CR and LF. A mnemonic of four characters and the longest 64 bit
// number need 28 bytes with the closing zero, which fits the 32.
ULONG TbJAICVM2::Send(const char* aMnemonic, LONGLONG aValue) const {
  char lCommand[32];
  const int lLength = std::snprintf(lCommand, sizeof lCommand, "%s=%lld\r\n", aMnemonic, static_cast<long long>(aValue));
  return SendSetCommand(lCommand, static_cast<UINT>(lLength));
}

// Sends the stored settings in a fixed order and stops at the first command that fails; the
// commands already sent stay in effect in the camera. The flag is not used. On a slave it does
// nothing and succeeds.
ULONG TbJAICVM2::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  tbjai::OpenPort(GetGrabber().GetDevice());
  LONGLONG lPixelType = 0;
  UCHAR lTaps = 1;
  ULONG lMode = 0;
  ULONG lExposure = 0;
  // The base class settings are fetched before the first command, so a failure here leaves the
  // camera untouched.
  if (GetPixelType(lPixelType) != TB_RESULT_OK || GetTapQuantity(lTaps) != TB_RESULT_OK ||
      GetSynchronizationMode(lMode) != TB_RESULT_OK || GetExposureTime(lExposure) != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  // Follows the tap count about to be sent, and must come before LinesOfTime below. Any quantity
  // other than 1 counts as two taps.
  mLineTime = lTaps == 1 ? 47.9 : 27.3;
  // Replaces the particular result of a command with one general network error. The comma operator
  // makes the expression true once the error is recorded.
  const auto lFailed = [this](ULONG aResult) {
    return aResult != TB_RESULT_OK &&
           (SetErrorInfo("Error communicating with camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0), true);
  };
  if (lFailed(Send("OS", lTaps - 1))) return TB_RESULT_NETWORK_ERROR;
  Sleep(TAPS_SETTLE_MS);
  // The mask picks out the 8 bit types: 0x2010001 keeps both bits and sends 1, while 0x2410002
  // keeps only 0x10000 and sends 0.
  const std::pair<const char*, LONGLONG> lFirst[] = {{"BA", (lPixelType & 0x10001) == 0x10001 ? 1 : 0},
                                                     {"SC", mScanMode},
                                                     {"PS", mPartialScanStart},
                                                     {"PC", mPartialScanHeight}};
  for (const auto& lSetting : lFirst) {
    if (lFailed(Send(lSetting.first, lSetting.second))) return TB_RESULT_NETWORK_ERROR;
  }
  const int lTR = TROf(lMode, mTriggerMode);
  // A pair without a TR number is skipped, and the camera keeps the trigger setting it has.
  if (lTR >= 0 && lFailed(Send("TR", lTR))) return TB_RESULT_NETWORK_ERROR;
  // The exposure is rounded down to lines and clamped, since the limits also admit times too short
  // for one line: 27300 ns with one tap gives 0 and is sent as 1. The stored exposure time itself
  // is not changed.
  LONGLONG lLines = LinesOfTime(lExposure, LineTenths());
  lLines = lLines < 1 ? 1 : lLines > MAX_LINES ? MAX_LINES : lLines;
  if (lFailed(Send("SM", mShutterMode)) || lFailed(Send("SH", mShutterSpeed)) || lFailed(Send("PE", lLines))) {
    return TB_RESULT_NETWORK_ERROR;
  }
  for (USHORT lBurst = 0; lBurst < BURST_COUNT; ++lBurst) {
    char lMnemonic[8];
    std::snprintf(lMnemonic, sizeof lMnemonic, "BSH%u", static_cast<unsigned>(lBurst + 1));
    if (lFailed(Send(lMnemonic, mEPSBurstShutterLines[lBurst]))) return TB_RESULT_NETWORK_ERROR;
    Sleep(BURST_SETTLE_MS);
  }
  // Gains are collected by channel, so channel 1 lands in index 0. In the list below BL and BLF
  // therefore take indexes 2 and 3, and GA and GAF take 0 and 1.
  SHORT lLevels[4] = {};
  for (USHORT lChannel = 1; lChannel <= 4; ++lChannel) {
    if (GetGain(lChannel, lLevels[lChannel - 1]) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  }
  // The rear potentiometer gain goes with the other settings it is read with.
  const std::pair<const char*, LONGLONG> lRest[] = {
      {"LS", mLVALSyncAccum}, {"TI", mTriggerInput},    {"TP", mTriggerPolarity}, {"SG", mSensorGate},
      {"GS", mGammaSelect},   {"BL", lLevels[2]},       {"BLF", lLevels[3]},      {"GA", lLevels[0]},
      {"GAF", lLevels[1]},    {"KN", mKneeSelect ? 1 : 0}, {"KL", mKneeLevel},    {"KLF", mKneeLevelRFine},
      {"RP", mExternalGain ? 1 : 0}, {"AU", mAutoDualAdjust}};
  for (const auto& lSetting : lRest) {
    if (lFailed(Send(lSetting.first, lSetting.second))) return TB_RESULT_NETWORK_ERROR;
  }
  return TB_RESULT_OK;
}

// LocalUpdate is an argument, so the camera's own settings are sent before the helper is entered.
// The base class update is passed as a function for the helper to call; it captures by reference
// and is valid only during this call.
ULONG TbJAICVM2::InternalUpdate(bool aFlag) const {
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), 0,
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}
