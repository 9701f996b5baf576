/*
 * Builds a single driver object whose listed major functions all lead to DispatchIrp, which passes
 * a request on to the Device held in the device object's extension. The driver object and the
 * diagnostic tool are function-local statics, made on first use.
 */
#include "FilterDriver.h"

#include "FilterDevice.h"

namespace vidletfilter {

namespace {

NTSTATUS DispatchIrp(DEVICE_OBJECT* aDevice, IRP* aIrp) {
  auto* lDevice = static_cast<Device*>(aDevice->DeviceExtension);
  if (lDevice == nullptr) {  // its adapter was unbound while the file stayed open
    aIrp->IoStatus.Status = STATUS_NO_SUCH_DEVICE;
    aIrp->IoStatus.Information = 0;
    IoCompleteRequest(aIrp, IO_NO_INCREMENT);
    return STATUS_NO_SUCH_DEVICE;
  }
  return lDevice->Dispatch(aIrp);
}

DRIVER_OBJECT MakeDriverObject() {
  DRIVER_OBJECT lDriver;
  for (UCHAR lMajor : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_READ, IRP_MJ_WRITE, IRP_MJ_DEVICE_CONTROL, IRP_MJ_CLEANUP})
    lDriver.MajorFunction[lMajor] = DispatchIrp;
  return lDriver;
}

}  // namespace

DRIVER_OBJECT* GetDriverObject() {
  // Called for its effect alone: the tool is constructed before the driver object.
  GetDiagTool();
  static DRIVER_OBJECT sDriver = MakeDriverObject();
  return &sDriver;
}

DiagTool& GetDiagTool() {
  static DiagTool sTool("VidletFilter", "Driver", "DiagTool");
  return sTool;
}

}  // namespace vidletfilter
