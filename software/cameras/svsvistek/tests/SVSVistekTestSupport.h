// The SVS Vistek camera models behind the device double, on the virtual clock.
#pragma once

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "VidletSVSVistekCamera.h"
#include "VidletSerialFaults.h"

using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;

class SVSVistekTest : public CameraModelTest<tbhardware::VidletSVSVistekCamera> {
 protected:
  SVSVistekTest() = default;
  explicit SVSVistekTest(long aCounterMaximum) : CameraModelTest(aCounterMaximum) {}
};

// The 4020's camera: its largest counter is 2068 (61 µs).
class SVSVistek4020Test : public SVSVistekTest {
 protected:
  SVSVistek4020Test() : SVSVistekTest(2068) {}
};

// The frame "C", "I" or a setting with its line feed, and the "C" reply a camera with these
// fields gives.
inline std::string ReplyOf(const std::vector<std::string>& aLines) {
  std::string lReply;
  for (const std::string& lLine : aLines) lReply += lLine + "\r\n";
  return lReply;
}
