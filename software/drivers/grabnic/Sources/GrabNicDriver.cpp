/*
 * Connects the system's entry points to the devices. DriverEntry points the handled major
 * functions at Dispatch, and AddDevice creates a device object whose extension holds a pointer to
 * its GrabNicDevice. Dispatch follows that pointer back and forwards the request by major
 * function. DeleteDevice clears the pointer before it takes both objects down.
 */
#include "GrabNicDriver.h"

#include <cstdio>
#include <new>

#include "KRegistryKey.h"
#include "KernelObjectManager.h"
#include "TbDriverControl.h"

namespace {
constexpr ULONG DEVICE_TYPE = 0x22;

// What the device object's extension holds.
struct Extension {
  GrabNicDevice* mDevice;
};
}  // namespace

NTSTATUS GrabNicDriver::DriverEntry(DRIVER_OBJECT* aDriver) {
  mDriver = aDriver;
  KRegistryKey lKey(PARAMETERS_KEY, false);
  mBreakOnEntry = 0;
  lKey.QueryValue("BreakOnEntry", mBreakOnEntry);
  mDeviceCount = 0;
  for (UCHAR lMajor : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_CLEANUP, IRP_MJ_READ, IRP_MJ_WRITE,
                       IRP_MJ_DEVICE_CONTROL, IRP_MJ_POWER, IRP_MJ_SYSTEM_CONTROL, IRP_MJ_PNP}) {
    aDriver->MajorFunction[lMajor] = Dispatch;
  }
  aDriver->DriverContext = this;
  return STATUS_SUCCESS;
}

GrabNicDevice* GrabNicDriver::DeviceOf(DEVICE_OBJECT* aDevice) {
  if (aDevice == nullptr || aDevice->DeviceExtension == nullptr) return nullptr;
  return static_cast<Extension*>(aDevice->DeviceExtension)->mDevice;
}

NTSTATUS GrabNicDriver::AddDevice(KLowerDevice* aLower, const GrabNicResources& aResources, GrabNicDevice** aDevice) {
  char lName[48];
  // The name carries the current count, so the first device gets number 0. The count rises only
  // after a successful creation and DeleteDevice does not lower it, so a deleted device's number
  // is not used again until DriverEntry resets it.
  std::snprintf(lName, sizeof(lName), TB_GRABNIC_DEVICE_NAME_FORMAT, static_cast<unsigned>(mDeviceCount));
  DEVICE_OBJECT* lObject = nullptr;
  NTSTATUS lStatus = IoCreateDevice(mDriver, sizeof(Extension), lName, DEVICE_TYPE, 0, TRUE, &lObject);
  if (!NT_SUCCESS(lStatus)) return lStatus;
  auto* lDevice = new (std::nothrow) GrabNicDevice(lObject, aLower, aResources);
  // The nothrow form reports failure as null, and the device object created above must then be
  // deleted here, as nothing else refers to it.
  if (lDevice == nullptr) {
    IoDeleteDevice(lObject);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  static_cast<Extension*>(lObject->DeviceExtension)->mDevice = lDevice;
  ++mDeviceCount;
  if (aDevice != nullptr) *aDevice = lDevice;
  return STATUS_SUCCESS;
}

void GrabNicDriver::DeleteDevice(GrabNicDevice* aDevice) {
  if (aDevice == nullptr) return;
  DEVICE_OBJECT* lObject = aDevice->GetDeviceObject();
  // Cleared first, so that DeviceOf returns null and Dispatch refuses a late request instead of
  // following a pointer to a deleted device.
  static_cast<Extension*>(lObject->DeviceExtension)->mDevice = nullptr;
  IoDeleteDevice(lObject);
  delete aDevice;
}

NTSTATUS GrabNicDriver::Dispatch(DEVICE_OBJECT* aDevice, IRP* aIrp) {
  GrabNicDevice* lDevice = DeviceOf(aDevice);
  // No device is there to complete the request, so it is completed here, with its status set
  // beforehand.
  if (lDevice == nullptr) {
    aIrp->IoStatus.Status = STATUS_NO_SUCH_DEVICE;
    IoCompleteRequest(aIrp, IO_NO_INCREMENT);
    return STATUS_NO_SUCH_DEVICE;
  }
  switch (aIrp->mStack.MajorFunction) {
    case IRP_MJ_CREATE: return lDevice->Create(aIrp);
    case IRP_MJ_CLEANUP: return lDevice->CleanUp(aIrp);
    case IRP_MJ_CLOSE: return lDevice->Close(aIrp);
    case IRP_MJ_DEVICE_CONTROL: return lDevice->DeviceControl(aIrp);
    case IRP_MJ_READ: return lDevice->Read(aIrp);
    case IRP_MJ_WRITE: return lDevice->Write(aIrp);
    case IRP_MJ_POWER: return lDevice->Power(aIrp);
    case IRP_MJ_SYSTEM_CONTROL: return lDevice->SystemControl(aIrp);
    case IRP_MJ_PNP: return lDevice->Pnp(aIrp);
    default:
      aIrp->IoStatus.Status = static_cast<NTSTATUS>(TB_STATUS_NOT_IMPLEMENTED);
      IoCompleteRequest(aIrp, IO_NO_INCREMENT);
      return static_cast<NTSTATUS>(TB_STATUS_NOT_IMPLEMENTED);
  }
}
