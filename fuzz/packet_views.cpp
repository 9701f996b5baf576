// Every packet view over arbitrary received bytes: a view either refuses the frame or reads
// only inside it. The bytes are copied to a buffer of exactly their size so that the
// sanitizer sees any read past the received length.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ARP.h"
#include "Bootp.h"
#include "ICMP.h"
#include "IGMP.h"
#include "UDP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  std::vector<UCHAR> lFrame(aData, aData + aSize);
  ULONG lLength = static_cast<ULONG>(aSize);
  volatile ULONG lSink = 0;
  Ethernet lEthernet(lFrame.data(), lLength, true);
  if (!lEthernet.IsValid()) return 0;
  lSink = lSink + lEthernet.GetEthProtocol() + lEthernet.IsEthBroadcast();

  ARP lArp(lEthernet);
  if (lArp.IsValid()) lSink = lSink + lArp.GetARPOperation() + lArp.GetARPSrcAddress().AsULONG();

  IP lIp(lEthernet);
  if (!lIp.IsValid()) return 0;
  lSink = lSink + lIp.GetIPProtocol() + lIp.GetIPDataSize() + lIp.GetSize();

  ICMP lIcmp(lIp);
  if (lIcmp.IsValid()) {
    lSink = lSink + lIcmp.GetICMPType();
    std::vector<UCHAR> lReply(1514);
    ICMP lEcho(lReply.data(), static_cast<ULONG>(lReply.size()));
    lEcho.Init(lIcmp);
    ICMP lError(lReply.data(), static_cast<ULONG>(lReply.size()));
    lError.Init(ICMP_DESTINATION_UNREACHABLE, ICMP_PORT_UNREACHABLE, lIp);
  }
  IGMP lIgmp(lIp);
  if (lIgmp.IsValid()) lSink = lSink + lIgmp.GetIGMPType() + lIgmp.GetIGMPGroup().AsULONG();

  UDP lUdp(lIp);
  if (!lUdp.IsValid()) return 0;
  ULONG lSum = 0;
  for (ULONG i = 0; i < lUdp.GetUDPDataSize(); ++i) lSum += lUdp.GetUDPData()[i];
  lSink = lSink + lSum + lUdp.GetUDPSrcPort() + lUdp.GetUDPDstPort();

  Bootp lBootp(lUdp);
  if (lBootp.IsValid()) {
    UCHAR lOut[255];
    for (UCHAR lCode : {1, 3, 53, 255}) lSink = lSink + lBootp.GetBootpOption(lCode, lOut, sizeof(lOut));
    std::vector<UCHAR> lReply(1514);
    Bootp lAnswer(lReply.data(), static_cast<ULONG>(lReply.size()));
    lAnswer.Init(lBootp.GetEthSrcAddress(), IP::IPAddress{{10, 0, 0, 1}}, IP::IPAddress{{10, 0, 0, 2}}, lBootp);
  }
  return 0;
}
