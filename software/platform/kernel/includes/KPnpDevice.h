// The kit's plug-and-play device and the lower device it is attached to. Plug-and-play
// requests are dispatched by minor function to the device's start, stop and remove handlers;
// power requests go down the stack after the next power request is started, system-control
// requests go down unchanged. A device interface given to the kit is enabled while the device
// is started.
#pragma once

#include <functional>
#include <string>

#include "KernelIo.h"
#include "Win32Guid.h"

inline constexpr UCHAR IRP_MJ_POWER = 0x16;
inline constexpr UCHAR IRP_MJ_SYSTEM_CONTROL = 0x17;
inline constexpr UCHAR IRP_MJ_PNP = 0x1B;
inline constexpr UCHAR IRP_MN_START_DEVICE = 0x00;
inline constexpr UCHAR IRP_MN_REMOVE_DEVICE = 0x02;
inline constexpr UCHAR IRP_MN_STOP_DEVICE = 0x04;
inline constexpr UCHAR IRP_MN_SURPRISE_REMOVAL = 0x17;

// The next device in the adapter's stack (the bus driver's), reached by calling it. Without a
// driver below, a request is completed with success.
class KLowerDevice {
 public:
  using Driver = std::function<NTSTATUS(IRP*)>;

  KLowerDevice() = default;
  explicit KLowerDevice(Driver aDriver) : mDriver(std::move(aDriver)) {}
  NTSTATUS Call(IRP* aIrp);
  // Power requests take this road (PoCallDriver).
  NTSTATUS PnpPowerCall(IRP* aIrp) { return Call(aIrp); }

 private:
  Driver mDriver;
};

// The power manager's bookkeeping the kit keeps: next power requests started, states reported.
void PoStartNextPowerIrp(IRP* aIrp);
namespace tbkernel {
ULONG PowerIrpsStarted();
}  // namespace tbkernel

class KPnpDevice {
 public:
  enum class State { ADDED, STARTED, STOPPED, REMOVED };

  KPnpDevice(DEVICE_OBJECT* aDevice, KLowerDevice* aLower);
  virtual ~KPnpDevice();
  KPnpDevice(const KPnpDevice&) = delete;
  KPnpDevice& operator=(const KPnpDevice&) = delete;

  // The interface the kit registers now and enables while started.
  NTSTATUS SetDeviceInterface(const GUID& aClass);

  NTSTATUS Pnp(IRP* aIrp);
  NTSTATUS Power(IRP* aIrp);
  NTSTATUS SystemControl(IRP* aIrp);

  State GetState() const { return mState; }
  DEVICE_OBJECT* GetDeviceObject() const { return mDevice; }
  KLowerDevice* GetLowerDevice() const { return mLower; }
  const std::string& GetInterfaceLink() const { return mInterface; }

 protected:
  // The handlers' status completes the request.
  virtual NTSTATUS OnStartDevice(IRP* aIrp) = 0;
  virtual NTSTATUS OnStopDevice(IRP* aIrp) = 0;
  virtual NTSTATUS OnRemoveDevice(IRP* aIrp) = 0;

 private:
  DEVICE_OBJECT* mDevice;
  KLowerDevice* mLower;
  std::string mInterface;
  State mState = State::ADDED;
};
