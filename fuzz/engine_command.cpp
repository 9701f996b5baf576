// Hands received bytes to the engine's packet handling on each of its ports, and to the
// command header reader. Every answer must stay inside its buffer and match the request.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "TbEngine.h"
#include "TbEngineExtension.h"

namespace {

void Check(bool aCondition) {
  if (!aCondition) __builtin_trap();
}

class FuzzEngine : public TbEngine {
 public:
  ~FuzzEngine() override {}
  ULONG Connect(const TbAdapterID&) override { return TB_RESULT_NOT_SUPPORTED; }
  ULONG SendData(const void*, ULONG, ULONG, USHORT, TbResultEvent*, TbEngineSharedMemory*,
                 bool) override {
    return TB_RESULT_NOT_SUPPORTED;
  }
  void Feed(const UCHAR* aData, ULONG aSize, USHORT aPort) {
    ProcessPacket(aData, aSize, aPort, 0x0100007F, 4000);
  }

 protected:
  ULONG GetAddresses(UCHAR* aEth, UCHAR* aIp) override {
    for (int i = 0; i < 6; ++i) aEth[i] = static_cast<UCHAR>(i);
    for (int i = 0; i < 4; ++i) aIp[i] = static_cast<UCHAR>(10 + i);
    return TB_RESULT_OK;
  }
  ULONG ReceivePacket(UCHAR*, ULONG*, USHORT*, ULONG*, USHORT*) override {
    return TB_RESULT_ABORTED;
  }
  ULONG SendPacket(const UCHAR* aData, ULONG aSize, ULONG, USHORT, USHORT) override {
    Check(aSize >= Hdr_Command::SIZE);
    // The longest answers: a clipped read (74 bytes) and the identify answer (62).
    Check(aSize <= Hdr_Command::SIZE + TB_CMD_READ_MAX_VALUES);
    Hdr_Command lHeader;
    Check(TbReadCommandHeader(aData, aSize, lHeader));
    if (lHeader.mType == TB_CMD_REGISTER_READ || lHeader.mType == TB_CMD_CONFIG_READ) {
      Check(lHeader.mLength <= TB_CMD_READ_MAX_VALUES);
      Check(aSize == Hdr_Command::SIZE + lHeader.mLength);
    }
    // Touch every byte so the sanitizer sees a read past the answer.
    volatile UCHAR lSum = 0;
    for (ULONG i = 0; i < aSize; ++i) lSum = static_cast<UCHAR>(lSum + aData[i]);
    return TB_RESULT_OK;
  }
};

class TakeNothing : public TbEngineExtension {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static FuzzEngine sEngine;
  static TakeNothing sExtension;
  static bool sConnected = (sExtension.Connect(&sEngine), true);
  (void)sConnected;
  const ULONG lSize = static_cast<ULONG>(aSize > 4096 ? 4096 : aSize);
  Hdr_Command lHeader;
  bool lRead = TbReadCommandHeader(aData, lSize, lHeader);
  Check(lRead == (lSize >= Hdr_Command::SIZE));
  for (USHORT lPort : {TB_ENGINE_CMD_PORT, TB_ENGINE_IRQ_PORT, TB_ENGINE_DATA_PORT}) {
    sEngine.Feed(aData, lSize, lPort);
  }
  return 0;
}
