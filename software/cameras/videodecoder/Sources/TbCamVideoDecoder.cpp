// The TVP5145 camera: its inputs, limits, construction, setters and the writes to the chip.
#include "TbCamVideoDecoder.h"

#include <cassert>
#include <cstdlib>

#include "TbDevice.h"
#include "TbDeviceProtocol.h"
#include "TbResultCodes.h"
#include "TbThread.h"

namespace {

// Holds the settings of a video decoder chip and writes them to its registers. The setters check
// and store a value; the chip gets it when InternalUpdate runs, except that SetVideoSource can
// write the input at once. Construct chooses the register access, resets the chip and reads the
// selected input back, so mRegisters must exist before ResetCamera or WriteChip is used. An
// input's number is its row in kInputs, which serves both directions, from number to registers and
// back. On a multicast slave, InternalUpdate and ResetCamera leave the chip alone.
struct InputRow {
  const char* mName;
  UCHAR mMode;    // register 0x20
  UCHAR mSelect;  // register 0x00
};

// The row number is the source number, so rows must not move: kModule2Inputs, AlwaysRewritten and
// SourceOfRegisters count on it. In the composite and S-Video rows select bit 1 picks 1B over 1A,
// bit 0 picks B over A on input 2 or 3, and bit 3 picks input 3 over input 2. S-Video 1B with 3B
// is thus 2 + 1 + 8 = 11.
const InputRow kInputs[TbCamVideoDecoder::SOURCE_COUNT] = {
    {"Composite 1A", 0, 0},
    {"Composite 1B", 0, 2},
    {"Composite 2A", 3, 0},
    {"Composite 2B", 3, 1},
    {"Composite 3A", 3, 8},
    {"Composite 3B", 3, 9},
    {"S-Video 1A Luma 2A chroma", 2, 0},
    {"S-Video 1A Luma 2B chroma", 2, 1},
    {"S-Video 1A Luma 3A chroma", 2, 8},
    {"S-Video 1A Luma 3B chroma", 2, 9},
    {"S-Video 1B Luma 2A chroma", 2, 2},
    {"S-Video 1B Luma 2B chroma", 2, 3},
    {"S-Video 1B Luma 3A chroma", 2, 10},
    {"S-Video 1B Luma 3B chroma", 2, 11},
    {"S-Video 2A Luma 1A chroma", 1, 0},
    {"S-Video 2A Luma 1B chroma", 1, 2},
    {"S-Video 2B Luma 1A chroma", 1, 1},
    {"S-Video 2B Luma 1B chroma", 1, 3},
    {"S-Video 3A Luma 1A chroma", 1, 8},
    {"S-Video 3A Luma 1B chroma", 1, 10},
    {"S-Video 3B Luma 1A chroma", 1, 9},
    {"S-Video 3B Luma 1B chroma", 1, 11},
    {"Component 1", 1, 4},
    {"Component 2", 1, 7},
};
// Row numbers in kInputs: Composite 1A and 2A, and the S-Video pairs of 1A and 2A in either role.
const UCHAR kModule2Inputs[] = {0, 2, 6, 14};

// Sources 6 to 21 are written again on every update, whatever the chip is believed to hold.
bool AlwaysRewritten(UCHAR aSource) { return aSource >= 6 && aSource <= 21; }

constexpr ULONG kCroppingRegister = 0x7C;
constexpr ULONG kCroppingOn = 0x80000000;
constexpr int kResetAttempts = 3;
constexpr ULONG kResetSettleMs = 100;

}  // namespace

