// The steps a packet socket's mapped ring (receive or transmit) ends its opening with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tbwire {

// Closes aSocket with errno kept for the caller; false, for a failing open to return.
bool CloseKeepingErrno(int aSocket);

// Maps aSocket's ring of aSize bytes and binds the socket to aInterfaceIndex for aProtocol
// (host order; 0 queues nothing received). On failure the map and the socket are gone, errno
// tells why, and the result is null.
std::uint8_t* MapAndBind(int aSocket, std::size_t aSize, std::uint16_t aProtocol, int aInterfaceIndex);

}  // namespace tbwire
