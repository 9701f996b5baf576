/*
 * Follows the link state of one network interface through a kernel netlink socket. Open subscribes
 * to link changes, requests the current state and reads the answer; afterwards the owner calls
 * Update whenever the descriptor is readable. The result is kept in an atomic flag, so another
 * thread can read it while Update runs.
 */
#include "TbLinkWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TbLinkWatch::~TbLinkWatch() { Close(); }

bool TbLinkWatch::Open(int aInterfaceIndex) {
  Close();
  // Non-blocking, because Update reads until the socket is empty and must then return instead of
  // waiting.
  int lSocket = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (lSocket < 0) return false;
  sockaddr_nl lAddress{};
  lAddress.nl_family = AF_NETLINK;
  lAddress.nl_groups = RTMGRP_LINK;
  if (bind(lSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress)) != 0) {
    const int lError = errno;
    close(lSocket);
    errno = lError;
    return false;
  }
  mSocket = lSocket;
  mInterfaceIndex = aInterfaceIndex;
  // Subscribed first, then asked: no change falls between the answer and the notifications.
  // The kernel queues its answer before the request returns.
  if (!Ask()) {
    const int lError = errno;
    Close();
    errno = lError;
    return false;
  }
  // For an index the kernel does not know, the answer is an error message, which Update skips:
  // Open still succeeds and the link counts as down.
  Update();
  return true;
}

void TbLinkWatch::Close() {
  if (mSocket >= 0) close(mSocket);
  mSocket = -1;
  mUp.store(false, std::memory_order_release);
}

bool TbLinkWatch::Ask() {
  struct {
    nlmsghdr mHeader;
    ifinfomsg mInfo;
  } lRequest{};
  lRequest.mHeader.nlmsg_len = sizeof(lRequest);
  lRequest.mHeader.nlmsg_type = RTM_GETLINK;
  lRequest.mHeader.nlmsg_flags = NLM_F_REQUEST;
  lRequest.mHeader.nlmsg_seq = ++mSequence;
  lRequest.mInfo.ifi_family = AF_UNSPEC;
  lRequest.mInfo.ifi_index = mInterfaceIndex;
  sockaddr_nl lKernel{};
  lKernel.nl_family = AF_NETLINK;
  return sendto(mSocket, &lRequest, sizeof(lRequest), 0, reinterpret_cast<sockaddr*>(&lKernel), sizeof(lKernel)) ==
         static_cast<ssize_t>(sizeof(lRequest));
}

void TbLinkWatch::Update() {
  alignas(nlmsghdr) char lBuffer[16384];
  for (;;) {
    const ssize_t lLength = recv(mSocket, lBuffer, sizeof(lBuffer), 0);
    if (lLength < 0) {
      // Notifications were lost while the socket was full: ask again.
      if (errno == ENOBUFS && Ask()) continue;
      return;
    }
    std::size_t lAt = 0;
    // One datagram can carry several messages, each starting on a 4-byte boundary: a length of 30
    // moves lAt by 32. That padding may carry lAt past lLength, which ends the loop.
    while (lAt + sizeof(nlmsghdr) <= static_cast<std::size_t>(lLength)) {
      const auto* lMessage = reinterpret_cast<const nlmsghdr*>(lBuffer + lAt);
      if (lMessage->nlmsg_len < sizeof(nlmsghdr) || lAt + lMessage->nlmsg_len > static_cast<std::size_t>(lLength)) {
        break;
      }
      // Advanced before the checks below, so that their continue moves on to the next message.
      lAt += NLMSG_ALIGN(lMessage->nlmsg_len);
      if (lMessage->nlmsg_type != RTM_NEWLINK && lMessage->nlmsg_type != RTM_DELLINK) continue;
      if (lMessage->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) continue;
      const auto* lInfo = reinterpret_cast<const ifinfomsg*>(reinterpret_cast<const char*>(lMessage) + NLMSG_HDRLEN);
      if (lInfo->ifi_index != mInterfaceIndex) continue;
      // Up takes both flags: IFF_UP says the interface is enabled, IFF_RUNNING that it is
      // operational. A removed interface counts as down whatever its flags say.
      const bool lUp = lMessage->nlmsg_type == RTM_NEWLINK && (lInfo->ifi_flags & IFF_UP) != 0 &&
                       (lInfo->ifi_flags & IFF_RUNNING) != 0;
      mUp.store(lUp, std::memory_order_release);
    }
  }
}
