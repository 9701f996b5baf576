// Puts an address a device takes on the host interface that carries the device, so the PC can
// reach the device at its new address. Meant for network namespaces that a test or a person
// sets up for the device; it needs the right to change addresses (CAP_NET_ADMIN).
#pragma once

#include <string>

#include "Win32Types.h"

namespace tbhardware {

class VidletHostAddress {
 public:
  VidletHostAddress() = default;
  ~VidletHostAddress();
  VidletHostAddress(const VidletHostAddress&) = delete;
  VidletHostAddress& operator=(const VidletHostAddress&) = delete;

  // Finds the interface that holds aAddress and opens the route socket, both in the calling
  // thread's network namespace (the device's). False with aError when there is none.
  bool Open(ULONG aAddress, std::string& aError);
  void Close();
  // Adds aAddress to that interface, with the prefix of aMask, or of the first address when
  // aMask is 0. An address the interface already has counts as added.
  bool Add(ULONG aAddress, ULONG aMask, std::string& aError);

 private:
  int mRoute = -1;
  int mInterface = 0;
  ULONG mPrefix = 32;
};

}  // namespace tbhardware
