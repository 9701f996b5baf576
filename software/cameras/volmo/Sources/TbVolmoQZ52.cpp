// The QZ52: its two registrations and their limits, the gated creation, the constructor with
// its firmware test and read-back of the dump, and the camera update.
#include "TbVolmoQZ52.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TbDevice.h"
#include "TbGate.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbVolmoVendor.h"
#include "Win32Error.h"

using tbvolmo::PORT;

namespace {

// Goes through Create instead of calling new, because the constructor takes no limits and reads
// them from a shared variable that Create fills first.
const TbModelCreator<> sQZ52Creator1("Volmo QZ52 - 1600X1200", VOLMO_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return TbVolmoQZ52::Create(aGrabber, TbVolmoQZ52::Model::QZ52_1600X1200);
});
const TbModelCreator<> sQZ52Creator2("Volmo QZ52 - 1920X1080", VOLMO_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return TbVolmoQZ52::Create(aGrabber, TbVolmoQZ52::Model::QZ52_1920X1080);
});

constexpr ULONG ANSWER_MS = 10000;
constexpr LONGLONG PIXEL_BASE_BITS = 0xFFFFF;
constexpr ULONG RECENT_MIN_EXPOSURE = 41;
constexpr double RECENT_PHASE = 1.75;
// Gains and offsets are sent when these two bits of the video mode are 0: mode 4 passes, mode 5
// does not.
constexpr USHORT NO_TEST_PATTERN_MASK = 0x3;
// The grabber's parameters for the camera's format, set where the grabber has the first.
constexpr ULONG GRABBER_LINE_LENGTH = 41;

// Builds the limits of either format. The wide one fixes the width, with minimum and maximum both
// 1920, while the other allows 4 to 1600. Two taps are the only choice in both.
TbCameraLimits QZ52Limits(TbVolmoQZ52::Model aModel) {
  const TbCameraLimits lDefaults;
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  const bool lWide = aModel == TbVolmoQZ52::Model::QZ52_1920X1080;
  lLimits.mMinSizeX = lWide ? 1920 : 4;
  lLimits.mMaxSizeX = lWide ? 1920 : 1600;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = lWide ? 1080 : 1200;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1596;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1199;
  lLimits.mMinDecimationX = lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationX = lLimits.mMaxDecimationY = 4;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 2;
  lLimits.mGainQuantity = 2;
  // Gains are held in tenths of a decibel, so the range is -10.0 to 100.7 dB.
  lLimits.mMinGain = -100;
  lLimits.mMaxGain = 1007;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1023;
  // The digital shift range comes from default-constructed limits, not from the starting limits
  // used for the rest.
  lLimits.mMinDigitalShift = lDefaults.mMinDigitalShift;
  lLimits.mMaxDigitalShift = lDefaults.mMaxDigitalShift;
  lLimits.mMinExposureTime = 500;
  lLimits.mMaxExposureTime = 1000000;
  lLimits.mMinFrameRate = 1.0;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.mTestPatternCount = 16;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8-bit, 2 taps"), 0x1010001, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 2 taps"), 0x1410002, 2);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 8, 2 taps"), 0x1020010, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Bayer RGB 10, 2 taps"), 0x1420011, 2);
  return lLimits;
}

// The limits the next constructor takes, set and read under the gate.
TbCameraLimits sCreationLimits = QZ52Limits(TbVolmoQZ52::Model::QZ52_1600X1200);
TbGate sCreationGate;

// A number as the formatted scan reads one: blanks skipped, then the longest number.
bool ScanNumber(const char*& aText, double& aValue) {
  char* lEnd = nullptr;
  aValue = std::strtod(aText, &lEnd);
  // An end pointer that has not moved means no number was found; aText then stays where it was.
  if (lEnd == aText) return false;
  aText = lEnd;
  return true;
}

bool ScanInteger(const char*& aText, long& aValue) {
  char* lEnd = nullptr;
  aValue = std::strtol(aText, &lEnd, 10);
  if (lEnd == aText) return false;
  aText = lEnd;
  return true;
}

