/*
 * Sends and receives UDP datagrams through one IPv4 socket, which can be bound to an adapter,
 * joined to a multicast group and connected to a remote address. SetMulticastGroup only stores its
 * settings, so it must come before Open, which binds, joins, connects and then sets the socket
 * options. Close leaves the group through the interface that Open remembered. Errors are thrown as
 * TbErrorInfo, while a receive time-out is reported as 0. The adapter lookups read the system's
 * adapter list and need no open socket.
 */
#include "LinkUDP.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "TbAddressText.h"
#include "TbErrorInfo.h"
#include "TbSocketWait.h"
#include "TbSystemAdapters.h"

namespace {

// A default-constructed ID stands for any adapter; Open then binds to INADDR_ANY.
const TbAdapterID kDefaultAdapter;

// The callers pass __LINE__, so that the error names the place that failed and not this helper.
[[noreturn]] void Fail(const char* aText, ULONG aCode, ULONG aSystemError, int aLine) {
  throw TbErrorInfo(aText, aCode, __FILE__, static_cast<ULONG>(aLine), aSystemError);
}

ULONG LastSocketError() { return static_cast<ULONG>(errno); }

// The host's address on the route to aRemote (any address when there is none): where a socket
// bound to any address joins its group, so the membership is on the interface the device's
// stream arrives on (loopback included) rather than on the system's default one.
in_addr RouteAddress(const sockaddr_in& aRemote) {
  in_addr lAddress{};
  lAddress.s_addr = htonl(INADDR_ANY);
  if (aRemote.sin_addr.s_addr == htonl(INADDR_ANY)) return lAddress;
  // A separate socket, because connecting the real one would restrict which senders it hears.
  const int lProbe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (lProbe < 0) return lAddress;
  sockaddr_in lLocal{};
  socklen_t lLength = sizeof(lLocal);
  sockaddr_in lRemote = aRemote;
  // The probe needs some port in its target address; nothing is sent to it.
  if (lRemote.sin_port == 0) lRemote.sin_port = htons(9);
  // Connecting a UDP socket sends no packet. It makes the system choose a route and a source
  // address, which getsockname then reads.
  if (connect(lProbe, reinterpret_cast<const sockaddr*>(&lRemote), sizeof(lRemote)) == 0 &&
      getsockname(lProbe, reinterpret_cast<sockaddr*>(&lLocal), &lLength) == 0) {
    lAddress = lLocal.sin_addr;
  }
  close(lProbe);
  return lAddress;
}

}  // namespace

LinkUDP::LinkUDP(bool aBroadcast, bool aConnect)
    : mSocket(-1), mBroadcast(aBroadcast), mConnect(aConnect), mJoin(true), mLocalAddress{},
      mGroupAddress{}, mRemoteAddress{} {}

LinkUDP::~LinkUDP() { Close(); }

void LinkUDP::SetMulticastGroup(const TbString& aGroup, bool aJoin) {
  mMulticastGroup = aGroup;
  mJoin = aJoin;
}

// If a step throws, the socket stays in mSocket until Close, the next Open or the destructor
// releases it.
void LinkUDP::Open(const TbAdapterID& aAdapter, const char* aRemoteAddress, USHORT aRemotePort,
                   ULONG aReceiveBufferSize, USHORT aLocalPort) {
  Close();  // a second Open must not leak the first socket
  ULONG lHostAddress = 0;
  const bool lAnyAdapter = aAdapter == kDefaultAdapter;
  if (!lAnyAdapter && !GetAdapterAddress(aAdapter, lHostAddress)) {
    Fail("Cannot get host address", TB_RESULT_NETWORK_ERROR, 0, __LINE__);
  }
  mSocket = socket(AF_INET, SOCK_DGRAM, 0);
  // Read at once, since resolving the address below may change errno. The failure is thrown only
  // after that, so a bad remote address is reported first.
  const ULONG lCreateError = LastSocketError();

  FillSocketAddress(aRemoteAddress, aRemotePort, mRemoteAddress);

  std::memset(&mLocalAddress, 0, sizeof(mLocalAddress));
  mLocalAddress.sin_family = AF_INET;
  mLocalAddress.sin_port = htons(aLocalPort);
  // lHostAddress is already in network byte order, so only the constant is converted.
  mLocalAddress.sin_addr.s_addr = lAnyAdapter ? htonl(INADDR_ANY) : lHostAddress;
  if (mSocket < 0) Fail("Cannot initialize the socket", TB_RESULT_NETWORK_ERROR, lCreateError, __LINE__);
  if (bind(mSocket, reinterpret_cast<const sockaddr*>(&mLocalAddress), sizeof(mLocalAddress)) != 0) {
    Fail("Cannot initialize the socket", TB_RESULT_NETWORK_ERROR, LastSocketError(), __LINE__);
  }

  if (!mMulticastGroup.empty() && mJoin) {
    FillSocketAddress(mMulticastGroup.c_str_ascii(), aLocalPort, mGroupAddress);
    ip_mreq lRequest{};
    lRequest.imr_multiaddr = mGroupAddress.sin_addr;
    // With a specific local address the group is joined on that adapter; otherwise the route to
    // the remote address decides.
    lRequest.imr_interface = mLocalAddress.sin_addr.s_addr == htonl(INADDR_ANY)
                                 ? RouteAddress(mRemoteAddress)
                                 : mLocalAddress.sin_addr;
    // Kept for Close, which must name the same interface; asking for the route again could give
    // another answer by then.
    mJoinInterface = lRequest.imr_interface;
    if (setsockopt(mSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &lRequest, sizeof(lRequest)) != 0) {
      Fail("Cannot join a multicast group", TB_RESULT_NETWORK_ERROR, LastSocketError(), __LINE__);
    }
  }
  // Once connected, the socket receives datagrams from this remote address and port only.
  if (mConnect && connect(mSocket, reinterpret_cast<const sockaddr*>(&mRemoteAddress),
                          sizeof(mRemoteAddress)) != 0) {
    Fail("Cannot connect the socket", TB_RESULT_NETWORK_ERROR, LastSocketError(), __LINE__);
  }
  int lSize = static_cast<int>(aReceiveBufferSize);
  if (setsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, &lSize, sizeof(lSize)) != 0) {
    Fail("Cannot set the receive buffer size", TB_RESULT_NETWORK_ERROR, LastSocketError(), __LINE__);
  }
  int lOn = 1;
  if (mBroadcast && setsockopt(mSocket, SOL_SOCKET, SO_BROADCAST, &lOn, sizeof(lOn)) != 0) {
    Fail("Cannot set the socket in broadcast mode", TB_RESULT_NETWORK_ERROR, LastSocketError(),
         __LINE__);
  }
}

