// Arbitrary bytes as a Pulnix camera's answers: the TM-6710's configuration reply gives its
// payload only between its head and its carriage return, and the register protocol's reads
// and written-back checks end on any answer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzedCameraPort.h"
#include "TbAnswerScan.h"
#include "TbPulnixProtocol.h"
#include "TbPulnixScan.h"
#include "Win32Clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static tbplatform::VirtualClockScope sClock(tbplatform::ClockMode::VirtualAuto);
  tbplatform::Clock::SetAutoGrace(tbplatform::kMicrosecond);
  const char* lText = reinterpret_cast<const char*>(aData);
  std::string lPayload;
  if (tbpulnix::ParseConfigReply(lText, aSize, lPayload)) {
    if (lPayload.size() + 5 != aSize || lText[aSize - 1] != '\r') std::abort();
    std::vector<LONG> lNumbers;
    std::string lPattern;
    for (int lNumber = 0; lNumber < 12; ++lNumber) lPattern += "%02X";
    if (tbcamlib::ScanAnswer(lPayload, lPattern.c_str(), lNumbers)) {
      if (lNumbers.size() != 12) std::abort();
      for (LONG lValue : lNumbers) {
        if (lValue < 0 || lValue > 0xFF) std::abort();
      }
    }
  }
  TbFuzzedCameraPort lPort(aData, aSize);
  TbPulnixProtocol lProtocol(lPort, TbString("8N1-9600"));
  UCHAR lValue = 0;
  lProtocol.ReadRegister(0x10, lValue);
  lProtocol.SelectBank(2);
  lProtocol.WriteRegister(0x11, 0x5A);
  lProtocol.ReadRegister(0x11, lValue);
  return 0;
}