// "<number><text>Phase<number>", the text reaching to the first 'P'.
bool ReadPhaseForm(const char* aText, double& aPhase) {
  double lNumber = 0.0;
  if (!ScanNumber(aText, lNumber)) return false;
  // The first 'P' must begin "Phase" and have at least one character between it and the number.
  // "3-1 Phase1.75" gives 1.75; "3Phase1.75" fails, and so does a text with an earlier word in
  // 'P'.
  const char* lP = std::strchr(aText, 'P');
  if (lP == nullptr || lP == aText || std::strncmp(lP, "Phase", 5) != 0) return false;
  aText = lP + 5;
  return ScanNumber(aText, aPhase);
}

// "<n>-<n>-<n>-<n> <word of 1 to 3> <n> <n>".
bool ReadDateForm(const char* aText) {
  long lNumber = 0;
  for (int lPart = 0; lPart < 4; ++lPart) {
    // The dash has to be consumed first, since std::strtol would take it as a minus sign and read
    // "-2" as one number.
    if (lPart > 0 && *aText++ != '-') return false;
    if (!ScanInteger(aText, lNumber)) return false;
  }
  while (std::isspace(static_cast<unsigned char>(*aText))) ++aText;
  int lLetters = 0;
  // Takes three characters at the most. A fourth letter is left for the integer scan, which fails
  // on it, so "1-2-3-4 abc 5 6" passes and "1-2-3-4 abcd 5 6" does not.
  while (lLetters < 3 && *aText != '\0' && !std::isspace(static_cast<unsigned char>(*aText))) {
    ++aText;
    ++lLetters;
  }
  return lLetters > 0 && ScanInteger(aText, lNumber) && ScanInteger(aText, lNumber);
}

}  // namespace

// The gate is held from setting the shared limits until the constructor has finished; otherwise
// two threads creating different formats could end up with each other's limits. The constructor
// also reads the camera, so a second creation waits for that exchange too.
TbVolmoQZ52* TbVolmoQZ52::Create(TbGrabber* aGrabber, Model aModel) {
  TbGateLock lLock(sCreationGate);
  sCreationLimits = QZ52Limits(aModel);
  return new (__FILE__, __LINE__) TbVolmoQZ52(aGrabber);
}

// Accepts two ways of writing the revision and tries the phase form first. A phase of 1.75 or more
// is recent, 1.5 is not; a text in the date form counts as recent whatever its numbers. With
// neither form it returns false and leaves aRecent alone.
bool TbVolmoQZ52::ReadFirmware(const std::string& aText, bool& aRecent) {
  double lPhase = 0.0;
  if (ReadPhaseForm(aText.c_str(), lPhase)) {
    aRecent = lPhase >= RECENT_PHASE;
    return true;
  }
  if (ReadDateForm(aText.c_str())) {
    aRecent = true;
    return true;
  }
  return false;
}

// Stores defaults with the full frame size, sets up the grabber and then reads the camera's own
// settings over the defaults. A multicast slave skips the read and so keeps mRecentFirmware false.
// On failure the error info is left uncleared for the creator.
TbVolmoQZ52::TbVolmoQZ52(TbGrabber* aGrabber)
    : TbVolmoCamera(aGrabber, sCreationLimits), mRecentFirmware(false), mPage(nullptr) {
  SetDataValidEnabled(true);
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  const TbCameraLimits& lLimits = GetLimits();
  SetImageType(1);
  SetExposureTime(21000);
  SetFrameRate(24.0);
  SetPixelType(0x1410002);
  SetTapQuantity(2);
  SetSizeX(lLimits.mMaxSizeX);
  SetSizeY(lLimits.mMaxSizeY);
  TbGrabber& lGrabber = GetGrabber();
  // One test guards the whole group, so a grabber without the first parameter gets none of them.
  // The values are given explicit types because the type of the argument selects the SetParameter
  // overload.
  if (lGrabber.HasParameter(GRABBER_LINE_LENGTH)) {
    lGrabber.SetParameter(GRABBER_LINE_LENGTH, ULONG{lLimits.mMaxSizeX}, false);
    lGrabber.SetParameter(ULONG{42}, LONG{-1}, false);
    lGrabber.SetParameter(ULONG{39}, LONG{2}, false);
    lGrabber.SetParameter(ULONG{40}, LONG{1}, false);
    lGrabber.SetParameter(ULONG{0x90}, false, false);
    lGrabber.SetParameter(ULONG{0x91}, false, false);
  }
  if (!lGrabber.IsMulticastSlave() && ReadCamera() != TB_RESULT_OK) return;
  ClearErrorInfo();
}

