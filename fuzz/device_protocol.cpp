// Every reader of the device protocol's payloads, fed the same bytes.
#include <cstddef>
#include <cstdint>

#include "TbDeviceProtocol.h"

// Hands one input to each payload reader in turn and ignores whether it is accepted, so what is
// tested is that bytes of any length are handled without a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const ULONG lSize = static_cast<ULONG>(aSize);
  using namespace tbprotocol;
  Description lDescription;
  ReadDescription(aData, lSize, lDescription);
  ULONG lType = 0;
  std::vector<BlockValue> lValues;
  if (ReadBlock(aData, lSize, lType, lValues)) {
    // Only a block that parsed is written back, and the writer is told the size of the buffer as
    // its limit.
    UCHAR lOut[TB_PROTOCOL_MAX_PACKET];
    WriteBlock(lOut, sizeof(lOut), lType, lValues);
  }
  SerialLine lLine;
  ReadSerialLine(aData, lSize, lLine);
  // Both readers below fill this object, so the second starts from whatever the first left.
  SerialData lData;
  ReadSerialWrite(aData, lSize, lData);
  ReadSerialReadAnswer(aData, lSize, lData);
  SerialReadRequest lRequest;
  ReadSerialReadRequest(aData, lSize, lRequest);
  I2CTransfer lTransfer;
  ReadI2CTransfer(aData, lSize, lTransfer);
  FlashSave lFlash;
  ReadFlashSave(aData, lSize, lFlash);
  InterruptPacket lInterrupt;
  ReadInterruptPacket(aData, lSize, lInterrupt);
  return 0;
}
