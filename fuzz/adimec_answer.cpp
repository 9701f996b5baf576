// Arbitrary bytes as an Adimec camera's acknowledge and "@" reply line: a query gives a value
// only from a whole "@" line, and the reply's numbers and identification text are read from
// any text without reading past it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzedCameraPort.h"
#include "TbAdimecCamera.h"
#include "TbCameraLimits.h"
#include "TbGrabber.h"
#include "Win32Clock.h"

namespace {

class TbAdimecProbe : public TbAdimecCamera {
 public:
  explicit TbAdimecProbe(TbGrabber* aGrabber) : TbAdimecCamera(aGrabber, TbCameraLimits()) {}
  using TbAdimecCamera::QueryCamera;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static tbplatform::VirtualClockScope sClock(tbplatform::ClockMode::VirtualAuto);
  tbplatform::Clock::SetAutoGrace(tbplatform::kMicrosecond);
  const std::string lText(reinterpret_cast<const char*>(aData), aSize);
  int lValues[3] = {};
  const int lCount = tbadimec::ScanValues(lText.c_str(), lValues, 3);
  if (lCount < 0 || lCount > 3) std::abort();
  std::string lModel;
  std::string lSerial;
  tbadimec::SplitIdentification(lText, lModel, lSerial);
  if (lModel.size() + lSerial.size() > lText.size()) std::abort();

  TbFuzzedCameraPort lPort(aData, aSize);
  TbGrabber lGrabber(lPort, false, 0);
  TbAdimecProbe lCamera(&lGrabber);
  TbString lAnswer;
  if (lCamera.QueryCamera("@ID?\r", lAnswer, "Fuzz") == 0 && lAnswer.size() + 2 > aSize) std::abort();
  int lFirst = 0;
  int lSecond = 0;
  lCamera.QueryCamera("@BL?\r", lFirst, lSecond, "Fuzz");
  return 0;
}
