// The exports that read and set a digitizer's values: inquire and control, with MIL's
// constants.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ComHandleTable.h"
#include "TbMILDriver.h"
#include "TbMilChannels.h"
#include "TbMilReporter.h"
#include "TbMilTable.h"
#include "TbPixelType.h"

using namespace tbmil;

namespace {

// The same number as MIL_DEFAULT, so a caller sees one value for an unknown digitizer and an
// unknown inquire type.
constexpr LONG INVALID_ID = 0x10000000;
// The three families are single bits of the pixel type and are tested with a mask: 0x20010 has the
// colour bit, 0x210001 the interlaced one.
constexpr LONGLONG COLOUR_FAMILY = 0x20000;
constexpr LONGLONG YUV_FAMILY = 0x40000;
constexpr LONGLONG INTERLACED = 0x200000;

// MIL's double as the long it means: truncated, and what the processor's truncation gives
// (0x80000000) for a value no long holds, instead of an undefined conversion.
LONG ToLong(double aValue) {
  // isfinite must be asked as well, because a NaN fails both comparisons. The lower bound is one
  // below the smallest long, since -2147483648.9 still truncates to a value that fits.
  if (!std::isfinite(aValue) || aValue >= 2147483648.0 || aValue <= -2147483649.0) return INT32_MIN;
  return static_cast<LONG>(aValue);
}

}  // namespace

extern "C" LONG TbMdigInquire(LONG aDigID, LONG aInquireType, void* aUserVarPtr) {
  std::shared_ptr<MILDriver> lDriver = FindDigitizer(aDigID);
  // FindDigitizer has already reported its own message, so an unknown identifier shows two boxes.
  // The caller's variable is not written.
  if (lDriver == nullptr) return ReportError("Digiter ID is Invalid!", INVALID_ID);
  LONG lLocal = 0;
  // A null pointer is replaced by the local, so the one store after the switch needs no check.
  LONG* lVariable = aUserVarPtr != nullptr ? static_cast<LONG*>(aUserVarPtr) : &lLocal;
  const TbImageBuffer& lImage = lDriver->GetImageBuffer();
  const LONGLONG lType = lImage.GetFormat().GetTypeID();
  LONG lValue = 0;
  switch (aInquireType) {
    case 1002:
    case 4022:
      lValue = static_cast<LONG>(lImage.GetSizeX());
      break;
    case 1003:
    case 4023:
      lValue = static_cast<LONG>(lImage.GetSizeY());
      break;
    case 1005:
      // Only the colour bit counts as three bands: Bayer 0x20010 answers 3, YUV 0x40001 answers 1.
      lValue = (lType & COLOUR_FAMILY) != 0 ? 3 : 1;
      break;
    case 1007:
      lValue = lImage.GetFormat().GetPixelBitSize();
      break;
    case 1012:
      lValue = lDriver->GetInitFlag();
      break;
    case 1014:
    case 4020:
      lValue = 0;
      break;
    case 1018:
      // Here YUV counts with colour: 0x40001 answers 8, grey 0x10001 answers 0. The message is
      // shown as well, yet the value is still stored and returned.
      lValue = (lType & (COLOUR_FAMILY | YUV_FAMILY)) != 0 ? 8 : 0;
      ReportError("TbMdigInquire: Parameter 2 is not supported", 0);
      break;
    case 1010:
      // Returns before the store, so the caller's variable keeps its value; the default case, in
      // contrast, stores its error value.
      return ReportError("TbMdigInquire: Parameter 2 is not supported", 0);
    case 4000: {
      std::optional<ULONG> lMil = MilChannelOf(lDriver->GetChannel().GetID());
      // A device channel past 23 has no MIL value; this too returns 0 without storing.
      if (!lMil) return ReportError("Invalid channel!", 0);
      lValue = static_cast<LONG>(*lMil);
      break;
    }
    case 4001:
      lValue = lDriver->GetDevice().GetChannelCount();
      break;
    case 4018:
      // The field count and the progressive answer of 4021 come from the same bit: 0x210001 gives
      // 2 and 0, 0x10001 gives 1 and 1.
      lValue = (lType & INTERLACED) != 0 ? 2 : 1;
      break;
    case 4021:
      lValue = (lType & INTERLACED) != 0 ? 0 : 1;
      break;
    case 4024:
      lDriver->GetGrabber().GetParameter(4, lValue);
      break;
    case 4025:
      lDriver->GetGrabber().GetParameter(5, lValue);
      break;
    case 4128:
      lValue = lDriver->GetPendingGrabs() > 0 ? 1 : 0;
      break;
    case 5007:
      lValue = lDriver->GetDevice().GetAnswerQueueSize(1) > 0 ? 1 : 0;
      break;
    case 5009:
      lValue = static_cast<LONG>(lDriver->GetWriteLength());
      break;
    case 5011:
      lValue = static_cast<LONG>(lDriver->GetReadLength());
      break;
    case 5012:
      lValue = static_cast<LONG>(lDriver->GetReadMaxLength());
      break;
    case 5013:
      // Going through UCHAR keeps a delimiter of 0xFF at 255 where a signed char would widen to
      // -1.
      lValue = static_cast<UCHAR>(lDriver->GetDelimiter());
      break;
    case 5315:
      // No Camera Link extension block stands in this system: the camera has none to report.
      lValue = 0;
      break;
    default:
      // ReportError hands back its second argument, so the error value is both stored and
      // returned.
      lValue = ReportError("TbMdigInquire: Parameter 2 is not supported", INVALID_ID);
      break;
  }
  *lVariable = lValue;
  return lValue;
}

