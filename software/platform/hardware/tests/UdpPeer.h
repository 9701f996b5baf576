// The PC side of a loopback test: one UDP socket that sends requests to a device and reads
// its answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestBounds.h"
#include "Win32Types.h"

struct UdpAnswer {
  std::vector<UCHAR> mData;
  USHORT mFromPort = 0;
  ULONG mFromAddr = 0;
};

class UdpPeer {
 public:
  // A socket on aLocal (the protocol's address layout) with a port the system chooses; with
  // aBroadcast it may send to 255.255.255.255.
  explicit UdpPeer(ULONG aLocal = htonl(INADDR_LOOPBACK), bool aBroadcast = false) {
    mSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int lOn = 1;
    if (aBroadcast) setsockopt(mSocket, SOL_SOCKET, SO_BROADCAST, &lOn, sizeof(lOn));
    sockaddr_in lLocal = {};
    lLocal.sin_family = AF_INET;
    lLocal.sin_addr.s_addr = aLocal;
    bind(mSocket, reinterpret_cast<sockaddr*>(&lLocal), sizeof(lLocal));
  }
  ~UdpPeer() { close(mSocket); }
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  bool Send(const std::vector<UCHAR>& aData, ULONG aAddress, USHORT aPort) {
    sockaddr_in lTo = {};
    lTo.sin_family = AF_INET;
    lTo.sin_port = htons(aPort);
    lTo.sin_addr.s_addr = aAddress;
    return sendto(mSocket, aData.data(), aData.size(), 0, reinterpret_cast<sockaddr*>(&lTo),
                  sizeof(lTo)) == static_cast<ssize_t>(aData.size());
  }

  USHORT GetPort() const {
    sockaddr_in lLocal = {};
    socklen_t lSize = sizeof(lLocal);
    getsockname(mSocket, reinterpret_cast<sockaddr*>(&lLocal), &lSize);
    return ntohs(lLocal.sin_port);
  }

  // The next datagram. The bound only keeps a broken device from hanging the test; tests
  // never wait for an answer to stay away (they send a request that is answered after it).
  bool Receive(UdpAnswer& aAnswer) {
    pollfd lPoll = {mSocket, POLLIN, 0};
    if (poll(&lPoll, 1, kFailureBoundMs) != 1) return false;
    UCHAR lBuffer[2048];
    sockaddr_in lFrom = {};
    socklen_t lFromSize = sizeof(lFrom);
    ssize_t lSize = recvfrom(mSocket, lBuffer, sizeof(lBuffer), 0,
                             reinterpret_cast<sockaddr*>(&lFrom), &lFromSize);
    if (lSize < 0) return false;
    aAnswer.mData.assign(lBuffer, lBuffer + lSize);
    aAnswer.mFromPort = ntohs(lFrom.sin_port);
    aAnswer.mFromAddr = lFrom.sin_addr.s_addr;
    return true;
  }

 private:
  int mSocket = -1;
};
