// The device's identify answer: what the engine reports, plus what a Vidlet has beyond it,
// its name and its multicast group (configuration word 6).
#pragma once

#include "TbEngineExtension.h"

namespace tbhardware {

class VidletDevice;

class VidletIdentity : public TbEngineExtension {
 public:
  explicit VidletIdentity(VidletDevice& aDevice);
  ~VidletIdentity() override;

  bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;

 private:
  VidletDevice& mDevice;
};

}  // namespace tbhardware