TbCameraLimits TbCamVideoDecoder::Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1, lLimits.mMaxSizeX = 16383;
  lLimits.mMinSizeY = 1, lLimits.mMaxSizeY = 16383;
  lLimits.mMinOffsetX = 0, lLimits.mMaxOffsetX = 16383;
  lLimits.mMinOffsetY = 0, lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mGainQuantity = 1;
  // InternalUpdate puts the gain at bit 2 of register 0x08, where 0 to 3 fills two bits.
  lLimits.mMinGain = 0, lLimits.mMaxGain = 3;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  // Cleared first, so that mode 0 is the one mode left.
  for (ULONG& lMode : lLimits.mSupportedSyncModes) lMode = 0;
  lLimits.mSupportedSyncModes[0] = 1;
  lLimits.mMinExposureTime = 1, lLimits.mMaxExposureTime = 3600000;
  lLimits.mMinFrameRate = 0.0001, lLimits.mMaxFrameRate = 1000000.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = lLimits.mLimitFlag2 = 1;
  lLimits.mLimitFlag3 = 0;
  lLimits.ClearPixelTypes();
  // Bit 0x200000 marks an interlaced type and 0x100000 a normalized one, so 0x310002 is 0x10002
  // with both. Construct puts its type together from the same bits.
  const struct {
    const char* mLabel;
    LONGLONG mType;
  } kTypes[] = {{"Grayscale 8", 0x10001},
                {"Grayscale 8 Interlaced", 0x210001},
                {"Grayscale 10", 0x10002},
                {"Grayscale 10 Interlaced", 0x210002},
                {"Grayscale 10 Normalized", 0x110002},
                {"Grayscale 10 Normalized Interlaced", 0x310002},
                {"YUV 8", 0x40001},
                {"YUV 8 Interlaced", 0x240001},
                {"YUV 10", 0x40002},
                {"YUV 10 Interlaced", 0x240002},
                {"YUV 10 Normalized", 0x140002},
                {"YUV 10 Normalized Interlaced", 0x340002}};
  for (const auto& lType : kTypes) lLimits.AddPixelTypeInfo(TbString(lType.mLabel), lType.mType, 1);
  return lLimits;
}

const TbCamVideoDecoderInputList& TbCamVideoDecoder::AllInputs() {
  // Built once on first use and shared by reference afterwards; the language makes that first use
  // thread-safe.
  static const TbCamVideoDecoderInputList sInputs = [] {
    TbCamVideoDecoderInputList lInputs;
    for (UCHAR i = 0; i < SOURCE_COUNT; ++i) lInputs.push_back(i, TbString(kInputs[i].mName));
    return lInputs;
  }();
  return sInputs;
}

// Module type 2 gets a short list that keeps the numbers of the full one, so a source number means
// the same input in both lists.
TbCamVideoDecoderInputList TbCamVideoDecoder::InputsOfModule(UCHAR aModule) {
  if (aModule != 2) return AllInputs();
  TbCamVideoDecoderInputList lInputs;
  for (UCHAR lSource : kModule2Inputs) lInputs.push_back(lSource, TbString(kInputs[lSource].mName));
  return lInputs;
}

void TbCamVideoDecoder::RegistersOfSource(UCHAR aSource, UCHAR& aMode, UCHAR& aSelect) {
  // A source out of range falls back to row 0 rather than reading past the table.
  const InputRow& lRow = kInputs[aSource < SOURCE_COUNT ? aSource : 0];
  aMode = lRow.mMode;
  aSelect = lRow.mSelect;
}

// The reverse of RegistersOfSource. Select bits that do not matter to the input mode are masked
// off: mode 3 with select 11 gives 11 & 13 = 9, which is source 5. Registers that fit no row count
// as source 0.
UCHAR TbCamVideoDecoder::SourceOfRegisters(UCHAR aMode, UCHAR aSelect) {
  const UCHAR lMode = aMode & 3;
  // Each input mode compares the select bits that its pins use.
  const UCHAR lMask = lMode == 0 ? 6 : lMode == 3 ? 13 : 15;
  // The component rows 22 and 23 are left out because they compare three select bits, not the four
  // of lMask: under mode 1, select 12 is 4 there and gives 22.
  for (UCHAR lSource = 0; lSource < 22; ++lSource) {
    if (kInputs[lSource].mMode == lMode && kInputs[lSource].mSelect == (aSelect & lMask)) return lSource;
  }
  // The component inputs are the only ones with select bit 2 under input mode 1.
  if (lMode == 1 && (aSelect & 7) == 4) return 22;
  if (lMode == 1 && (aSelect & 7) == 7) return 23;
  return 0;
}

