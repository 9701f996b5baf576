// The control device of one bound adapter, "\Device\nLoop<unit>" with the link
// "\DosDevices\nLoop<unit>": create, close, cleanup, read, write and the filter's twelve
// control requests, carried out by its engine; receive requests pend until their receiver
// completes them.
#pragma once

#include "FilterEngine.h"
#include "KernelIo.h"
#include "KernelTimer.h"
#include "RequestManager.h"

namespace vidletfilter {

class Device : public RequestManager {
 public:
  static constexpr ULONG READ_MINIMUM = 128;  // a shorter read cannot hold one image
  static constexpr ULONG PACKET_DATA_LIMIT = 1458;  // the transmit buffer behind the headers
  static constexpr ULONG DEVICE_INFO_SIZE = 32;
  static constexpr LONG TIMER_PERIOD_MS = 1000;

  Device(ULONG aUnit, PacketEngine* aPacketEngine);
  ~Device() override;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Creates the device object and its link; a failure status when the name is taken.
  NTSTATUS Register(DRIVER_OBJECT* aDriver);

  // Each request's operation and status go to the driver's trace ring.
  NTSTATUS Dispatch(IRP* aIrp);
  void CompleteRequest(PVOID aRequestToken, ULONG aResult, ULONG aByteCount) override;

  Engine& GetEngine() { return mEngine; }
  ULONG GetUnit() const { return mUnit; }
  DEVICE_OBJECT* GetDeviceObject() const { return mDeviceObject; }

 private:
  NTSTATUS DispatchMajor(IRP* aIrp);
  NTSTATUS DeviceControl(IRP* aIrp);
  NTSTATUS Read(IRP* aIrp);
  // IOCTL_READ_DATA2 (status block and flag) and IOCTL_READ_DATA3 (status block and setting).
  NTSTATUS ReadLocked(IRP* aIrp, bool aWithSetting);
  NTSTATUS Pend(IRP* aIrp, ULONG aStatus);
  static void VerifyTimeoutLink(PKDPC aDpc, PVOID aContext, PVOID aArgument1, PVOID aArgument2);

  ULONG mUnit;
  Engine mEngine;
  DEVICE_OBJECT* mDeviceObject = nullptr;
  char mLinkName[32] = {};
  KTIMER mTimer;  // once a second, every receiver checks its time-outs
  KDPC mTimerDpc;
  bool mTimerStarted = false;
};

}  // namespace vidletfilter
