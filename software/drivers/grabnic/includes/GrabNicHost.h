// GrabNic on one Linux interface: the controller model on an AF_PACKET port of the interface
// (with the interface's own MAC), the driver object and one device started as plug-and-play
// starts it. User mode then finds the adapter through the device interface as on any adapter.
#pragma once

#include <memory>
#include <string>

#include "GrabNicDriver.h"
#include "TbNic8254x.h"
#include "TbPacketSocketPort.h"

class GrabNicHost {
 public:
  GrabNicHost() = default;
  ~GrabNicHost() { Close(); }
  GrabNicHost(const GrabNicHost&) = delete;
  GrabNicHost& operator=(const GrabNicHost&) = delete;

  // TB_STATUS_SUCCESS, or the failure with aMessage saying why; a failed open leaves nothing
  // started. Raw packet access (CAP_NET_RAW) is needed: without it STATUS_ACCESS_DENIED.
  ULONG Open(const std::string& aInterface, std::string& aMessage);
  // The same on any wire port (the in-process segment), with the adapter's MAC given.
  ULONG Attach(TbWirePort* aPort, const std::array<UCHAR, 6>& aMac, std::string& aMessage);
  void Close();
  GrabNicDevice* GetDevice() const { return mDevice; }

 private:
  NTSTATUS Pnp(UCHAR aMinor);

  KPhysicalMemory mMemory;
  TbPacketSocketPort mPort;
  std::unique_ptr<TbNic8254x> mNic;
  GrabNicResources mResources;
  KLowerDevice mLower;
  DRIVER_OBJECT mDriverObject;
  GrabNicDriver mDriver;
  GrabNicDevice* mDevice = nullptr;
};
