/*
 * Runs the driver against a modelled card by playing the system's part. Attach builds the card
 * model on a wire port, then calls DriverEntry and AddDevice and sends the start request; Open
 * does the same over a packet socket on a named interface. Close undoes it all and also cleans up
 * after a failed start.
 */
#include "GrabNicHost.h"

#include <cerrno>

#include "KDriverService.h"
#include "KPnpDevice.h"

namespace {

constexpr USHORT kModelDeviceId = 0x100E;  // 82540EM

}  // namespace

ULONG GrabNicHost::Open(const std::string& aInterface, std::string& aMessage) {
  Close();
  std::array<UCHAR, 6> lMac{};
  if (!TbPacketSocketPort::ReadInterfaceMac(aInterface, lMac)) {
    return static_cast<ULONG>(KDriverService::InterfaceOpenFailure("GrabNic", aInterface, ENODEV, aMessage));
  }
  if (!mPort.Open(aInterface)) {
    return static_cast<ULONG>(KDriverService::InterfaceOpenFailure("GrabNic", aInterface, errno, aMessage));
  }
  ULONG lStatus = Attach(&mPort, lMac, aMessage);
  if (lStatus != TB_STATUS_SUCCESS) aMessage += " on \"" + aInterface + "\"";
  return lStatus;
}

ULONG GrabNicHost::Attach(TbWirePort* aPort, const std::array<UCHAR, 6>& aMac, std::string& aMessage) {
  mNic = std::make_unique<TbNic8254x>(mMemory, kModelDeviceId, aMac);
  mNic->AttachPort(aPort);
  mResources.mFunction = mNic.get();
  mResources.mMemory = &mMemory;
  NTSTATUS lStatus = mDriver.DriverEntry(&mDriverObject);
  if (NT_SUCCESS(lStatus)) lStatus = mDriver.AddDevice(&mLower, mResources, &mDevice);
  if (NT_SUCCESS(lStatus)) lStatus = Pnp(IRP_MN_START_DEVICE);
  // AddDevice sets mDevice only on success, so Close can tell whether there is a device to remove.
  if (!NT_SUCCESS(lStatus)) {
    aMessage = "GrabNic did not start";
    Close();
    return static_cast<ULONG>(lStatus);
  }
  return TB_STATUS_SUCCESS;
}

NTSTATUS GrabNicHost::Pnp(UCHAR aMinor) {
  IRP lIrp;
  lIrp.mStack.MajorFunction = IRP_MJ_PNP;
  lIrp.mStack.MinorFunction = aMinor;
  lIrp.mStack.DeviceObject = mDevice->GetDeviceObject();
  return mDriverObject.MajorFunction[IRP_MJ_PNP](mDevice->GetDeviceObject(), &lIrp);
}

// The device goes first, because its removal still works on the card's registers. The port is
// detached from the model before it is closed.
void GrabNicHost::Close() {
  if (mDevice != nullptr) {
    if (mDevice->GetState() != KPnpDevice::State::REMOVED) Pnp(IRP_MN_REMOVE_DEVICE);
    mDriver.DeleteDevice(mDevice);
    mDevice = nullptr;
  }
  if (mNic) mNic->AttachPort(nullptr);
  mPort.Close();
  mNic.reset();
}
