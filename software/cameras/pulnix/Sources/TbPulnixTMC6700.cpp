// The TMC-6700CL and TMC-1000-CL: registration, limits, constructor and the register update.
#include "TbPulnixTMC6700.h"

#include <cstdio>

#include "TbModelCreator.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbGrabberParameters.h"
#include "TbPulnixKeys.h"
#include "TbPulnixProtocol.h"
#include "TbPulnixLimits.h"
#include "TbPulnixVendor.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

namespace {

// Keeps two colour camera models, served by one class with different limits, in step with their
// registers. Static creators register the models at start-up. The constructor sets defaults and,
// unless the grabber is a multicast slave, selects the RAM bank and lets ReadCamera fill the
// settings from the registers. InternalUpdate goes the other way: LocalUpdate packs the settings
// into bytes and writes them, and the base class updates only after that succeeded. ReadCamera and
// LocalUpdate must agree on addresses, bit positions and scaling, so a change in one needs its
// counterpart in the other.
TbCameraLimits ColourLimits(ULONG aMinSizeX, ULONG aMaxSizeX, ULONG aMaxSizeY, ULONG aMaxOffsetX, ULONG aMaxOffsetY) {
  TbCameraLimits lLimits = PulnixAreaLimits();
  lLimits.mMinSizeX = aMinSizeX;
  lLimits.mMaxSizeX = aMaxSizeX;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = aMaxSizeY;
  lLimits.mMaxOffsetX = aMaxOffsetX;
  lLimits.mMaxOffsetY = aMaxOffsetY;
  lLimits.mMinTapQuantity = 1;
  lLimits.mMaxTapQuantity = 1;
  lLimits.mMaxBlackLevel = 255;
  lLimits.mGainQuantity = 6;
  // The general gain range is that of a signed register byte. The constructor describes the VCA
  // gain separately, as 0 to 255.
  lLimits.mMinGain = -128;
  lLimits.mMaxGain = 127;
  lLimits.mMinOffset = -128;
  lLimits.mMaxOffset = 240;
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 2;
  lLimits.mMaxFrameRate = 0.2;
  // Drops the pixel types that came with PulnixAreaLimits, so that each model lists just its own.
  lLimits.ClearPixelTypes();
  return lLimits;
}

}  // namespace

TbCameraLimits PulnixTMC6700Limits() {
  // The largest offsets leave room for the smallest image: 640 - 1 = 639 across and 480 - 1 = 479
  // down.
  TbCameraLimits lLimits = ColourLimits(1, 640, 480, 639, 479);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("RGB 24-bit, 1 taps"), 0x420002, 1);
  lLimits.AddPixelTypeInfo(TbString("YUV 4:2:2 8-bit, 1 taps"), 0x40001, 1);
  lLimits.AddPixelTypeInfo(TbString("YCrCb 8-bit, 1 taps"), 0x440005, 1);
  return lLimits;
}

TbCameraLimits PulnixTMC1000Limits() {
  // The minimum width is 4 here, so the largest X offset is 1008 - 4 = 1004, while Y still goes to
  // 1018 - 1 = 1017.
  TbCameraLimits lLimits = ColourLimits(4, 1008, 1018, 1004, 1017);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("RGB 24-bit, 1 taps"), 0x420002, 1);
  lLimits.AddPixelTypeInfo(TbString("YCrCb 4:4:4 8-bit, 1 taps"), 0x440005, 1);
  return lLimits;
}

