// The MV10: registration, limits, the echoed register protocol, the reading at construction,
// the settings and the update.
#include "TbDevaelMV10.h"

#include <algorithm>
#include <iterator>

#include "TbAnswerReader.h"
#include "TbDevaelKeys.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbRegisterValue.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

// The element and parameter names, then the creator: the creator registers with the names
// constructed.
const TbString sKeyDevaelMV10("devael_mv10");
const TbString sKeyDevaelShutterTime("shutter_time");
const TbString sKeyDevaelShutterOn("shutter_on");
const TbString sKeyDevaelLightTime("light_time");
const TbString sKeyDevaelLightOn("light_on");
const TbString sKeyDevaelTriggerTime("trigger_time");
// One name for each switch 0 to 6 that SetTriggerCfg accepts; the constructor registers them in
// this order.
const TbString sKeyDevaelTriggerCfg[7] = {TbString("trigger_cfg_d0"), TbString("trigger_cfg_d1"),
                                          TbString("trigger_cfg_d2"), TbString("trigger_cfg_d3"),
                                          TbString("trigger_cfg_d4"), TbString("trigger_cfg_d5"),
                                          TbString("trigger_cfg_d6")};
const TbString sKeyDevaelGeneratorPattern("generator_pattern");

// The number passed to SetGain and GetGain for the camera's single gain; gains count from 1.
const USHORT TbDevaelMV10::sPixelGain = 1;

namespace {

// The lambda keeps no hold on the camera it creates, so ownership goes to the caller along with
// the pointer.
const TbModelCreator<> sMV10Creator("Devael MV10", "Devael GmbH", [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbDevaelMV10(aGrabber);
});

constexpr ULONG PORT = 1;
// Waited once per byte, so a register access of three bytes takes at least 15 ms. A full update
// writes twelve registers and therefore needs at least 180 ms, as does the reading at
// construction.
constexpr DWORD ECHO_WAIT_MS = 5;
constexpr UCHAR WRITE = 'W';
constexpr UCHAR READ = 'R';
// ReadCameraRegister takes this byte in place of a value as the camera's refusal and reports an
// error.
constexpr UCHAR REFUSED = 0x3F;

constexpr UCHAR REGISTER_RESET = 0;
constexpr UCHAR REGISTER_MODEL = 1;
constexpr UCHAR REGISTER_REVISION = 4;
constexpr UCHAR REGISTER_GAIN = 5;  // 5 bits 1-0 and 6: gain bits 9-0
// Values wider than a byte start at the register named here with their high byte: shutter and
// light take two registers each, the trigger time four.
constexpr UCHAR REGISTER_SHUTTER = 16;
constexpr UCHAR REGISTER_LIGHT = 18;
constexpr UCHAR REGISTER_TRIGGER = 20;  // 20 .. 23
constexpr UCHAR REGISTER_CONFIG = 24;
constexpr UCHAR REGISTER_TRIGGER_CONFIG = 25;
constexpr UCHAR REGISTER_ROI_WIDTH = 26;
constexpr UCHAR REGISTER_ROI_HEIGHT = 28;

// Shutter, light and pattern share the configuration register in separate bits (0x40, 0x20 and
// 0x0C), so each can change without disturbing the others or the bits read from the camera.
constexpr UCHAR SHUTTER_ON = 1u << 6;
constexpr UCHAR LIGHT_ON = 1u << 5;
constexpr UINT PATTERN_SHIFT = 2;
constexpr UCHAR PATTERN_MASK = 3u << PATTERN_SHIFT;
constexpr USHORT PATTERN_BINNING = 1;
constexpr USHORT PATTERN_ROI = 2;
constexpr USHORT PATTERN_TEST = 3;
constexpr UCHAR EXTERNAL_SYNC = 1u << 3;  // D3
constexpr UCHAR EDGE_CONTROLLED = 1u << 2;  // D2
constexpr ULONG GAIN_MASK = 0x3FF;
constexpr USHORT ROI_WIDTH_STEP = 32;

// A free function, because its result goes to the base class constructor, before the camera's own
// members exist.
TbCameraLimits Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 1368;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1024;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1364;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1023;
  lLimits.mMinDecimationX = lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationX = lLimits.mMaxDecimationY = 2;
  lLimits.mMinDecimationBlockX = lLimits.mMaxDecimationBlockX = 1;
  lLimits.mMinDecimationBlockY = lLimits.mMaxDecimationBlockY = 1;
  lLimits.mMinTapQuantity = 1;
  lLimits.mMaxTapQuantity = 2;
  // A minimum equal to the maximum leaves a single permitted value, here 0.
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  // 1023 is the largest value that fits the ten gain bits kept by GAIN_MASK.
  lLimits.mMaxGain = 1023;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // The position is the mode number: 0, 2 and 4 are supported, the same three that ReadCamera can
  // set.
  const ULONG lModes[] = {1, 0, 1, 0, 1};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 1000;
  lLimits.mMaxExposureTime = 255000;
  lLimits.mMinFrameRate = 1.0;
  lLimits.mMaxFrameRate = 53.8;
  lLimits.mTestPatternCount = 2;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  // Empties the list first, so that the two types added below are its whole content.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Bayer GRBG 8 bits, 1 tap"), 0x20010, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8 bits, 1 tap"), 0x10001, 1);
  return lLimits;
}

