// The whole device behind its ports: the engine with every extension a Vidlet has (serial
// ports with a peer, I2C chips, hardware blocks and GPIO, flash and describe, the grabber
// module with its recorder, resend requests), fed the same bytes on each port. Answers must
// stay inside their buffers; nothing may crash, read past the input or take unbounded memory.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "TbEngineProtocol.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"

namespace {

using namespace tbhardware;

void Check(bool aCondition) {
  if (!aCondition) __builtin_trap();
}

class FuzzUnit : public VidletUnit {
 public:
  FuzzUnit() : VidletUnit(Settings()) {}
  ~FuzzUnit() override { DisconnectAndWait(); }

  void Feed(const UCHAR* aData, ULONG aSize, USHORT aPort) {
    ProcessPacket(aData, aSize, aPort, 0x0100007F, 4000);
  }

 protected:
  ULONG SendPacket(const UCHAR* aData, ULONG aSize, ULONG, USHORT, USHORT) override {
    Check(aSize <= 0xFFFF);
    // Touch every byte so the sanitizer sees a read past the answer.
    volatile UCHAR lSum = 0;
    for (ULONG i = 0; i < aSize; ++i) lSum = static_cast<UCHAR>(lSum + aData[i]);
    return TB_RESULT_OK;
  }

 private:
  static VidletSettings Settings() {
    VidletSettings lSettings;
    lSettings.mListenSetIP = false;
    return lSettings;
  }
};

VidletUnitOptions Options() {
  VidletUnitOptions lOptions;
  lOptions.mSerialEcho = true;
  lOptions.mChips = {0x21, 0x48};
  return lOptions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static FuzzUnit sUnit;
  static VidletUnitPeripherals sPeripherals(sUnit, Options());
  const ULONG lSize = static_cast<ULONG>(aSize > 4096 ? 4096 : aSize);
  for (USHORT lPort : {TB_ENGINE_CMD_PORT, TB_ENGINE_IRQ_PORT, TB_ENGINE_DATA_PORT}) {
    sUnit.Feed(aData, lSize, lPort);
  }
  // Whatever the bytes wrote, the image source holds a size the device can keep.
  Check(VidletGrabber::IsValidImageSize(sUnit.GetGrabber().GetImageSize()));
  ULONG lRegister = 0;
  sUnit.ReadRegister(TbEngineGrabber::REGISTER_IMAGE_SIZE, &lRegister);
  Check(lRegister == sUnit.GetGrabber().GetImageSize());
  return 0;
}
