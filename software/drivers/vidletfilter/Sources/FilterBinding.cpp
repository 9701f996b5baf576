#include "FilterBinding.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "FilterDriver.h"

namespace vidletfilter {

Binding::~Binding() { Unbind(); }

ULONG Binding::Bind(TbWirePort& aPort, KNdisFilterAdapter::FrameSink aUpper) {
  Unbind();
  mAdapter.SetUpper(std::move(aUpper));
  mAdapter.SetLower([&aPort](const UCHAR* aFrame, ULONG aLength) { aPort.Transmit(aFrame, aLength); });
  ULONG lStatus = mAdapter.OnInitialize(NdisMedium802_3, GetDriverObject());
  if (lStatus != NDIS_STATUS_SUCCESS) return lStatus;
  mPort = &aPort;
  aPort.SetReceiver([this](const std::uint8_t* aFrame, std::size_t aLength) {
    // The port's frame is read-only; the receive path works on a copy of its own.
    std::vector<UCHAR> lCopy(aFrame, aFrame + aLength);
    mAdapter.OnReceive(lCopy.data(), static_cast<ULONG>(lCopy.size()));
  });
  return NDIS_STATUS_SUCCESS;
}

void Binding::Unbind() {
  if (mPort != nullptr) mPort->SetReceiver({});
  mPort = nullptr;
  mAdapter.OnHalt();
}

bool Binding::ReadInterfaceMac(const std::string& aInterface, Ethernet::EthAddress* aMac) {
  int lSocket = socket(AF_INET, SOCK_DGRAM, 0);
  if (lSocket < 0) return false;
  ifreq lRequest{};
  std::strncpy(lRequest.ifr_name, aInterface.c_str(), IFNAMSIZ - 1);
  const bool lDone = ioctl(lSocket, SIOCGIFHWADDR, &lRequest) == 0;
  close(lSocket);
  if (!lDone) return false;
  std::memcpy(aMac->mBytes, lRequest.ifr_hwaddr.sa_data, 6);
  return true;
}

}  // namespace vidletfilter
