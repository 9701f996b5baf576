// ICMP and IGMP messages as the drivers' receive path takes them, and the name server's
// parameters and table as the registry hands them over. The first byte picks the part.
// ICMP: an echo request's reply is built into buffers of every size near the request's, and a
// reply that fits carries the request's data back. Name server: every address handed out is
// the one the same MAC address finds again, and never the server's own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Ethernet.h"
#include "ICMP.h"
#include "IGMP.h"
#include "IP.h"
#include "NameServer.h"

namespace {

void Messages(const std::uint8_t* aData, std::size_t aSize) {
  std::vector<UCHAR> lFrame(aData, aData + aSize);
  Ethernet lEthernet(lFrame.data(), static_cast<ULONG>(lFrame.size()), true);
  if (!lEthernet.IsValid()) return;
  IP lIp(lEthernet);
  if (!lIp.IsValid()) return;
  IGMP lIgmp(lIp);
  if (lIgmp.IsValid()) {
    lIgmp.GetIGMPType();
    lIgmp.GetIGMPGroup();
  }
  ICMP lRequest(lIp);
  if (!lRequest.IsValid()) return;
  lRequest.GetICMPType();
  lRequest.GetICMPCode();
  if (lRequest.GetICMPType() != ICMP_ECHO_REQUEST) return;
  const ULONG lNeeded = static_cast<ULONG>(lFrame.size());
  for (ULONG lCapacity : {lNeeded / 2, lNeeded - 1, lNeeded, lNeeded + 64}) {
    std::vector<UCHAR> lBuffer(lCapacity + 1);
    ICMP lReply(lBuffer.data(), lCapacity);
    lReply.Init(lRequest);
    if (!lReply.IsValid()) continue;
    if (lReply.GetIPDataSize() != lRequest.GetIPDataSize() || lReply.GetICMPType() != ICMP_ECHO_REPLY) std::abort();
    if (std::memcmp(lReply.GetIPData() + ICMP_HEADER_SIZE, lRequest.GetIPData() + ICMP_HEADER_SIZE,
                    lRequest.GetIPDataSize() - ICMP_HEADER_SIZE) != 0) {
      std::abort();
    }
  }
}

std::string Text(const std::uint8_t*& aAt, const std::uint8_t* aEnd) {
  std::string lText;
  while (aAt < aEnd && *aAt != 0) lText += static_cast<char>(*aAt++);
  if (aAt < aEnd) ++aAt;
  return lText;
}

void Names(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 16) return;
  NameServerParameters lParameters;
  std::memcpy(lParameters.mAddress.mBytes, aData, 4);
  std::memcpy(lParameters.mNetMask.mBytes, aData + 4, 4);
  lParameters.mFirst = aData[8] | (aData[9] << 8);
  lParameters.mLast = aData[10] | (aData[11] << 8);
  const std::size_t lAsks = aData[12];
  NameServer lServer;
  lServer.LoadParameters(lParameters);
  const std::uint8_t* lAt = aData + 16;
  const std::uint8_t* lEnd = aData + aSize;
  std::vector<std::pair<std::string, std::string>> lTable;
  while (lAt < lEnd && lTable.size() < 64) {
    std::string lName = Text(lAt, lEnd);
    lTable.emplace_back(lName, Text(lAt, lEnd));
  }
  lServer.LoadTable(lTable);
  lServer.GetFirstAddress();
  for (std::size_t i = 0; i < lAsks; ++i) {
    Ethernet::EthAddress lMac{{0x00, 0x0A, 0x1B, static_cast<UCHAR>(i >> 8), static_cast<UCHAR>(i), aData[13]}};
    const IP::IPAddress lGiven = lServer.AllocateAddress(lMac);
    if (lGiven == NameServer::INVALID_ADDRESS) continue;
    if (lGiven == lServer.GetServerAddress()) std::abort();
    if (!(lServer.GetAddressFromPhyAddress(lMac) == lGiven)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize == 0) return 0;
  if ((aData[0] & 1) == 0) {
    Messages(aData + 1, aSize - 1);
  } else {
    Names(aData + 1, aSize - 1);
  }
  return 0;
}
