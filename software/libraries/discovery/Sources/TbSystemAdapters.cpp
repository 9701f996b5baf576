/*
 * Lists the host's adapters in two passes over one getifaddrs list: link-level entries create the
 * adapters, then IPv4 entries are matched to them by name. Two passes are needed because the
 * adapters must exist before addresses can be attached.
 */
#include "TbSystemAdapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

bool TbListSystemAdapters(std::vector<TbSystemAdapter>& aAdapters) {
  // Cleared before the query, so a failure leaves an empty list, not an old one.
  aAdapters.clear();
  ifaddrs* lList = nullptr;
  if (getifaddrs(&lList) != 0) return false;
  // First the hardware entries, then the addresses of the interfaces found.
  for (ifaddrs* lEntry = lList; lEntry != nullptr; lEntry = lEntry->ifa_next) {
    // Entries without an address are legal here and must be skipped before the family is read.
    if (lEntry->ifa_addr == nullptr || lEntry->ifa_addr->sa_family != AF_PACKET) continue;
    if ((lEntry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* lLink = reinterpret_cast<const sockaddr_ll*>(lEntry->ifa_addr);
    if (lLink->sll_halen != 6) continue;
    TbSystemAdapter lAdapter;
    lAdapter.mName = lEntry->ifa_name;
    lAdapter.mIndex = static_cast<unsigned>(lLink->sll_ifindex);
    lAdapter.mUp = (lEntry->ifa_flags & IFF_UP) != 0;
    std::memcpy(lAdapter.mMAC, lLink->sll_addr, 6);
    aAdapters.push_back(lAdapter);
  }
  for (ifaddrs* lEntry = lList; lEntry != nullptr; lEntry = lEntry->ifa_next) {
    if (lEntry->ifa_addr == nullptr || lEntry->ifa_addr->sa_family != AF_INET) continue;
    for (TbSystemAdapter& lAdapter : aAdapters) {
      // Later addresses of an adapter are ignored. An address labelled "eth0:1" does not match
      // "eth0".
      if (lAdapter.mHasAddress || lAdapter.mName != lEntry->ifa_name) continue;
      const auto* lInet = reinterpret_cast<const sockaddr_in*>(lEntry->ifa_addr);
      std::memcpy(lAdapter.mAddress, &lInet->sin_addr.s_addr, 4);
      lAdapter.mHasAddress = true;
    }
  }
  freeifaddrs(lList);
  std::stable_sort(aAdapters.begin(), aAdapters.end(),
                   [](const TbSystemAdapter& aLeft, const TbSystemAdapter& aRight) {
                     return aLeft.mIndex < aRight.mIndex;
                   });
  return true;
}