namespace {

// These must stay above the creators: statics in one source file are initialised in the order they
// are defined, and the creators refer to them.
const TbCameraLimits sTMC6700Limits = PulnixTMC6700Limits();
const TbCameraLimits sTMC1000Limits = PulnixTMC1000Limits();

// The returned lambda keeps a reference to aLimits, not a copy, so the argument must live as long
// as the creator does. The two static limits objects do; a temporary would leave the reference
// dangling.
TbModelCreator<>::Make ColourMaker(const TbCameraLimits& aLimits) {
  return [&aLimits](TbGrabber* aGrabber) { return new (__FILE__, __LINE__) TbPulnixTMC6700(aGrabber, aLimits); };
}

const TbModelCreator<> sTMC6700Creator("Pulnix TMC-6700CL", PULNIX_VENDOR_NAME, ColourMaker(sTMC6700Limits));
const TbModelCreator<> sTMC1000Creator("Pulnix TMC-1000-CL", PULNIX_VENDOR_NAME, ColourMaker(sTMC1000Limits));

constexpr UCHAR REG_VCA_GAIN = 0x01;
constexpr UCHAR REG_ADC_OFFSET = 0x02;
constexpr UCHAR REG_ADC_TOP = 0x03;
constexpr UCHAR REG_FORMAT = 0x06;
constexpr UCHAR REG_SHUTTER = 0x07;
constexpr UCHAR REG_MANUAL_DIRECT = 0x0A;
constexpr UCHAR REG_ASYNC_DIRECT = 0x3E;
constexpr UCHAR REG_DSP_GAIN = 0x2C;
// The colour matrix from RR (0x26) down to BB (0x1E).
constexpr UCHAR REG_MATRIX_RR = 0x26;

// Presets lie in descending order, two registers apiece: preset 9 starts at 0x0C and preset 1 at
// 0x0C + 2 * 8 = 0x1C. The result is the low byte's address; the high byte follows it. aPreset
// must be 1 to 9.
UCHAR ManualPresetRegister(ULONG aPreset) { return static_cast<UCHAR>(0x0C + 2 * (9 - aPreset)); }
// Same layout with eight presets: preset 8 starts at 0x2E and preset 1 at 0x2E + 2 * 7 = 0x3C,
// which ends just below REG_ASYNC_DIRECT.
UCHAR AsyncPresetRegister(ULONG aPreset) { return static_cast<UCHAR>(0x2E + 2 * (8 - aPreset)); }

// The offsets in register order 0x27 to 0x2B.
constexpr USHORT OFFSET_REGISTERS[] = {TbPulnixTMC6700::sBlueOffsetIndex, TbPulnixTMC6700::sGreenOffsetIndex,
                                       TbPulnixTMC6700::sRedOffsetIndex,
                                       TbPulnixTMC6700::sWhiteBalanceBlueOffsetIndex,
                                       TbPulnixTMC6700::sWhiteBalanceRedOffsetIndex};
// The register for OFFSET_REGISTERS[n] is this plus n, so reordering that array would send offsets
// to the wrong registers.
constexpr UCHAR REG_FIRST_OFFSET = 0x27;

}  // namespace

// Listed row by row, RR, RG, RB, then the G and B rows. Each row sums to 1, as in 1.75 - 0.25 -
// 0.5, so equal inputs come out unchanged. The values are whole multiples of 1/32 and survive the
// trip through MatrixByte and back exactly.
const float TbPulnixTMC6700::sDefaultColorMatrix[MATRIX_SIZE] = {1.75f,   -0.25f, -0.5f,   -0.1875f, 1.3125f,
                                                                 -0.125f, -0.125f, -0.5f, 1.625f};

// Mirrors the bit order of a byte, for example 0x01 to 0x80 and 0x03 to 0xC0. Mirroring twice
// gives the original, so the same method serves both reading and writing the VCA gain, ADC offset
// and ADC top registers.
UCHAR TbPulnixTMC6700::ReverseBits(UCHAR aValue) {
  // The table is built once, on the first call, and looked up from then on.
  static const auto sTable = [] {
    struct Table {
      UCHAR mEntries[256];
    } lTable{};
    for (int lValue = 0; lValue < 256; ++lValue) {
      int lReversed = 0;
      for (int lBit = 0; lBit < 8; ++lBit) {
        if ((lValue & (1 << lBit)) != 0) lReversed |= 0x80 >> lBit;
      }
      lTable.mEntries[lValue] = static_cast<UCHAR>(lReversed);
    }
    return lTable;
  }();
  return sTable.mEntries[aValue];
}