TbVolmoQZ52::~TbVolmoQZ52() = default;

// Requests the dump once and takes the settings from it in turn. The firmware comes first, as it
// decides the shortest exposure, and that limit has to be in place before the exposure time is
// stored at the end. A missing key stops the read, with the settings stored so far kept.
ULONG TbVolmoQZ52::ReadCamera() {
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ConfigPort(PORT, tbvolmo::LINE);
  lDevice.ResetAnswerQueue(PORT);
  lDevice.SendCommand(PORT, "gcp\r", 4, 0);
  TbString lDump;
  const ULONG lResult = ReadAnswer(lDump, ANSWER_MS, false);
  if (lResult != TB_RESULT_OK) return lResult;
  const auto lInvalid = [this](const char* aText) {
    return SetErrorInfo(aText, TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, GetLastError());
  };
  TbString lValue;
  if (tbvolmo::GetAnswerValue(lDump, TbString("Firmware Design Rev."), lValue) != TB_RESULT_OK ||
      !ReadFirmware(std::string(lValue.c_str_ascii()), mRecentFirmware)) {
    return lInvalid("Invalid response from camera, cannot work with this Firware Design Rev!");
  }
  // Changes this camera's limits after construction: the minimum drops from 500 to 41.
  if (mRecentFirmware) GetLimits().mMinExposureTime = RECENT_MIN_EXPOSURE;
  const auto lFind = [&](const char* aKey) {
    return tbvolmo::GetAnswerValue(lDump, TbString(aKey), lValue) == TB_RESULT_OK;
  };
  const char* const INVALID = "Invalid response from camera";
  double lFirst = 0.0;
  double lSecond = 0.0;
  // Blanks in a scan format match a run of blanks of whatever length, so the spacing in the dump
  // does not matter. Both numbers must be there.
  if (!lFind("Analog Gain (dB)") || std::sscanf(lValue.c_str_ascii(), "%lf    %lf", &lFirst, &lSecond) != 2) {
    return lInvalid(INVALID);
  }
  // Decibels become stored tenths: 1.25 is kept as 12 and -0.5 as -5.
  SetGain(sLeftIndex, tbvolmo::GainTenths(lFirst));
  SetGain(sRightIndex, tbvolmo::GainTenths(lSecond));
  unsigned lA = 0;
  unsigned lB = 0;
  if (!lFind("Analog Offset") || std::sscanf(lValue.c_str_ascii(), "%u     %u", &lA, &lB) != 2) {
    return lInvalid(INVALID);
  }
  SetOffset(sLeftIndex, static_cast<LONG>(lA));
  SetOffset(sRightIndex, static_cast<LONG>(lB));
  if (!lFind("Data Mode") || std::sscanf(lValue.c_str_ascii(), "%u", &lA) != 1) return lInvalid(INVALID);
  const bool lRGB = GetGrabber().IsRGBEnabled();
  // Data mode 1 means 8 bits and other numbers mean 10; the grabber's RGB setting then chooses
  // between the Bayer and the grayscale type. The update sends 1 and 0 for the same two depths.
  SetPixelType(lA == 1 ? (lRGB ? 0x1020010 : 0x1010001) : (lRGB ? 0x1420011 : 0x1410002));
  if (!lFind("Binning Mode") || std::sscanf(lValue.c_str_ascii(), "%ux%u", &lA, &lB) != 2) return lInvalid(INVALID);
  SetBinningX(static_cast<USHORT>(lA));
  SetBinningY(static_cast<USHORT>(lB));
  if (!lFind("Exposure Mode") || std::sscanf(lValue.c_str_ascii(), "%u", &lA) != 1) return lInvalid(INVALID);
  // The reverse of the mode choice in LocalUpdate. Numbers not listed, 1 among them, mean free
  // running at maximum exposure. Mode 3 is sent for synchronization modes 2 and 3 alike and is
  // read back as 3.
  switch (lA) {
    case 2: SetSynchronizationMode(0); SetMaximumExposureTime(false); break;
    case 3: SetSynchronizationMode(3); SetMaximumExposureTime(true); break;
    case 4: SetSynchronizationMode(2); SetMaximumExposureTime(false); break;
    case 6: SetSynchronizationMode(3); SetMaximumExposureTime(false); break;
    default: SetSynchronizationMode(0); SetMaximumExposureTime(true); break;
  }
  if (!lFind("Frame Rate Settings")) return lInvalid(INVALID);
  // The key must exist, but a value that does not start with a number is accepted and leaves the
  // default rate.
  if (std::sscanf(lValue.c_str_ascii(), "%u", &lA) == 1) SetFrameRate(static_cast<double>(lA));
  if (!lFind("Exposure Time") || std::sscanf(lValue.c_str_ascii(), "%lf", &lFirst) != 1) return lInvalid(INVALID);
  ULONG lWhole = 0;
  ULONG lThousandths = 0;
  // The time is stored in two parameters: 1234.568 becomes 1234 and 568.
  tbvolmo::SplitExposure(lFirst, lWhole, lThousandths);
  SetExposureTime(lWhole);
  SetExposureTimeDecimal(lThousandths);
  return TB_RESULT_OK;
}