void LinkUDP::Close() {
  if (mSocket < 0) return;
  // The family is AF_INET only after Open has resolved the group address, so a socket that failed
  // earlier skips this. The result is ignored because closing the socket ends the membership
  // anyway.
  if (!mMulticastGroup.empty() && mJoin && mGroupAddress.sin_family == AF_INET) {
    ip_mreq lRequest{};
    lRequest.imr_multiaddr = mGroupAddress.sin_addr;
    lRequest.imr_interface = mJoinInterface;
    setsockopt(mSocket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &lRequest, sizeof(lRequest));
  }
  close(mSocket);
  mSocket = -1;
  mGroupAddress = sockaddr_in{};
}

// Returns the number of bytes of one datagram, or 0 when the time-out ends. The deadline is fixed
// once, so retries and empty datagrams do not lengthen the wait. The gate is held until the method
// returns.
int LinkUDP::Receive(char* aBuffer, int aSize, ULONG aTimeout, int aFlags) {
  TbGateLock lHold(mGate);
  const tbplatform::Nanoseconds lDeadline = tbplatform::Clock::DeadlineAfterMs(aTimeout);
  for (;;) {
    int lReady = TbWaitReadable(mSocket, lDeadline);
    if (lReady < 0) Fail("Socket error", TB_RESULT_UNEXPECTED_ERROR, LastSocketError(), __LINE__);
    if (lReady == 0) return 0;
    // A socket reported as readable may have nothing left to read, for example after a datagram
    // with a bad checksum is dropped. MSG_DONTWAIT keeps recv from blocking past the deadline, and
    // the loop waits again.
    ssize_t lCount = recv(mSocket, aBuffer, static_cast<size_t>(aSize), aFlags | MSG_DONTWAIT);
    if (lCount < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (lCount < 0) Fail("Socket error", TB_RESULT_UNEXPECTED_ERROR, LastSocketError(), __LINE__);
    if (lCount > 0) return static_cast<int>(lCount);
    // An empty datagram: nothing to read, go on waiting for the rest of the time-out.
  }
}

int LinkUDP::Send(const char* aData, int aLength, const char* aAddress, USHORT aPort) {
  sockaddr_in lTarget;
  FillSocketAddress(aAddress, aPort, lTarget);
  // A negative length would turn into a huge size_t, so it counts as a failure without calling
  // sendto.
  ssize_t lCount = aLength < 0 ? -1
                               : sendto(mSocket, aData, static_cast<size_t>(aLength), 0,
                                        reinterpret_cast<const sockaddr*>(&lTarget), sizeof(lTarget));
  if (lCount <= 0) Fail("Socket error", TB_RESULT_UNEXPECTED_ERROR, LastSocketError(), __LINE__);
  return static_cast<int>(lCount);
}

// Asks the socket itself, because after an Open with local port 0 the system has picked the port
// and mLocalAddress still holds 0.
USHORT LinkUDP::GetLocalPort() const {
  sockaddr_in lAddress{};
  socklen_t lLength = sizeof(lAddress);
  if (mSocket < 0 || getsockname(mSocket, reinterpret_cast<sockaddr*>(&lAddress), &lLength) != 0) {
    Fail("Cannot retrieve the host port", TB_RESULT_NETWORK_ERROR, LastSocketError(), __LINE__);
  }
  return ntohs(lAddress.sin_port);
}

// The list is read anew on each call, so an index is meaningful only while the set of adapters
// stays the same. False past the end lets a caller count up from 0.
bool LinkUDP::GetAdapterID(ULONG aIndex, TbAdapterID& aAdapter) {
  std::vector<TbSystemAdapter> lAdapters;
  if (!TbListSystemAdapters(lAdapters) || aIndex >= lAdapters.size()) return false;
  aAdapter = TbAdapterID(lAdapters[aIndex].mMAC);
  return true;
}

// aIP receives the four address bytes in the order s_addr expects, and stays unchanged when no
// usable adapter matches.
bool LinkUDP::GetAdapterAddress(const TbAdapterID& aAdapter, ULONG& aIP) {
  std::vector<TbSystemAdapter> lAdapters;
  if (!TbListSystemAdapters(lAdapters)) return false;
  bool lFound = false;
  for (const TbSystemAdapter& lAdapter : lAdapters) {
    // Bound to 0.0.0.0, a socket of an adapter without address would send through whichever
    // adapter routes it, and answers would be listed under the wrong one.
    if (TbAdapterID(lAdapter.mMAC) != aAdapter || !lAdapter.mUp || !lAdapter.mHasAddress) continue;
    // The later of two adapters with one MAC counts.
    std::memcpy(&aIP, lAdapter.mAddress, 4);
    lFound = true;
  }
  return lFound;
}
