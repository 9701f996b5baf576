/*
 * Joins an adapter to a wire port: what the adapter sends down goes to the port's Transmit, and
 * what the port receives goes through OnReceive. Bind first undoes an earlier binding, and Unbind
 * detaches the port before it halts the adapter. The port is held by pointer and reference, so it
 * must outlive the binding.
 */
#include "FilterBinding.h"

#include <array>
#include <cstring>
#include <vector>

#include "FilterDriver.h"
#include "TbPacketSocketPort.h"

namespace vidletfilter {

Binding::~Binding() { Unbind(); }

ULONG Binding::Bind(TbWirePort& aPort, KNdisFilterAdapter::FrameSink aUpper) {
  Unbind();
  mAdapter.SetUpper(std::move(aUpper));
  mAdapter.SetLower([&aPort](const UCHAR* aFrame, ULONG aLength) { aPort.Transmit(aFrame, aLength); });
  ULONG lStatus = mAdapter.OnInitialize(NdisMedium802_3, GetDriverObject());
  if (lStatus != NDIS_STATUS_SUCCESS) return lStatus;
  mPort = &aPort;
  // Attached last, so frames reach the adapter only after it has initialized.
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
  std::array<std::uint8_t, 6> lMac{};
  if (!TbPacketSocketPort::ReadInterfaceMac(aInterface, lMac)) return false;
  std::memcpy(aMac->mBytes, lMac.data(), lMac.size());
  return true;
}

}  // namespace vidletfilter