// Sends the stored settings in sequence and stops at the first failure, leaving the earlier
// commands in force. Which ones go out depends on the test pattern, the automatic calibrations,
// the exposure mode and the firmware. A multicast slave sends nothing.
ULONG TbVolmoQZ52::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = GetGrabber().GetDevice().ResetAnswerQueue(PORT);
  if (lResult != TB_RESULT_OK) return lResult;
  USHORT lVideoMode = 0;
  if ((lResult = GetTestPattern(lVideoMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = Command(false, "svm %u\r", unsigned{lVideoMode})) != TB_RESULT_OK) return lResult;
  LONGLONG lPixelType = 0;
  GetPixelType(lPixelType);
  // Reduces the type to its low 20 bits, so 0x1410002 gives 0x10002 and 0x1420011 gives 0x20011.
  // These two are the 10-bit types and are sent as data mode 0, others as 1.
  const LONGLONG lBase = lPixelType & PIXEL_BASE_BITS;
  // The data mode's answer is taken as it comes.
  if ((lResult = Command(true, "sdm %u\r", lBase == 0x10002 || lBase == 0x20011 ? 0u : 1u)) != TB_RESULT_OK) {
    return lResult;
  }
  const bool lNoTestPattern = (lVideoMode & NO_TEST_PATTERN_MASK) == 0;
  bool lCalibration = false;
  GetAutomaticOffsetCalibration(lCalibration);
  // Offsets are left alone while a test pattern is on or the automatic offset calibration is in
  // charge of them.
  if (lNoTestPattern && !lCalibration) {
    for (USHORT lSide = sLeftIndex; lSide <= sRightIndex; ++lSide) {
      SHORT lOffset = 0;
      if ((lResult = GetOffset(lSide, lOffset)) != TB_RESULT_OK ||
          (lResult = Command(false, "sao %u %u\r", unsigned{lSide}, unsigned{static_cast<USHORT>(lOffset)})) !=
              TB_RESULT_OK) {
        return lResult;
      }
    }
  }
  USHORT lBinningX = 0;
  USHORT lBinningY = 0;
  if ((lResult = GetBinningX(lBinningX)) != TB_RESULT_OK || (lResult = GetBinningY(lBinningY)) != TB_RESULT_OK) {
    return lResult;
  }
  auto& lSelf = const_cast<TbVolmoQZ52&>(*this);
  // A factor of 3 on either axis sets both to 4, and unequal factors then take the larger: (3,1)
  // becomes (4,4), (1,2) becomes (2,2). The results are written back through the cast, so that the
  // parameters match what is sent.
  if (lBinningX == 3 || lBinningY == 3) {
    lBinningX = lBinningY = 4;
    lSelf.SetBinningX(lBinningX);
    lSelf.SetBinningY(lBinningY);
  }
  if (lBinningX != lBinningY) {
    lBinningX = lBinningY = lBinningX > lBinningY ? lBinningX : lBinningY;
    lSelf.SetBinningX(lBinningX);
    lSelf.SetBinningY(lBinningY);
  }
  if ((lResult = Command(false, "sbm %u %u\r", unsigned{lBinningX}, unsigned{lBinningY})) != TB_RESULT_OK) {
    return lResult;
  }
  bool lMaximum = false;
  ULONG lMode = 0;
  if ((lResult = GetMaximumExposureTime(lMaximum)) != TB_RESULT_OK ||
      (lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) {
    return lResult;
  }
  // With maximum exposure, synchronization modes 2 and 3 both give 3 and others give 1. Without
  // it, mode 2 gives 4, mode 3 gives 6 and others give 2.
  const unsigned lCameraMode = lMode == 2 ? (lMaximum ? 3 : 4) : lMode == 3 ? (lMaximum ? 3 : 6) : (lMaximum ? 1 : 2);
  if ((lResult = Command(false, "sem %u\r", lCameraMode)) != TB_RESULT_OK) return lResult;
  // The exposure time is sent for camera modes 2 and 6 alone, where neither synchronization mode 2
  // nor maximum exposure applies.
  if (lMode != 2 && !lMaximum) {
    ULONG lExposure = 0;
    ULONG lDecimal = 0;
    if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK ||
        (lResult = GetExposureTimeDecimal(lDecimal)) != TB_RESULT_OK) {
      return lResult;
    }
    // Recent firmware gets whole numbers, so the stored thousandths are not sent. Otherwise they
    // are padded to three digits: 5 thousandths must go out as ".005", as ".5" would mean 500.
    lResult = mRecentFirmware ? Command(false, "set %lu\r", static_cast<unsigned long>(lExposure))
                              : Command(false, "set %lu.%03lu\r", static_cast<unsigned long>(lExposure),
                                        static_cast<unsigned long>(lDecimal));
    if (lResult != TB_RESULT_OK) return lResult;
  }
  if (lMode == 0 && !lMaximum) {
    double lRate = 0.0;
    // The rate is rounded to a whole number. A refusal ends the update here; there is no fallback
    // to the camera's own rate as in TbVolmoQX46.
    if ((lResult = GetFrameRate(lRate)) != TB_RESULT_OK || (lResult = Command(false, "ssf %2.0f\r", lRate)) != TB_RESULT_OK) {
      return lResult;
    }
  }
  // The flag is reused, so it is reset first; the offset calibration's state must not decide about
  // the gains.
  lCalibration = false;
  GetAutomaticGainCalibration(lCalibration);
  if (lNoTestPattern && !lCalibration) {
    for (USHORT lSide = sLeftIndex; lSide <= sRightIndex; ++lSide) {
      SHORT lGain = 0;
      // Dividing by 10.0 rather than 10 keeps the tenth: a stored 12 is sent as 1.2 and -5 as
      // -0.5.
      if ((lResult = GetGain(lSide, lGain)) != TB_RESULT_OK ||
          (lResult = Command(false, "sg %u %.1f\r", unsigned{lSide}, lGain / 10.0)) != TB_RESULT_OK) {
        return lResult;
      }
    }
  }
  return TB_RESULT_OK;
}
