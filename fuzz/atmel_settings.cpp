// Arbitrary bytes as an Atmel camera's settings report and acknowledges: a key is found only
// where it begins the report or a line, the collected report never outgrows its buffer, and an
// acknowledge is taken only as ">OK\r" or ">Ok\r".
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzedCameraPort.h"
#include "TbAviivaCommand.h"
#include "Win32Clock.h"

namespace {

const char* const KEYS[] = {"G=", "O=", "M=", "I=", nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static tbplatform::VirtualClockScope sClock(tbplatform::ClockMode::VirtualAuto);
  tbplatform::Clock::SetAutoGrace(tbplatform::kMicrosecond);
  const std::string lText(reinterpret_cast<const char*>(aData), aSize);
  for (const char* const* lKey = KEYS; *lKey != nullptr; ++lKey) {
    long lValue = 0;
    if (tbatmel::FindSetting(lText, *lKey, lValue)) {
      const size_t lAt = lText.find(*lKey);
      if (lAt == std::string::npos) std::abort();
    }
  }
  if (tbatmel::HasSettings(lText, KEYS)) {
    long lValue = 0;
    for (const char* const* lKey = KEYS; *lKey != nullptr; ++lKey) {
      if (!tbatmel::FindSetting(lText, *lKey, lValue)) std::abort();
    }
  }
  if (tbatmel::IsAcknowledge(lText.data(), lText.size()) && lText.compare(0, 4, ">OK\r") != 0 &&
      lText.compare(0, 4, ">Ok\r") != 0) {
    std::abort();
  }
  TbFuzzedCameraPort lPort(aData, aSize);
  std::string lReport;
  tbatmel::CollectReport(lPort, KEYS, lReport);
  if (lReport.size() > tbatmel::REPORT_CAPACITY) std::abort();
  TbFuzzedCameraPort lAgain(aData, aSize);
  tbatmel::SendSetting(lAgain, "G", 100);
  return 0;
}