// Codes a coefficient as a two's complement byte in steps of 1/32: 1.75 becomes 56 (0x38) and
// -0.25 becomes -8 (0xF8). The cast cuts fractions off towards zero. The range SetColorMatrix
// accepts, -4.0 to 3.96875, gives -128 to 127 and so fits the byte.
UCHAR TbPulnixTMC6700::MatrixByte(float aCoefficient) {
  return static_cast<UCHAR>(static_cast<int>(aCoefficient * 32.0f) & 0xFF);
}

// Defaults are in place before the camera is asked anything, so whatever cannot be read still has
// a usable value. mProtocol starts as null, is created in the body and belongs to this object.
TbPulnixTMC6700::TbPulnixTMC6700(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true,
                   false, true, false, 0, true, 0, true),
      mProtocol(nullptr),
      mRAMBank(1),
      mShutterMode(false),
      mShutterDial(0),
      mManualShutterPreset{256, 128, 64, 32, 16, 8, 4, 2, 1},
      mAsyncShutterPreset{1, 2, 4, 8, 16, 32, 64, 128},
      mManualDirectShutter(256),
      mAsyncDirectShutter(256),
      mGammaCorrection(true),
      mEdgeEnhMode(0),
      mEdgeEnhLevel(0),
      mExternalWhiteBalance(true),
      mADCReferenceTop(255),
      mColorMatrix{},
      mPage(nullptr) {
  for (ULONG lAt = 0; lAt < MATRIX_SIZE; ++lAt) mColorMatrix[lAt] = sDefaultColorMatrix[lAt];
  mProtocol = new TbPulnixProtocol(GetGrabber().GetDevice(), TbString(tbpulnix::PORT_SETTINGS));
  // Stops if an error is already recorded; the by-name parameters are then not registered and the
  // camera is not contacted.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  // The type given for a key has to match the SetParameter and GetParameter overload that handles
  // it: UCHAR, bool, USHORT or float.
  AddParameter(sKeyRAMBank, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyDirectShutterMode, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyShutterDial, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  for (const TbString& lKey : sKeyManualPresets) AddParameter(lKey, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  for (const TbString& lKey : sKeyAsyncPresets) AddParameter(lKey, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyManualDirectShutter, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyAsyncDirectShutter, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyGammaCorrection, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyEdgeEnhancementMode, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyEdgeEnhancementLevel, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyExternalWhiteBalance, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyADCRefTop, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  for (const TbString& lKey : sKeyColorMatrix) AddParameter(lKey, TB_PARAMETER_FLOAT, DEFAULT_AUTOMATIC_ID, TbString());
  // The VCA gain and the ADC offset are unsigned register bytes.
  DescribeGain(sVCAGainIndex, TbString("VCA Gain"), 0, 255);
  // Described before SetOffset below, so that the channel has its own 0 to 255 range instead of
  // the general -128 to 240.
  DescribeOffset(sADCOffsetIndex, TbString("ADC Offset"), 0, 255);
  SetGain(sVCAGainIndex, 0);
  SetOffset(sADCOffsetIndex, 0);
  SetTapQuantity(1);
  TbDevice& lDevice = GetGrabber().GetDevice();
  if (lDevice.HasExtension(0x1000)) lDevice.SetGPIOLookUpTable(TbString("Q5=1\r\n"));
  // A multicast slave does not talk to the camera: it keeps the defaults here, and LocalUpdate
  // returns early for it as well.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  // Starts from the bank the camera reports and falls back to bank 1 if it gives no answer. The
  // bank is selected before ReadCamera, so that the registers read are those of mRAMBank.
  if (mProtocol->QueryBank(mRAMBank) != TB_RESULT_OK) mRAMBank = 1;
  mProtocol->SelectBank(mRAMBank);
  ReadCamera();
  // Discards errors recorded by failed reads or refused values, since those merely leave a default
  // in place and should not make the new camera look failed.
  ClearErrorInfo();
}

TbPulnixTMC6700::~TbPulnixTMC6700() { delete mProtocol; }

// Every setting from its registers, through the setters; a register that cannot be read (or a
// value a setter refuses) leaves the setting at its default.
void TbPulnixTMC6700::ReadCamera() {
  // Lives until the method returns, so that all the reads below fall within one sequence.
  const tbcamlib::TbCameraSilence::Sequence lSequence(mProtocol->Silence());
  UCHAR lByte = 0;
  // Every read lands in the shared lByte, so it must be used or copied before the next read.
  const auto lRead = [&](UCHAR aRegister) { return mProtocol->ReadRegister(aRegister, lByte) == TB_RESULT_OK; };
  // Reads the low byte, then the high byte one address up: 0x00 and 0x01 give 256. aWord is
  // written only when both reads succeed.
  const auto lReadWord = [&](UCHAR aLow, USHORT& aWord) {
    if (!lRead(aLow)) return false;
    const UCHAR lLow = lByte;
    if (!lRead(static_cast<UCHAR>(aLow + 1))) return false;
    aWord = static_cast<USHORT>(lLow | (lByte << 8));
    return true;
  };
  if (lRead(REG_VCA_GAIN)) SetGain(sVCAGainIndex, ReverseBits(lByte));
  if (lRead(REG_ADC_OFFSET)) SetOffset(sADCOffsetIndex, ReverseBits(lByte));
  if (lRead(REG_ADC_TOP)) SetADCReferenceTop(ReverseBits(lByte));
  if (lRead(REG_FORMAT)) {
    // The top two bits hold the output format, the inverse of OutputFormatOf.
    switch (lByte >> 6) {
      case 0: SetPixelType(0x420002); break;
      case 1: SetPixelType(0x40005); break;
      default: {
        USHORT lDepth = 0;
        // Grayscale 0x10001 and YUV 0x40001 are both written as format 2, so the register alone
        // cannot tell them apart; the grabber's pixel depth decides.
        GetGrabber().GetParameter(TB_GRABBER_PIXEL_DEPTH, lDepth);
        SetPixelType(lDepth == 8 ? 0x10001 : 0x40001);
        break;
      }
    }
    // Bits 2-3 hold the edge mode, bits 4-5 the level and bit 0 the external white balance. A byte
    // of 0x25 gives mode 1, level 2 and white balance on.
    SetEdgeEnhMode((lByte >> 2) & 0x03);
    SetEdgeEnhLevel((lByte >> 4) & 0x03);
    SetExternalWhiteBalance((lByte & 0x01) != 0);
  }
  if (lRead(REG_SHUTTER)) {
    SetGammaCorrection((lByte & 0x40) != 0);
    const UCHAR lDial = lByte & 0x0F;
    // Bit 4 clear means mode 0. With it set, dial position 9 means mode 2 and other positions mode
    // 3, so 0x59 reads as mode 2 with gamma correction on.
    SetSynchronizationMode((lByte & 0x10) == 0 ? 0 : lDial == 9 ? 2 : 3);
    SetShutterMode((lByte & 0x20) != 0);
    // Four bits can hold up to 15 but SetShutterDial refuses values above 9, so 10 to 15 are
    // brought down to 9.
    SetShutterDial(lDial > 9 ? 9 : lDial);
  }
  USHORT lWord = 0;
  if (lReadWord(REG_MANUAL_DIRECT, lWord)) SetManualDirectShutter(lWord);
  if (lReadWord(REG_ASYNC_DIRECT, lWord)) SetAsyncDirectShutter(lWord);
  // Counts down to 1 and ends when lPreset reaches 0. With an unsigned counter, a condition of >=
  // 0 would never end the loop.
  for (ULONG lPreset = MANUAL_PRESETS; lPreset >= 1; --lPreset) {
    if (lReadWord(ManualPresetRegister(lPreset), lWord)) SetManualShutterPreset(static_cast<UCHAR>(lPreset), lWord);
  }
  for (ULONG lPreset = ASYNC_PRESETS; lPreset >= 1; --lPreset) {
    if (lReadWord(AsyncPresetRegister(lPreset), lWord)) SetAsyncShutterPreset(static_cast<UCHAR>(lPreset), lWord);
  }
  float lMatrix[MATRIX_SIZE];
  bool lMatrixRead = true;
  // The matrix is taken whole or not at all: the first failed read ends the loop, and the partly
  // filled array is then not stored.
  for (ULONG lAt = 0; lAt < MATRIX_SIZE && lMatrixRead; ++lAt) {
    lMatrixRead = lRead(static_cast<UCHAR>(REG_MATRIX_RR - lAt));
    // The cast to signed char restores the sign before scaling: 0xF8 is -8, and -8 / 32 is -0.25.
    lMatrix[lAt] = static_cast<float>(static_cast<signed char>(lByte)) / 32.0f;
  }
  if (lMatrixRead) SetColorMatrix(lMatrix);
  for (ULONG lAt = 0; lAt < std::size(OFFSET_REGISTERS); ++lAt) {
    if (lRead(static_cast<UCHAR>(REG_FIRST_OFFSET + lAt))) {
      SetOffset(OFFSET_REGISTERS[lAt], static_cast<signed char>(lByte));
    }
  }
  if (lRead(REG_DSP_GAIN)) SetGain(sDSPGainIndex, static_cast<signed char>(lByte));
}

// The mask drops the bits above the low 20, so 0x420002 compares as 0x20002 (format 0) and
// 0x440005 as 0x40005 (format 1). Everything else, grayscale and YUV 4:2:2 included, is format 2.
ULONG TbPulnixTMC6700::OutputFormatOf(LONGLONG aPixelType) const {
  const LONGLONG lFormat = aPixelType & 0xFFFFF;
  return lFormat == 0x20002 ? 0 : lFormat == 0x40005 ? 1 : 2;
}

// Records which register failed, with the protocol's own result as the code, so callers can simply
// pass the result on.
ULONG TbPulnixTMC6700::Write(UCHAR aRegister, UCHAR aValue) const {
  const ULONG lResult = mProtocol->WriteRegister(aRegister, aValue);
  if (lResult == TB_RESULT_OK) return TB_RESULT_OK;
  char lText[64];
  std::snprintf(lText, sizeof lText, "Camera register 0x%02X was not written", static_cast<unsigned>(aRegister));
  return SetErrorInfo(lText, lResult, __FILE__, __LINE__, 0);
}

// Sends the low byte first, then the high byte to the next address: 1048 (0x0418) goes out as 0x18
// and 0x04. If the low byte fails, the high byte is not sent.
ULONG TbPulnixTMC6700::WriteWord(UCHAR aLowRegister, USHORT aValue) const {
  const ULONG lResult = Write(aLowRegister, static_cast<UCHAR>(aValue & 0xFF));
  return lResult != TB_RESULT_OK ? lResult : Write(static_cast<UCHAR>(aLowRegister + 1), static_cast<UCHAR>(aValue >> 8));
}

// Every register through the cache (a full update empties it first); the first register the
// camera did not take ends the update with its code.
ULONG TbPulnixTMC6700::LocalUpdate(bool aFlag) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  if (aFlag) mProtocol->ClearCache();
  TbDevice& lDevice = GetGrabber().GetDevice();
  // The answer queue is reset before the first command of the update.
  if (lDevice.ResetAnswerQueue(tbpulnix::PORT) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  // Must come before the register writes, which are meant for the bank in mRAMBank. SetRAMBank
  // only stores the number; this is where it takes effect.
  ULONG lResult = mProtocol->SelectBank(mRAMBank);
  if (lResult != TB_RESULT_OK) {
    return SetErrorInfo("Could not select the camera's RAM bank", lResult, __FILE__, __LINE__, 0);
  }
  SHORT lValue = 0;
  const auto lGain = [&](USHORT aChannel) {
    // lValue is shared by both lambdas; clearing it keeps a getter that fails without writing from
    // passing on the previous channel's value.
    lValue = 0;
    GetGain(aChannel, lValue);
    // Keeps the low eight bits, so a negative gain goes out in two's complement: -1 becomes 0xFF,
    // which ReadCamera turns back into -1.
    return static_cast<UCHAR>(lValue & 0xFF);
  };
  const auto lOffset = [&](USHORT aChannel) {
    lValue = 0;
    GetOffset(aChannel, lValue);
    return static_cast<UCHAR>(lValue & 0xFF);
  };
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  LONGLONG lPixelType = 0;
  GetPixelType(lPixelType);
  // For RGB with level 2, mode 1 and external white balance on, this gives 0x00 | 0x20 | 0x04 |
  // 0x01 = 0x25.
  const UCHAR lFormat = static_cast<UCHAR>((OutputFormatOf(lPixelType) << 6) | ((mEdgeEnhLevel & 0x03) << 4) |
                                           ((mEdgeEnhMode & 0x03) << 2) | (mExternalWhiteBalance ? 0x01 : 0x00));
  // Mode 2 is sent as dial position 9 whatever mShutterDial holds, and the stored dial stays as it
  // was. With gamma correction on and direct shutter off, mode 2 gives 0x09 | 0x10 | 0x40 = 0x59.
  const UCHAR lShutter = static_cast<UCHAR>(((lMode == 2 ? 9 : mShutterDial) & 0x0F) |
                                            (lMode == 2 || lMode == 3 ? 0x10 : 0x00) | (mShutterMode ? 0x20 : 0x00) |
                                            (mGammaCorrection ? 0x40 : 0x00));
  // From here the first failure returns at once: registers already written keep their new values
  // and the later ones are not sent.
  if ((lResult = Write(REG_VCA_GAIN, ReverseBits(lGain(sVCAGainIndex)))) != TB_RESULT_OK) return lResult;
  if ((lResult = Write(REG_ADC_OFFSET, ReverseBits(lOffset(sADCOffsetIndex)))) != TB_RESULT_OK) return lResult;
  if ((lResult = Write(REG_ADC_TOP, ReverseBits(mADCReferenceTop))) != TB_RESULT_OK) return lResult;
  if ((lResult = Write(REG_FORMAT, lFormat)) != TB_RESULT_OK) return lResult;
  if ((lResult = Write(REG_SHUTTER, lShutter)) != TB_RESULT_OK) return lResult;
  if ((lResult = WriteWord(REG_MANUAL_DIRECT, mManualDirectShutter)) != TB_RESULT_OK) return lResult;
  if ((lResult = WriteWord(REG_ASYNC_DIRECT, mAsyncDirectShutter)) != TB_RESULT_OK) return lResult;
  for (ULONG lPreset = MANUAL_PRESETS; lPreset >= 1; --lPreset) {
    // Preset numbers start at 1 and the array at 0, hence the - 1; the register function takes the
    // preset number itself.
    lResult = WriteWord(ManualPresetRegister(lPreset), mManualShutterPreset[lPreset - 1]);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  for (ULONG lPreset = ASYNC_PRESETS; lPreset >= 1; --lPreset) {
    lResult = WriteWord(AsyncPresetRegister(lPreset), mAsyncShutterPreset[lPreset - 1]);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  for (ULONG lAt = 0; lAt < MATRIX_SIZE; ++lAt) {
    lResult = Write(static_cast<UCHAR>(REG_MATRIX_RR - lAt), MatrixByte(mColorMatrix[lAt]));
    if (lResult != TB_RESULT_OK) return lResult;
  }
  for (ULONG lAt = 0; lAt < std::size(OFFSET_REGISTERS); ++lAt) {
    lResult = Write(static_cast<UCHAR>(REG_FIRST_OFFSET + lAt), lOffset(OFFSET_REGISTERS[lAt]));
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return Write(REG_DSP_GAIN, lGain(sDSPGainIndex));
}

// The camera's registers go first; if they fail, the base class's update is not run. A base class
// failure is returned as the error recorded on this object.
ULONG TbPulnixTMC6700::InternalUpdate(bool aFlag) const {
  const ULONG lLocal = LocalUpdate(aFlag);
  if (lLocal != TB_RESULT_OK) {
    return SetErrorInfo("Could not send settings to camera", lLocal, __FILE__, __LINE__, GetLastError());
  }
  return TbCameraLink::InternalUpdate(aFlag) == TB_RESULT_OK ? TB_RESULT_OK : GetErrorInfo(nullptr);
}
