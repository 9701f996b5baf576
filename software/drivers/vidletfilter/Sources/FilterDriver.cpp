#include "FilterDriver.h"

#include "FilterDevice.h"

namespace vidletfilter {

namespace {

NTSTATUS DispatchIrp(DEVICE_OBJECT* aDevice, IRP* aIrp) {
  return static_cast<Device*>(aDevice->DeviceExtension)->Dispatch(aIrp);
}

DRIVER_OBJECT MakeDriverObject() {
  DRIVER_OBJECT lDriver;
  for (UCHAR lMajor : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_READ, IRP_MJ_WRITE, IRP_MJ_DEVICE_CONTROL, IRP_MJ_CLEANUP})
    lDriver.MajorFunction[lMajor] = DispatchIrp;
  return lDriver;
}

}  // namespace

DRIVER_OBJECT* GetDriverObject() {
  static DRIVER_OBJECT sDriver = MakeDriverObject();
  return &sDriver;
}

}  // namespace vidletfilter
