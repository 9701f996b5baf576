/*
 * Puts further IPv4 addresses on the network interface that already holds a given one, by sending
 * rtnetlink requests to the kernel. Open has to succeed first: it finds the interface's index and
 * prefix length and opens the route socket, and Add builds its request from these. Close drops
 * that state but does not take added addresses off the interface. Addresses and masks stay in
 * network byte order throughout, as the socket structures hold them.
 */
#include "VidletHostAddress.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "VidletSettings.h"

namespace tbhardware {

namespace {

ULONG PrefixOf(ULONG aMask) { return static_cast<ULONG>(std::popcount(aMask)); }

// Appends at the aligned end of the message and moves nlmsg_len past the new attribute, so calls
// can follow one another. The caller's buffer needs RTA_SPACE(4) free bytes for each call.
void AddAttribute(nlmsghdr& aMessage, USHORT aType, ULONG aAddress) {
  auto* lAttribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&aMessage) +
                                               NLMSG_ALIGN(aMessage.nlmsg_len));
  lAttribute->rta_type = aType;
  lAttribute->rta_len = RTA_LENGTH(sizeof(aAddress));
  std::memcpy(RTA_DATA(lAttribute), &aAddress, sizeof(aAddress));
  aMessage.nlmsg_len = NLMSG_ALIGN(aMessage.nlmsg_len) + RTA_ALIGN(lAttribute->rta_len);
}

}  // namespace

VidletHostAddress::~VidletHostAddress() { Close(); }

bool VidletHostAddress::Open(ULONG aAddress, std::string& aError) {
  Close();
  ifaddrs* lList = nullptr;
  if (getifaddrs(&lList) != 0) {
    aError = std::string("cannot list the interfaces: ") + std::strerror(errno);
    return false;
  }
  for (ifaddrs* lEntry = lList; lEntry != nullptr; lEntry = lEntry->ifa_next) {
    // An interface without an address has a null ifa_addr, and the list also holds entries of
    // other families.
    if (lEntry->ifa_addr == nullptr || lEntry->ifa_addr->sa_family != AF_INET) continue;
    sockaddr_in lLocal;
    std::memcpy(&lLocal, lEntry->ifa_addr, sizeof(lLocal));
    if (lLocal.sin_addr.s_addr != aAddress) continue;
    // if_nametoindex gives 0 on failure, so the test for 0 below covers that as well as an address
    // found nowhere.
    mInterface = static_cast<int>(if_nametoindex(lEntry->ifa_name));
    if (lEntry->ifa_netmask != nullptr) {
      sockaddr_in lMask;
      std::memcpy(&lMask, lEntry->ifa_netmask, sizeof(lMask));
      mPrefix = PrefixOf(lMask.sin_addr.s_addr);
    }
    break;
  }
  freeifaddrs(lList);
  if (mInterface == 0) {
    aError = "no interface holds " + FormatIPv4(aAddress);
    return false;
  }
  mRoute = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (mRoute < 0) {
    aError = std::string("cannot open a route socket: ") + std::strerror(errno);
    mInterface = 0;
    return false;
  }
  return true;
}

void VidletHostAddress::Close() {
  if (mRoute >= 0) close(mRoute);
  mRoute = -1;
  mInterface = 0;
  mPrefix = 32;
}

bool VidletHostAddress::Add(ULONG aAddress, ULONG aMask, std::string& aError) {
  if (mRoute < 0) {
    aError = "no interface to put the address on";
    return false;
  }
  alignas(nlmsghdr) char lBuffer[NLMSG_SPACE(sizeof(ifaddrmsg)) + 2 * RTA_SPACE(4)] = {};
  auto& lMessage = *reinterpret_cast<nlmsghdr*>(lBuffer);
  lMessage.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
  lMessage.nlmsg_type = RTM_NEWADDR;
  // With NLM_F_ACK the kernel answers a success too, so the recv below has a message to wait for;
  // NLM_F_EXCL makes an address already present come back as EEXIST.
  lMessage.nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL | NLM_F_ACK;
  lMessage.nlmsg_seq = 1;
  auto* lAddress = static_cast<ifaddrmsg*>(NLMSG_DATA(&lMessage));
  lAddress->ifa_family = AF_INET;
  // A zero mask means the prefix length of the interface found by Open, which is 32 if that entry
  // had no netmask.
  lAddress->ifa_prefixlen = static_cast<UCHAR>(aMask != 0 ? PrefixOf(aMask) : mPrefix);
  lAddress->ifa_scope = RT_SCOPE_UNIVERSE;
  lAddress->ifa_index = static_cast<unsigned>(mInterface);
  AddAttribute(lMessage, IFA_LOCAL, aAddress);
  AddAttribute(lMessage, IFA_ADDRESS, aAddress);
  sockaddr_nl lKernel = {};
  lKernel.nl_family = AF_NETLINK;
  if (sendto(mRoute, lBuffer, lMessage.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&lKernel),
             sizeof(lKernel)) < 0) {
    aError = std::string("cannot ask for the address: ") + std::strerror(errno);
    return false;
  }
  alignas(nlmsghdr) char lAnswer[256];
  ssize_t lSize = recv(mRoute, lAnswer, sizeof(lAnswer), 0);
  if (lSize < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr)))) {
    aError = "no answer to the address request";
    return false;
  }
  auto& lReply = *reinterpret_cast<nlmsghdr*>(lAnswer);
  if (lReply.nlmsg_type == NLMSG_ERROR) {
    // The kernel reports a negative errno, and 0 is the plain acknowledgement. EEXIST counts as
    // success, so adding the same address again does no harm.
    int lError = -static_cast<nlmsgerr*>(NLMSG_DATA(&lReply))->error;
    if (lError != 0 && lError != EEXIST) {
      aError = "cannot add " + FormatIPv4(aAddress) + ": " + std::strerror(lError);
      return false;
    }
  }
  return true;
}

}  // namespace tbhardware
