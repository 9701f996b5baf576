// The driver object: driver entry, one device per adapter the plug-and-play manager reports,
// and the dispatch of every request to the adapter's device.
#pragma once

#include "GrabNicDevice.h"

class GrabNicDriver {
 public:
  static constexpr const char* PARAMETERS_KEY =
      "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\GrabNic\\Parameters";

  // Fills the dispatch table; reads BreakOnEntry (nothing acts on it).
  NTSTATUS DriverEntry(DRIVER_OBJECT* aDriver);
  // "\Device\GrabNicDevice<count>", attached to the adapter's stack below it.
  NTSTATUS AddDevice(KLowerDevice* aLower, const GrabNicResources& aResources, GrabNicDevice** aDevice);
  // Removes the device object and destroys the device (after its remove request).
  void DeleteDevice(GrabNicDevice* aDevice);

  ULONG GetDeviceCount() const { return mDeviceCount; }
  ULONG GetBreakOnEntry() const { return mBreakOnEntry; }

  static GrabNicDevice* DeviceOf(DEVICE_OBJECT* aDevice);

 private:
  static NTSTATUS Dispatch(DEVICE_OBJECT* aDevice, IRP* aIrp);

  DRIVER_OBJECT* mDriver = nullptr;
  ULONG mDeviceCount = 0;
  ULONG mBreakOnEntry = 0;
};
