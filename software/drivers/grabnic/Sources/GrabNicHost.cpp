#include "GrabNicHost.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "KPnpDevice.h"

namespace {

constexpr USHORT kModelDeviceId = 0x100E;  // 82540EM

bool ReadInterfaceMac(const std::string& aInterface, std::array<UCHAR, 6>& aMac) {
  std::ifstream lFile("/sys/class/net/" + aInterface + "/address");
  std::string lText;
  if (!(lFile >> lText)) return false;
  unsigned lBytes[6];
  if (std::sscanf(lText.c_str(), "%x:%x:%x:%x:%x:%x", &lBytes[0], &lBytes[1], &lBytes[2], &lBytes[3], &lBytes[4],
                  &lBytes[5]) != 6)
    return false;
  for (int i = 0; i < 6; ++i) aMac[i] = static_cast<UCHAR>(lBytes[i]);
  return true;
}

}  // namespace

ULONG GrabNicHost::Open(const std::string& aInterface, std::string& aMessage) {
  Close();
  std::array<UCHAR, 6> lMac{};
  if (!ReadInterfaceMac(aInterface, lMac)) {
    aMessage = "No network interface \"" + aInterface + "\"";
    return static_cast<ULONG>(STATUS_NO_SUCH_DEVICE);
  }
  if (!mPort.Open(aInterface)) {
    const int lError = errno;
    if (lError == EPERM || lError == EACCES) {
      aMessage = "GrabNic on \"" + aInterface + "\" needs raw packet access (CAP_NET_RAW)";
      return static_cast<ULONG>(STATUS_ACCESS_DENIED);
    }
    aMessage = "GrabNic cannot open \"" + aInterface + "\": " + std::strerror(lError);
    return static_cast<ULONG>(STATUS_NO_SUCH_DEVICE);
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
