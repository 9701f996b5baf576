// Frames from the wire into the controller model, through the receive ring and on to the ARP
// manager, the UDP manager and the BOOTP client, as the receive pass routes them. The input
// is a run of frames, each preceded by a 2-byte length.
#include <cstddef>
#include <cstdint>

#include "ARPManager.h"
#include "Bootp.h"
#include "DhcpClient.h"
#include "GrabNicTestRig.h"
#include "KernelIrql.h"
#include "TbEthernetSegment.h"
#include "UDPManager.h"

namespace {

struct Stack {
  Stack() : mRig(mAdapterPort.get(), {0x00, 0x0A, 0x1B, 0, 0, 1}, Parameters()), mArp(&mRig.mRing) {
    mRig.mWindow.WriteUlong(
        nic8254x::RCTL, mRig.mRing.GetReceiveControl() | nic8254x::RCTL_UPE | nic8254x::RCTL_MPE);
    mUdp.Open(1, 7000);
    mUdp.Open(1, 2048);
    mArp.SetOwnAddresses(Ethernet::EthAddress{{0x00, 0x0A, 0x1B, 0, 0, 1}},
                         IP::IPAddress{{192, 168, 2, 1}});
  }
  static RingParameters Parameters() {
    RingParameters lParameters;
    lParameters.mRxBufferQty = 16;
    lParameters.mRxBufferSize = 1024;  // long frames span descriptors
    return lParameters;
  }
  TbEthernetSegment mSegment;
  std::unique_ptr<TbEthernetSegment::Port> mAdapterPort = mSegment.CreatePort();
  std::unique_ptr<TbEthernetSegment::Port> mProbe = mSegment.CreatePort();
  GrabNicTestRig mRig;
  ARPManager mArp;
  UDPManager mUdp;
  DhcpClient mClient;
};

void Route(Stack& aStack, UCHAR* aFrame, ULONG aLength) {
  Ethernet lFrame(aFrame, aLength, true);
  if (!lFrame.IsValid()) return;
  if (lFrame.GetEthProtocol() == ETH_TYPE_ARP) {
    aStack.mArp.ProcessPacket(ARP(lFrame));
    return;
  }
  IP lIp(lFrame);
  UDP lUdp(lIp);
  if (!lUdp.IsValid()) return;
  aStack.mClient.ProcessBootpAnswer(Bootp(lUdp));
  aStack.mUdp.ProcessPacket(lUdp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static Stack* sStack = new Stack;
  std::size_t lAt = 0;
  while (lAt + 2 <= aSize) {
    std::size_t lLength = aData[lAt] | (aData[lAt + 1] << 8);
    lAt += 2;
    if (lLength > aSize - lAt) lLength = aSize - lAt;
    sStack->mProbe->Transmit(aData + lAt, lLength);
    lAt += lLength;
  }
  tbkernel::DispatchLevelScope lDispatch;
  for (;;) {
    ULONG lErrors = sStack->mRig.mRing.GetRxErrors();
    const UCHAR* lBuffer = sStack->mRig.mRing.LockRxBuffer();
    if (lBuffer == nullptr) {
      if (sStack->mRig.mRing.GetRxErrors() != lErrors) continue;
      break;
    }
    Route(*sStack, const_cast<UCHAR*>(lBuffer) + GrabNicRing::RX_FRAME_OFFSET,
          sStack->mRig.mRing.GetRxLength());
    sStack->mRig.mRing.ReleaseRxBuffer();
  }
  // Keep the queues from filling up across runs.
  sStack->mUdp.Open(1, 7000);
  sStack->mUdp.Open(1, 2048);
  return 0;
}