// Maps -18 to -30 dB onto the five-bit range 0 to 31, cutting off the fraction: -24 dB gives 6 /
// 12 * 31 = 15.5, so 15. SetColorKillerThreshold keeps the range; -31 would give 33 and run into
// the color killer bits.
UCHAR TbCamVideoDecoder::ThresholdCode(char aThreshold) {
  const int lDecibels = std::abs(static_cast<int>(aThreshold));
  return static_cast<UCHAR>(static_cast<int>((lDecibels - 18) / 12.0 * 31.0));
}

// Scales degrees to a signed byte, with separate factors because the byte reaches 127 upwards and
// -128 downwards. 90 gives 63, and -90 gives -64, written as 0xC0.
UCHAR TbCamVideoDecoder::HueCode(int aHue) {
  const double lScaled = aHue >= 0 ? aHue / 180.0 * 127.0 : aHue / 180.0 * 128.0;
  return static_cast<UCHAR>(static_cast<signed char>(static_cast<int>(lScaled)));
}

TbCamVideoDecoder::TbCamVideoDecoder(TbGrabber* aGrabber, const TbCameraLimits& aLimits,
                                     const TbCamVideoDecoderInputList& aInputs, bool)
    : TbCameraInterface(aGrabber, aLimits), mInputList(aInputs) {
  // A constructor returns nothing, so a failure in Construct is found through GetErrorInfo.
  Construct();
}

TbCamVideoDecoder::TbCamVideoDecoder(TbGrabber* aGrabber)
    : TbCameraInterface(aGrabber, Limits()), mInputList(AllInputs()) {
  Construct();
}

TbCamVideoDecoder::~TbCamVideoDecoder() = default;

