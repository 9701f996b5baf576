/*
 * Finds the interface's hardware address, derives GrabNic's parameter key from it, and stores the
 * address text there under "Address". An unknown interface returns false before anything is
 * written.
 */
#include "VidletEngineAdapter.h"

#include <array>
#include <cstdint>

#include "GrabNicParameters.h"
#include "KRegistryKey.h"
#include "TbPacketSocketPort.h"

bool SetGrabNicInterfaceAddress(const std::string& aInterface, const std::string& aAddress) {
  std::array<std::uint8_t, 6> lBytes{};
  if (!TbPacketSocketPort::ReadInterfaceMac(aInterface, lBytes)) return false;
  Ethernet::EthAddress lMac{};
  for (int i = 0; i < 6; ++i) lMac.mBytes[i] = lBytes[i];
  KRegistryKey lKey(GrabNicParameterKey(lMac), true);
  lKey.WriteValue("Address", aAddress);
  return true;
}
