// The filter bound to a wire port: frames arriving on the port go through the adapter's
// receive path, the adapter's frames leave through the port, and what the system's stack
// sends is handed to Send. On the in-process segment the frames the filter does not take go
// to the given upper side; on a Linux interface (AF_PACKET) the Linux stack receives every
// frame itself, so nothing is indicated and the adapter's MAC is read from the interface.
#pragma once

#include <string>

#include "FilterAdapter.h"
#include "TbWirePort.h"

namespace vidletfilter {

class Binding {
 public:
  Binding() = default;
  ~Binding();
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  // The adapter's status of its initialisation (NDIS_STATUS_SUCCESS when bound).
  ULONG Bind(TbWirePort& aPort, KNdisFilterAdapter::FrameSink aUpper);
  void Unbind();
  // A frame of the system's stack going out.
  ULONG Send(const UCHAR* aFrame, ULONG aLength) { return mAdapter.OnSend(aFrame, aLength); }

  Adapter& GetAdapter() { return mAdapter; }

  // The hardware address of a Linux interface; false when it has none.
  static bool ReadInterfaceMac(const std::string& aInterface, Ethernet::EthAddress* aMac);

 private:
  Adapter mAdapter;
  TbWirePort* mPort = nullptr;
};

}  // namespace vidletfilter
