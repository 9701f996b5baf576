#include "VidletEngineAdapter.h"

#include <cstdio>
#include <fstream>

#include "GrabNicParameters.h"
#include "KRegistryKey.h"

bool SetGrabNicInterfaceAddress(const std::string& aInterface, const std::string& aAddress) {
  std::ifstream lFile("/sys/class/net/" + aInterface + "/address");
  std::string lText;
  Ethernet::EthAddress lMac{};
  unsigned lBytes[6];
  if (!(lFile >> lText) || std::sscanf(lText.c_str(), "%x:%x:%x:%x:%x:%x", &lBytes[0], &lBytes[1], &lBytes[2],
                                       &lBytes[3], &lBytes[4], &lBytes[5]) != 6) {
    return false;
  }
  for (int i = 0; i < 6; ++i) lMac.mBytes[i] = static_cast<UCHAR>(lBytes[i]);
  KRegistryKey lKey(GrabNicParameterKey(lMac), true);
  lKey.WriteValue("Address", aAddress);
  return true;
}
