// The kit's plug-and-play device: handlers by minor function, the interface listed only while
// started, and everything else handed to the device below.
#include <gtest/gtest.h>

#include <vector>

#include "KPnpDevice.h"
#include "KernelObjectManager.h"
#include "Win32DeviceNamespace.h"

namespace {

const GUID kClass = {0x1F2E3D4C, 0x5B6A, 0x7988, {0x97, 0xA6, 0xB5, 0xC4, 0xD3, 0xE2, 0xF1, 0x00}};

// Notes each handler that runs and lets a test choose the outcome of a start. A start is noted
// before its status is returned, so failed starts count too.
class ProbeDevice : public KPnpDevice {
 public:
  using KPnpDevice::KPnpDevice;
  NTSTATUS mStartStatus = STATUS_SUCCESS;
  std::vector<UCHAR> mHandled;

 protected:
  NTSTATUS OnStartDevice(IRP*) override {
    mHandled.push_back(IRP_MN_START_DEVICE);
    return mStartStatus;
  }
  NTSTATUS OnStopDevice(IRP*) override {
    mHandled.push_back(IRP_MN_STOP_DEVICE);
    return STATUS_SUCCESS;
  }
  NTSTATUS OnRemoveDevice(IRP*) override {
    mHandled.push_back(IRP_MN_REMOVE_DEVICE);
    return STATUS_SUCCESS;
  }
};

// Hands one packet straight to the device's entry point for its major function; any major other
// than PnP and power goes to SystemControl. The packet lives on this stack frame, so it must be
// finished with before the call returns.
NTSTATUS Send(ProbeDevice& aDevice, UCHAR aMajor, UCHAR aMinor) {
  IRP lIrp;
  lIrp.mStack.MajorFunction = aMajor;
  lIrp.mStack.MinorFunction = aMinor;
  switch (aMajor) {
    case IRP_MJ_PNP: return aDevice.Pnp(&lIrp);
    case IRP_MJ_POWER: return aDevice.Power(&lIrp);
    default: return aDevice.SystemControl(&lIrp);
  }
}

TEST(PnpDeviceTest, HandlersRunByMinorFunctionAndTheRestGoesDown) {
  DRIVER_OBJECT lDriver;
  DEVICE_OBJECT* lObject = nullptr;
  ASSERT_EQ(IoCreateDevice(&lDriver, 0, "\\Device\\PnpProbe0", 0x22, 0, 0, &lObject), STATUS_SUCCESS);
  std::vector<UCHAR> lBelow;
  // The device below notes the major function and completes the packet itself. It holds lBelow by
  // reference, so the vector is declared first and outlives it.
  KLowerDevice lLower([&](IRP* aIrp) {
    lBelow.push_back(aIrp->mStack.MajorFunction);
    aIrp->IoStatus.Status = STATUS_SUCCESS;
    IoCompleteRequest(aIrp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
  });
  {
    // The inner block destroys the device before IoDeleteDevice removes the object it was built
    // on.
    ProbeDevice lDevice(lObject, &lLower);
    ASSERT_EQ(lDevice.SetDeviceInterface(kClass), STATUS_SUCCESS);
    auto lListed = [] { return tbplatform::GetDeviceNamespace()->ListInterfaces(kClass).size(); };

    // A failed start must leave the device added and unlisted, and must not prevent the second
    // start from succeeding.
    lDevice.mStartStatus = STATUS_INSUFFICIENT_RESOURCES;
    EXPECT_EQ(Send(lDevice, IRP_MJ_PNP, IRP_MN_START_DEVICE), STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(lDevice.GetState(), KPnpDevice::State::ADDED);
    EXPECT_EQ(lListed(), 0u);
    lDevice.mStartStatus = STATUS_SUCCESS;
    EXPECT_EQ(Send(lDevice, IRP_MJ_PNP, IRP_MN_START_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(lDevice.GetState(), KPnpDevice::State::STARTED);
    EXPECT_EQ(lListed(), 1u);
    EXPECT_EQ(Send(lDevice, IRP_MJ_PNP, IRP_MN_STOP_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(lListed(), 0u);

    Send(lDevice, IRP_MJ_PNP, 0x07);  // a query the device leaves to its bus
    Send(lDevice, IRP_MJ_POWER, 0);
    Send(lDevice, IRP_MJ_SYSTEM_CONTROL, 0);
    // One entry per packet just sent: the earlier starts and the stop were handled without
    // reaching the lower device.
    EXPECT_EQ(lBelow, (std::vector<UCHAR>{IRP_MJ_PNP, IRP_MJ_POWER, IRP_MJ_SYSTEM_CONTROL}));
    EXPECT_EQ(Send(lDevice, IRP_MJ_PNP, IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(lDevice.mHandled, (std::vector<UCHAR>{IRP_MN_START_DEVICE, IRP_MN_START_DEVICE, IRP_MN_STOP_DEVICE,
                                                    IRP_MN_REMOVE_DEVICE}));
  }
  IoDeleteDevice(lObject);
}

}  // namespace