// Returns the byte with one bit set or cleared and the rest unchanged: 0x60 with bit 0x20 off
// gives 0x40.
UCHAR WithBit(UCHAR aByte, UCHAR aBit, bool aOn) {
  return static_cast<UCHAR>(aOn ? (aByte | aBit) : (aByte & ~aBit));
}

// The device's data generator streams test data while the camera is read: it is switched off
// again however the reading ends.
class GeneratorWhileReading {
 public:
  explicit GeneratorWhileReading(TbDevice& aDevice) : mDevice(aDevice) {
    mDevice.SetParameter(TbDevice::ID_DATA_GENERATOR, true, false);
  }
  ~GeneratorWhileReading() { mDevice.SetParameter(TbDevice::ID_DATA_GENERATOR, false, false); }
  // A copy would switch the generator off when it is destroyed, while the first object still needs
  // it on.
  GeneratorWhileReading(const GeneratorWhileReading&) = delete;
  GeneratorWhileReading& operator=(const GeneratorWhileReading&) = delete;

 private:
  TbDevice& mDevice;
};

}  // namespace

// Registers the parameters and sets defaults, then lets the camera's registers replace what they
// cover. A failed read does not stop the construction: the object exists, holds whatever was read
// up to then, and keeps the error for GetErrorInfo.
TbDevaelMV10::TbDevaelMV10(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, Limits(), true, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mTriggerTime(0),
      mShutterTime(0),
      mLightTime(0),
      mConfigRegister(0),
      mTriggerConfigRegister(0),
      mPage(nullptr) {
  // Each setting is registered with the width of its operation, so a host that sets it by its
  // registered type reaches the camera's setter.
  AddParameter(sKeyDevaelShutterTime, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyDevaelShutterOn, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyDevaelLightTime, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyDevaelLightOn, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyDevaelTriggerTime, TB_PARAMETER_ULONG, DEFAULT_AUTOMATIC_ID, TbString());
  for (const TbString& lKey : sKeyDevaelTriggerCfg) {
    AddParameter(lKey, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  }
  // The range 0 to 3 is the one SetGeneratorPattern enforces.
  AddParameter(sKeyDevaelGeneratorPattern, TB_PARAMETER_USHORT, ULONG{0}, ULONG{3}, DEFAULT_AUTOMATIC_ID, ULONG{0});
  // The camera bins 2x2 (its generator pattern 1); the frame takes binning's range from the
  // decimation blocks, which this camera does not have.
  SetParameterRange(TB_CAMERA_BINNING_X, LONGLONG{1}, LONGLONG{2});
  SetParameterRange(TB_CAMERA_BINNING_Y, LONGLONG{1}, LONGLONG{2});
  // ReadCamera later replaces the gain of 10. Exposure time and frame rate are not among the
  // registers it reads, so these values stay.
  SetImageType(1);
  SetExposureTime(20000);
  SetFrameRate(1.0);
  SetGain(sPixelGain, 10);
  {
    GeneratorWhileReading lGenerator(GetGrabber().GetDevice());
    // A slave neither sets up the port nor reads the camera, and so starts from the defaults
    // above.
    if (!GetGrabber().IsMulticastSlave()) {
      GetGrabber().GetDevice().ConfigPort(PORT, TbString("8N1-9600"));
      if (ReadCamera() != TB_RESULT_OK) return;
    }
    // Reached by a slave or after a complete reading. It drops errors left by earlier steps, so an
    // error found after construction means that the reading failed.
    ClearErrorInfo();
  }
}

TbDevaelMV10::~TbDevaelMV10() = default;

// Reads the two configuration registers first, since mode, binning and test pattern are derived
// from them, then gain and times. The first failure ends the reading, and the values not yet
// reached keep what they had.
ULONG TbDevaelMV10::ReadCamera() {
  ULONG lResult = TB_RESULT_OK;
  if ((lResult = ReadCameraRegister(REGISTER_CONFIG, &mConfigRegister)) != TB_RESULT_OK) return lResult;
  if ((lResult = ReadCameraRegister(REGISTER_TRIGGER_CONFIG, &mTriggerConfigRegister)) != TB_RESULT_OK) {
    return lResult;
  }
  // Bit 3 decides between free run and external sync, and bit 2 matters only when bit 3 is set:
  // 0x08 gives mode 2, 0x0C gives mode 4, and 0x04 gives mode 0.
  if ((mTriggerConfigRegister & EXTERNAL_SYNC) == 0) {
    SetSynchronizationMode(0);
  } else {
    SetSynchronizationMode((mTriggerConfigRegister & EDGE_CONTROLLED) != 0 ? 4 : 2);
  }
  // A register of 0x6C, for example, masks to 0x0C and shifts to 3: test pattern on, binning 1x1.
  const USHORT lPattern = (mConfigRegister & PATTERN_MASK) >> PATTERN_SHIFT;
  SetTestPattern(lPattern == PATTERN_TEST ? 1 : 0);
  SetBinningX(lPattern == PATTERN_BINNING ? 2 : 1);
  SetBinningY(lPattern == PATTERN_BINNING ? 2 : 1);
  ULONG lValue = 0;
  if ((lResult = ReadRegisters(REGISTER_GAIN, 2, lValue)) != TB_RESULT_OK) return lResult;
  // The high register supplies just its two lowest bits. With 0xFD and 0x2A read, the value 0xFD2A
  // is masked to 0x12A, a gain of 298.
  SetGain(sPixelGain, static_cast<LONG>(lValue & GAIN_MASK));
  if ((lResult = ReadRegisters(REGISTER_TRIGGER, 4, mTriggerTime)) != TB_RESULT_OK) return lResult;
  if ((lResult = ReadRegisters(REGISTER_SHUTTER, 2, lValue)) != TB_RESULT_OK) return lResult;
  mShutterTime = static_cast<USHORT>(lValue);
  if ((lResult = ReadRegisters(REGISTER_LIGHT, 2, lValue)) != TB_RESULT_OK) return lResult;
  mLightTime = static_cast<USHORT>(lValue);
  return TB_RESULT_OK;
}

// The camera echoes every byte within the 5 ms wait: the port is looked at once then for the
// one byte, so the bytes behind it stay for the next look.
ULONG TbDevaelMV10::SendEchoed(UCHAR aByte) const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Sends one byte and expects no answer from the call itself; the echo is fetched separately
  // below.
  const ULONG lSent = lDevice.SendCommand(PORT, &aByte, 1, 0);
  if (lSent != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lSent);
  Sleep(ECHO_WAIT_MS);
  UCHAR lEcho = 0;
  // The deadline is the present moment, so the sleep above is the whole waiting time and a missing
  // byte counts as a timeout.
  const tbcamlib::AnswerResult lAnswer =
      tbcamlib::ReadAnswer(lDevice, PORT, &lEcho, 1, tbcamlib::CountOf(1), tbplatform::Clock::Now());
  if (lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed) {
    return tbcamlib::CopyDeviceError(*this, lDevice, lAnswer.mDeviceCode);
  }
  if (lAnswer.mSize == 0) return tbcamlib::CopyDeviceError(*this, lDevice, TB_RESULT_TIMEOUT);
  // A different echo means that the camera did not take the byte as sent, so the callers stop
  // before sending the rest of the command.
  if (lEcho != aByte) {
    return SetErrorInfo("Error communicating with camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

// Sends the command, register and value as three echoed bytes. The first failure ends it, and the
// remaining bytes are not sent.
ULONG TbDevaelMV10::WriteCameraRegister(UCHAR aRegister, UCHAR aValue) const {
  // Clears bytes left from an earlier exchange, which would otherwise be taken for the first echo.
  GetGrabber().GetDevice().ResetAnswerQueue(PORT);
  for (UCHAR lByte : {WRITE, aRegister, aValue}) {
    const ULONG lResult = SendEchoed(lByte);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

// Sends two echoed bytes, then takes the value as one more byte from the camera. The caller's
// variable is written only on success, so a failed read leaves a register copy as it was.
ULONG TbDevaelMV10::ReadCameraRegister(UCHAR aRegister, UCHAR* aValue) const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ResetAnswerQueue(PORT);
  for (UCHAR lByte : {READ, aRegister}) {
    const ULONG lResult = SendEchoed(lByte);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  // The value comes after the echo of the register number and gets a wait of its own.
  Sleep(ECHO_WAIT_MS);
  UCHAR lValue = 0;
  const tbcamlib::AnswerResult lAnswer =
      tbcamlib::ReadAnswer(lDevice, PORT, &lValue, 1, tbcamlib::CountOf(1), tbplatform::Clock::Now());
  if (lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed) {
    return tbcamlib::CopyDeviceError(*this, lDevice, lAnswer.mDeviceCode);
  }
  if (lAnswer.mSize == 0) return tbcamlib::CopyDeviceError(*this, lDevice, TB_RESULT_TIMEOUT);
  if (lValue == REFUSED) {
    return SetErrorInfo("Error communicating with camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  *aValue = lValue;
  return TB_RESULT_OK;
}

// Joins up to four consecutive registers into one number, high byte first; aCount must not exceed
// 4, the size of the buffer. Registers holding 00 01 86 A0 give 100000. On failure aValue is not
// changed.
ULONG TbDevaelMV10::ReadRegisters(UCHAR aFirst, UINT aCount, ULONG& aValue) const {
  UCHAR lBytes[4] = {0, 0, 0, 0};
  for (UINT lAt = 0; lAt < aCount; ++lAt) {
    const ULONG lResult = ReadCameraRegister(static_cast<UCHAR>(aFirst + lAt), &lBytes[lAt]);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  aValue = tbcamlib::RegisterValueOf(lBytes, aCount, tbcamlib::ByteOrder::HighFirst);
  return TB_RESULT_OK;
}

// The registers from the last (least significant) to the first.
ULONG TbDevaelMV10::WriteRegistersDown(UCHAR aFirst, UINT aCount, ULONG aValue) const {
  // A gain of 298 (0x12A) in two registers becomes 0x01 and 0x2A; the loop writes 0x2A to the
  // second register, then 0x01 to the first.
  const std::array<UCHAR, 4> lBytes = tbcamlib::RegisterBytesOf(aValue, aCount, tbcamlib::ByteOrder::HighFirst);
  // The test comes before the decrement takes effect in the body, so the unsigned index runs from
  // aCount - 1 to 0 and the loop ends without using a wrapped value.
  for (UINT lAt = aCount; lAt-- > 0;) {
    if (WriteCameraRegister(static_cast<UCHAR>(aFirst + lAt), lBytes[lAt]) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  }
  return TB_RESULT_OK;
}

// The object's copies of the registers are not read again here, so they keep their values from
// before the reset.
ULONG TbDevaelMV10::ResetCamera() { return WriteCameraRegister(REGISTER_RESET, 0); }

ULONG TbDevaelMV10::GetVendor(TbString& aText) const {
  aText = "Devael GmbH";
  return TB_RESULT_OK;
}

// Asks the camera on each call instead of using a stored model. The text is emptied first and
// stays empty if the read fails or the number is unknown.
ULONG TbDevaelMV10::GetCameraModel(TbString& aText) const {
  aText = "";
  UCHAR lModel = 0;
  const ULONG lResult = ReadCameraRegister(REGISTER_MODEL, &lModel);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lModel == 10) {
    aText = "MV10-BW";
  } else if (lModel == 26) {
    aText = "MV10-COLOR";
  } else {
    return SetErrorInfo("Invalid Camera Model", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

// Joins the model name and a suffix chosen by hardware revision, which takes two register reads.
// If the revision step fails, aText still holds the model name.
ULONG TbDevaelMV10::GetProductID(TbString& aText) const {
  aText = "";
  ULONG lResult = GetCameraModel(aText);
  if (lResult != TB_RESULT_OK) return lResult;
  UCHAR lRevision = 0;
  if ((lResult = ReadCameraRegister(REGISTER_REVISION, &lRevision)) != TB_RESULT_OK) return lResult;
  static const char* const SUFFIXES[] = {"-084", "-204", "-205", "-285", "-274", "-285"};
  // Revisions count from 1, so revision 2 picks "-204" at index 1; 0 and anything above 6 are
  // refused before the table is used.
  if (lRevision < 1 || lRevision > std::size(SUFFIXES)) {
    return SetErrorInfo("Invalid Hardware Revision", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  aText += SUFFIXES[lRevision - 1];
  return TB_RESULT_OK;
}

// Like the other time setters, this stores the value only; the camera gets it with the next
// LocalUpdate.
ULONG TbDevaelMV10::SetShutterTime(USHORT aValue) {
  mShutterTime = aValue;
  return TB_RESULT_OK;
}
ULONG TbDevaelMV10::GetShutterTime(USHORT& aValue) const {
  aValue = mShutterTime;
  return TB_RESULT_OK;
}
// Changes the copy of the configuration register. The bit reaches the camera with the next write
// of that register, from LocalUpdate or from SetGeneratorPattern.
ULONG TbDevaelMV10::SetShutterOn(bool aValue) {
  mConfigRegister = WithBit(mConfigRegister, SHUTTER_ON, aValue);
  return TB_RESULT_OK;
}
ULONG TbDevaelMV10::GetShutterOn(bool& aValue) const {
  aValue = (mConfigRegister & SHUTTER_ON) != 0;
  return TB_RESULT_OK;
}
ULONG TbDevaelMV10::SetLightTime(USHORT aValue) {
  mLightTime = aValue;
  return TB_RESULT_OK;
}
ULONG TbDevaelMV10::GetLightTime(USHORT& aValue) const {
  aValue = mLightTime;
  return TB_RESULT_OK;
}
ULONG TbDevaelMV10::SetLightOn(bool aValue) {
  mConfigRegister = WithBit(mConfigRegister, LIGHT_ON, aValue);
  return TB_RESULT_OK;
}
ULONG TbDevaelMV10::GetLightOn(bool& aValue) const {
  aValue = (mConfigRegister & LIGHT_ON) != 0;
  return TB_RESULT_OK;
}
ULONG TbDevaelMV10::SetTriggerTime(ULONG aValue) {
  mTriggerTime = aValue;
  return TB_RESULT_OK;
}
ULONG TbDevaelMV10::GetTriggerTime(ULONG& aValue) const {
  aValue = mTriggerTime;
  return TB_RESULT_OK;
}
// The switch number is the bit number, and bit 7 cannot be reached. Switches 2 and 3 are the bits
// from which ReadCamera derives the synchronization mode; only the register copy changes here.
ULONG TbDevaelMV10::SetTriggerCfg(UINT aSwitch, bool aValue) {
  if (aSwitch > 6) return SetErrorInfo("Invalid trigger switch", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  mTriggerConfigRegister = WithBit(mTriggerConfigRegister, static_cast<UCHAR>(1u << aSwitch), aValue);
  return TB_RESULT_OK;
}
ULONG TbDevaelMV10::GetTriggerCfg(UINT aSwitch, bool& aValue) const {
  if (aSwitch > 6) return SetErrorInfo("Invalid trigger switch", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  aValue = (mTriggerConfigRegister & (1u << aSwitch)) != 0;
  return TB_RESULT_OK;
}

ULONG TbDevaelMV10::GetGeneratorPattern(USHORT& aPattern) const {
  aPattern = (mConfigRegister & PATTERN_MASK) >> PATTERN_SHIFT;
  return TB_RESULT_OK;
}

// The pattern's bits are written at once, and its binning and test pattern follow it. A
// multicast slave keeps the bits only: the master's camera is not its own.
ULONG TbDevaelMV10::SetGeneratorPattern(USHORT aPattern) {
  if (aPattern > PATTERN_TEST) return TB_RESULT_INVALID_ARGUMENT;
  // Replaces bits 3-2 and keeps the rest: 0x64 with pattern 2 becomes 0x68.
  mConfigRegister = static_cast<UCHAR>((mConfigRegister & ~PATTERN_MASK) | (aPattern << PATTERN_SHIFT));
  SetBinningX(aPattern == PATTERN_BINNING ? 2 : 1);
  SetBinningY(aPattern == PATTERN_BINNING ? 2 : 1);
  SetTestPattern(aPattern == PATTERN_TEST ? 1 : 0);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // The whole register goes out, so shutter and light bits set since the last update are sent
  // along with the pattern.
  if (WriteCameraRegister(REGISTER_CONFIG, mConfigRegister) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  // Only the region of interest goes on, because its size is held in the camera and has to be read
  // from there.
  if (aPattern != PATTERN_ROI) return TB_RESULT_OK;
  ULONG lWidth = 0, lHeight = 0;
  if (ReadRegisters(REGISTER_ROI_WIDTH, 2, lWidth) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  // Rounds the width down to a multiple of 32: 1000 becomes 992.
  lWidth -= lWidth % ROI_WIDTH_STEP;
  if (ReadRegisters(REGISTER_ROI_HEIGHT, 2, lHeight) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  USHORT lSizeX = 0, lSizeY = 0;
  GetSizeX(lSizeX);
  GetSizeY(lSizeY);
  // The region can shrink the frame but not enlarge it: with a region 992 wide, a width of 1368
  // becomes 992 and a width of 640 stays.
  SetSizeX(std::min<ULONG>(lSizeX, lWidth));
  SetSizeY(std::min<ULONG>(lSizeY, lHeight));
  SetOffsetX(1);
  SetLineValidEdgeSensitive(true);
  return TB_RESULT_OK;
}

// Sends the object's settings to the camera, after bringing binning and pattern bits into
// agreement. The method is const but has to store those corrections, hence the cast. A slave
// returns before changing or sending anything.
ULONG TbDevaelMV10::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevaelMV10& lSelf = const_cast<TbDevaelMV10&>(*this);
  USHORT lBinningX = 1, lBinningY = 1;
  GetBinningX(lBinningX);
  GetBinningY(lBinningY);
  const bool lBinning = lBinningX == 2 || lBinningY == 2;
  // The camera bins both axes together, so a request for 2x1 or 1x2 is raised to 2x2.
  if (lBinning && (lBinningX == 1 || lBinningY == 1)) {
    lSelf.SetBinningX(2);
    lSelf.SetBinningY(2);
  }
  USHORT lGain = 0;
  GetGain(sPixelGain, lGain);
  if (WriteRegistersDown(REGISTER_GAIN, 2, lGain & GAIN_MASK) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  // Bits 3-2 carry binning, the test pattern or the region of interest: binning and the test
  // pattern set them, and a pattern they no longer ask for is cleared; a region stays.
  USHORT lTestPattern = 0;
  GetTestPattern(lTestPattern);
  const UCHAR lBits = (mConfigRegister & PATTERN_MASK) >> PATTERN_SHIFT;
  UCHAR lPattern = lBits;
  // Binning is tested first and so wins over a test pattern when both are asked for, since the two
  // share the same bits.
  if (lBinning) {
    lPattern = PATTERN_BINNING;
  } else if (lTestPattern == 1) {
    lPattern = PATTERN_TEST;
  } else if (lBits == PATTERN_BINNING || lBits == PATTERN_TEST) {
    lPattern = 0;
  }
  // Done before the writes below, as they send this copy. With binning switched off and no test
  // pattern, 0x64 becomes 0x60.
  lSelf.mConfigRegister = static_cast<UCHAR>((mConfigRegister & ~PATTERN_MASK) | (lPattern << PATTERN_SHIFT));
  // The chain stops at the first write that fails. Registers written before it keep their new
  // values in the camera, so a failed update can leave it partly changed.
  if (WriteCameraRegister(REGISTER_TRIGGER_CONFIG, mTriggerConfigRegister) != TB_RESULT_OK ||
      WriteCameraRegister(REGISTER_CONFIG, mConfigRegister) != TB_RESULT_OK ||
      WriteRegistersDown(REGISTER_LIGHT, 2, mLightTime) != TB_RESULT_OK ||
      WriteRegistersDown(REGISTER_SHUTTER, 2, mShutterTime) != TB_RESULT_OK ||
      WriteRegistersDown(REGISTER_TRIGGER, 4, mTriggerTime) != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  return TB_RESULT_OK;
}

// The base class continues the update only after the camera has accepted its registers; a camera
// error is returned without calling it.
ULONG TbDevaelMV10::InternalUpdate(bool aFlag) const {
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraLink::InternalUpdate(aFlag);
}
