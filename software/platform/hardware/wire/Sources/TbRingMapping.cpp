/*
 * Holds the last setup steps of a packet ring: mapping it into memory, then binding the socket to
 * its interface.
 */
#include "TbRingMapping.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tbwire {

bool CloseKeepingErrno(int aSocket) {
  const int lError = errno;
  close(aSocket);
  errno = lError;
  return false;
}

// On success the caller owns the mapping and the socket; on failure both are already released and
// errno tells why.
std::uint8_t* MapAndBind(int aSocket, std::size_t aSize, std::uint16_t aProtocol, int aInterfaceIndex) {
  void* lMap = mmap(nullptr, aSize, PROT_READ | PROT_WRITE, MAP_SHARED, aSocket, 0);
  if (lMap == MAP_FAILED) {
    CloseKeepingErrno(aSocket);
    return nullptr;
  }
  sockaddr_ll lAddress{};
  lAddress.sll_family = AF_PACKET;
  lAddress.sll_protocol = htons(aProtocol);
  lAddress.sll_ifindex = aInterfaceIndex;
  if (bind(aSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress)) != 0) {
    // Saved here because munmap may change errno before CloseKeepingErrno reads it.
    const int lError = errno;
    munmap(lMap, aSize);
    errno = lError;
    CloseKeepingErrno(aSocket);
    return nullptr;
  }
  return static_cast<std::uint8_t*>(lMap);
}

}  // namespace tbwire