// Registers the settings by name, finds the chip, resets it and takes over its input. A wrong
// module or a failed reset ends it early and leaves its error set, while failed readings fall back
// to defaults.
ULONG TbCamVideoDecoder::Construct() {
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  const struct {
    const char* mName;
    ULONG mType;
  } kKeys[] = {{"video_source", TB_PARAMETER_UCHAR},       {"video_mode", TB_PARAMETER_UCHAR},
               {"operating_mode", TB_PARAMETER_UCHAR},     {"color_killer", TB_PARAMETER_UCHAR},
               {"color_killer_treshold", TB_PARAMETER_CHAR}, {"luminance_filter", TB_PARAMETER_UCHAR},
               {"trap_filter_select", TB_PARAMETER_UCHAR}, {"brightness", TB_PARAMETER_UCHAR},
               {"color_saturation", TB_PARAMETER_UCHAR},   {"hue", TB_PARAMETER_CHAR},
               {"contrast", TB_PARAMETER_UCHAR},           {"auto_cropping", TB_PARAMETER_BOOL}};
  for (const auto& lKey : kKeys) AddParameter(TbString(lKey.mName), lKey.mType, DEFAULT_AUTOMATIC_ID, TbString());
  TbDevice& lDevice = GetGrabber().GetDevice();
  UCHAR lModule = 0;
  lDevice.GetParameter(ULONG{TbDevice::ID_MODULE_TYPE}, lModule);
  if (lModule != 2 && lModule != 7) {
    return SetErrorInfo("Module is not a video decoder", TB_RESULT_DEVICE_ERROR, __FILE__, __LINE__, 0);
  }
  UCHAR lCapabilities = 0;
  lDevice.GetParameter(ULONG{TbDevice::ID_CAPABILITIES}, lCapabilities);
  // The decoder is on the I2C bus when the device describes one; else behind the controller.
  if ((lCapabilities & TB_CAPABILITY_I2C) != 0) {
    mRegisters = std::make_unique<VideoDecoderI2C>();
  } else {
    mRegisters = std::make_unique<VideoDecoderRegister>();
  }
  // A slave skips the hardware and keeps the members' initial source and cropping.
  if (!GetGrabber().IsMulticastSlave()) {
    ULONG lCropping = 0;
    // Cropping is taken over from the device; if it cannot be read, the member keeps its initial
    // value.
    if (lDevice.ReadRegisters(kCroppingRegister, &lCropping, 1, 0) == TB_RESULT_OK) {
      mAutoCropping = (lCropping & kCroppingOn) != 0;
    }
    const ULONG lResult = ResetCamera();
    if (lResult != TB_RESULT_OK) return lResult;
    UCHAR lMode = 0, lSelect = 0;
    // Read after the reset, so this is the input in force from then on. If either read fails,
    // source 0 is taken; the false below stores the source without writing it.
    const bool lRead = mRegisters->Read(GetGrabber(), CHIP_ADDRESS, 0x20, lMode) == TB_RESULT_OK &&
                       mRegisters->Read(GetGrabber(), CHIP_ADDRESS, 0x00, lSelect) == TB_RESULT_OK;
    SetVideoSource(lRead ? SourceOfRegisters(lMode, lSelect) : 0, false);
  }
  USHORT lDepth = 0;
  bool lInterlaced = false, lNormalized = false;
  GetGrabber().GetParameter(TB_GRABBER_PIXEL_DEPTH, lDepth);
  GetGrabber().GetParameter(TB_GRABBER_INTERLACED, lInterlaced);
  GetGrabber().GetParameter(TB_GRABBER_NORMALIZED, lNormalized);
  // Depths 16 and 20 are the YUV types and 10 is grey; any other depth counts as 8-bit grey. Depth
  // 20 with both flags gives 0x340002, YUV 10 Normalized Interlaced.
  LONGLONG lType = lDepth == 10 ? 0x10002 : lDepth == 16 ? 0x40001 : lDepth == 20 ? 0x40002 : 0x10001;
  if (lInterlaced) lType |= 0x200000;
  if (lNormalized) lType |= 0x100000;
  SetPixelType(lType);
  // An error left by the optional readings above must not make the camera look failed.
  ClearErrorInfo();
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::Refuse(const char* aText) {
  return SetErrorInfo(aText, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
}

ULONG TbCamVideoDecoder::SetVideoSource(UCHAR aSource, bool aUpdate) {
  if (aSource >= SOURCE_COUNT) return Refuse("Invalid video source, must be between 0 and 23.");
  // Stored before it is written, so a failed write leaves the new source in place for the next
  // update.
  mVideoSource = aSource;
  return aUpdate ? WriteSource() : TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetVideoSource(UCHAR& aSource) const {
  aSource = mVideoSource;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetVideoMode(UCHAR aMode) {
  if (aMode > 12) return Refuse("Invalid video mode, must be 0 to 12");
  mVideoMode = aMode;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetVideoMode(UCHAR& aMode) const {
  aMode = mVideoMode;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetOperatingMode(UCHAR aMode) {
  // The value goes to bit 4 and up of register 0x02, so 3 is sent as 0x30.
  if (aMode != 0 && aMode != 2 && aMode != 3) return Refuse("Invalid operating mode, must be 0, 2 or 3");
  mOperatingMode = aMode;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetOperatingMode(UCHAR& aMode) const {
  aMode = mOperatingMode;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetColorKiller(UCHAR aValue) {
  // Sent in bits 5 and 6 of register 0x06, above the five bits of the threshold.
  if (aValue != 0 && aValue != 2 && aValue != 3) return Refuse("Invalid color killer mode, must be 0, 2 or 3");
  mColorKiller = aValue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetColorKiller(UCHAR& aValue) const {
  aValue = mColorKiller;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetColorKillerThreshold(char aValue) {
  if (aValue < -30 || aValue > -18) {
    return Refuse("Invalid color killer threshold, must be between -30 and -18 dB");
  }
  mColorKillerThreshold = aValue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetColorKillerThreshold(char& aValue) const {
  aValue = mColorKillerThreshold;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetLuminanceFilter(UCHAR aValue) {
  if (aValue > 1) return Refuse("Invalid luminance filter, must be between 0 and 1");
  mLuminanceFilter = aValue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetLuminanceFilter(UCHAR& aValue) const {
  aValue = mLuminanceFilter;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetTrapFilterSelect(UCHAR aValue) {
  if (aValue > 3) return Refuse("Invalid trap filter select, must be between 0 and 3");
  mTrapFilterSelect = aValue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetTrapFilterSelect(UCHAR& aValue) const {
  aValue = mTrapFilterSelect;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetBrightness(UCHAR aValue) {
  // The whole byte goes to the chip as it is, so no value is refused.
  mBrightness = aValue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetBrightness(UCHAR& aValue) const {
  aValue = mBrightness;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetColorSaturation(UCHAR aValue) {
  mColorSaturation = aValue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetColorSaturation(UCHAR& aValue) const {
  aValue = mColorSaturation;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetHue(char aValue) {
  // Any char is taken, as HueCode's scale reaches 180 degrees on both sides.
  mHue = aValue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetHue(char& aValue) const {
  aValue = mHue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetContrast(UCHAR aValue) {
  mContrast = aValue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetContrast(UCHAR& aValue) const {
  aValue = mContrast;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::SetAutoCropping(bool aValue) {
  // Belongs to the device, not the chip: InternalUpdate writes it to kCroppingRegister.
  mAutoCropping = aValue;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::GetAutoCropping(bool& aValue) const {
  aValue = mAutoCropping;
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::WriteChip(UCHAR aRegister, UCHAR aValue) const {
  return mRegisters->Write(GetGrabber(), CHIP_ADDRESS, aRegister, aValue);
}

// Writes the two input registers, skipping one whose last written value is the same.
// mLastInputMode and mLastInputSelect take a new value after a successful write, so a new value
// whose write failed is sent again next time.
ULONG TbCamVideoDecoder::WriteSource() const {
  if (mRegisters == nullptr) return SetErrorInfo("Module is not a video decoder", TB_RESULT_DEVICE_ERROR, __FILE__, __LINE__, 0);
  UCHAR lSource = 0, lMode = 0, lSelect = 0;
  GetVideoSource(lSource);
  RegistersOfSource(lSource, lMode, lSelect);
  // 0xFF matches no row of kInputs, so both comparisons below find a difference and both registers
  // are written.
  if (AlwaysRewritten(lSource)) mLastInputSelect = mLastInputMode = 0xFF;
  if (mLastInputMode != lMode) {
    const ULONG lResult = WriteChip(0x20, lMode);
    if (lResult != TB_RESULT_OK) return lResult;
    mLastInputMode = lMode;
  }
  if (mLastInputSelect != lSelect) {
    // The select goes out twice, first one higher, so the register changes even if it already held
    // the value: source 5 sends 10, then 9.
    ULONG lResult = WriteChip(0x00, static_cast<UCHAR>(lSelect + 1));
    if (lResult == TB_RESULT_OK) lResult = WriteChip(0x00, lSelect);
    if (lResult != TB_RESULT_OK) return lResult;
    mLastInputSelect = lSelect;
  }
  return TB_RESULT_OK;
}

// Writes the device's cropping, the input and the chip's settings, then runs the base class's
// update. The first failure ends it, and what was written before stays.
ULONG TbCamVideoDecoder::InternalUpdate(bool aFlag) const {
  if (!GetGrabber().IsMulticastSlave()) {
    // Null when Construct stopped at a wrong module; the recorded error is returned again.
    if (mRegisters == nullptr) return GetErrorInfo(nullptr);
    ULONG lResult = GetGrabber().GetDevice().WriteRegister(kCroppingRegister, mAutoCropping ? kCroppingOn : 0, 0);
    if (lResult != TB_RESULT_OK) return lResult;
    lResult = WriteSource();
    if (lResult != TB_RESULT_OK) return lResult;
    // Each value is read through its getter just before its register is written.
    UCHAR lValue = 0, lOther = 0;
    char lSigned = 0;
    SHORT lGain = 0;
    // Once a write fails the later calls do nothing, so lResult holds the first error and one
    // check after the last call is enough.
    const auto lWrite = [&](UCHAR aRegister, const auto& aValueOf) {
      if (lResult != TB_RESULT_OK) return;
      int lByte = 0;
      lResult = aValueOf(lByte);
      if (lResult == TB_RESULT_OK) lResult = WriteChip(aRegister, static_cast<UCHAR>(lByte));
    };
    // Makes a reader for a value that is sent unchanged. aGetter is copied because the reader
    // outlives this call's parameter; lValue belongs to InternalUpdate and can be held by
    // reference.
    const auto lPlain = [&](ULONG (TbCamVideoDecoder::*aGetter)(UCHAR&) const) {
      return [&, aGetter](int& aByte) {
        const ULONG lGot = (this->*aGetter)(lValue);
        aByte = lValue;
        return lGot;
      };
    };
    lWrite(0x28, lPlain(&TbCamVideoDecoder::GetVideoMode));
    lWrite(0x02, [&](int& aByte) {
      const ULONG lGot = GetOperatingMode(lValue);
      aByte = lValue << 4;
      return lGot;
    });
    // Color killer 2 with -24 dB is 2 * 32 + 15 = 79.
    lWrite(0x06, [&](int& aByte) {
      ULONG lGot = GetColorKiller(lOther);
      if (lGot == TB_RESULT_OK) lGot = GetColorKillerThreshold(lSigned);
      aByte = (lOther << 5) + ThresholdCode(lSigned);
      return lGot;
    });
    // Filter 1 with gain 3 is 64 + 12 = 76.
    lWrite(0x08, [&](int& aByte) {
      ULONG lGot = GetLuminanceFilter(lOther);
      if (lGot == TB_RESULT_OK) lGot = GetGain(1, lGain);
      aByte = (lOther << 6) + (static_cast<UCHAR>(lGain) << 2);
      return lGot;
    });
    lWrite(0x0E, lPlain(&TbCamVideoDecoder::GetTrapFilterSelect));
    lWrite(0x09, lPlain(&TbCamVideoDecoder::GetBrightness));
    lWrite(0x0A, lPlain(&TbCamVideoDecoder::GetColorSaturation));
    lWrite(0x0C, lPlain(&TbCamVideoDecoder::GetContrast));
    lWrite(0x0B, [&](int& aByte) {
      const ULONG lGot = GetHue(lSigned);
      aByte = HueCode(lSigned);
      return lGot;
    });
    if (lResult != TB_RESULT_OK) return lResult;
  }
  if (TbCameraInterface::InternalUpdate(aFlag) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

// Repeats the reset, a zero to register 0x7F and the initialisation from the start until all three
// succeed, at most three times. The settle time follows a success, so Construct can read the chip
// right away; a failed attempt is repeated without a pause.
ULONG TbCamVideoDecoder::ResetCamera() {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  for (int lAttempt = 0; lAttempt < kResetAttempts; ++lAttempt) {
    if (mRegisters->Reset(GetGrabber()) == TB_RESULT_OK && WriteChip(0x7F, 0) == TB_RESULT_OK &&
        mRegisters->Init(GetGrabber(), CHIP_ADDRESS) == TB_RESULT_OK) {
      TbThread::Sleep(kResetSettleMs);
      return TB_RESULT_OK;
    }
  }
  return SetErrorInfo("Could not initialize video controller!", TB_RESULT_DEVICE_ERROR, __FILE__, __LINE__, 0);
}