extern "C" void TbMdigControl(LONG aDigID, LONG aControlType, double aValue) {
  std::shared_ptr<MILDriver> lDriver = FindDigitizer(aDigID);
  if (lDriver == nullptr) {
    ReportError("Digiter ID is Invalid!", INVALID_ID);
    return;
  }
  // Fractions are dropped before any case sees the value: a length of 7.9 becomes 7.
  const LONG lValue = ToLong(aValue);
  // The transfers: the value is the memory token of the program's buffer.
  auto lBuffer = [&](char** aAddress, std::size_t* aSize) {
    void* lAddress = nullptr;
    // The table yields address and size together, and the size goes on to the driver with the
    // address. On failure the caller skips its transfer.
    if (!tbcom::HandleTable::Instance().FindMemory(lValue, &lAddress, aSize) || lAddress == nullptr) {
      ReportError("TbMdigControl: Parameter 3 is invalid!", 0);
      return false;
    }
    *aAddress = static_cast<char*>(lAddress);
    return true;
  };
  char* lAddress = nullptr;
  std::size_t lSize = 0;
  switch (aControlType) {
    case 5005:
      lDriver->WriteChar(static_cast<char>(lValue & 0xFF));
      break;
    case 5006:
      if (lBuffer(&lAddress, &lSize)) lDriver->ReadChar(lAddress, lSize);
      break;
    case 5008:
      if (lBuffer(&lAddress, &lSize)) lDriver->WriteString(lAddress, lSize);
      break;
    case 5009:
      lDriver->SetWriteLength(static_cast<ULONG>(lValue));
      break;
    case 5010:
      if (lBuffer(&lAddress, &lSize)) lDriver->ReadString(lAddress, lSize);
      break;
    case 5011:
      lDriver->SetReadLength(static_cast<ULONG>(lValue));
      break;
    case 5012:
      lDriver->SetReadMaxLength(static_cast<ULONG>(lValue));
      break;
    case 5013:
      // Only the low byte is kept: 0x10D sets 0x0D.
      lDriver->SetDelimiter(static_cast<char>(lValue & 0xFF));
      break;
    default:
      ReportError("TbMdigControl: Parameter 2 is not supported", 0);
      break;
  }
}
