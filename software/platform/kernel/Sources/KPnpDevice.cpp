/*
 * Routes plug-and-play, power and system-control requests for one device. Start, stop and removal
 * run a hook and are completed here; other requests go to the lower device, or succeed at once
 * when there is none. A registered device interface is enabled after a successful start and
 * disabled before the stop or remove hook runs.
 */
#include "KPnpDevice.h"

#include <atomic>

#include "KernelIrql.h"
#include "KernelObjectManager.h"

namespace {
std::atomic<ULONG> gPowerIrpsStarted{0};

NTSTATUS Complete(IRP* aIrp, NTSTATUS aStatus) {
  // The status must be in the packet before completion, because the completion callback reads it
  // and may free the packet. The return value therefore comes from the argument.
  aIrp->IoStatus.Status = aStatus;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
  return aStatus;
}
}  // namespace

NTSTATUS KLowerDevice::Call(IRP* aIrp) {
  if (mDriver) return mDriver(aIrp);
  return Complete(aIrp, STATUS_SUCCESS);
}

void PoStartNextPowerIrp(IRP*) { ++gPowerIrpsStarted; }

namespace tbkernel {
ULONG PowerIrpsStarted() { return gPowerIrpsStarted.load(); }
}  // namespace tbkernel

KPnpDevice::KPnpDevice(DEVICE_OBJECT* aDevice, KLowerDevice* aLower) : mDevice(aDevice), mLower(aLower) {}

KPnpDevice::~KPnpDevice() {
  if (!mInterface.empty()) IoSetDeviceInterfaceState(mInterface, 0);
}

NTSTATUS KPnpDevice::SetDeviceInterface(const GUID& aClass) {
  return IoRegisterDeviceInterface(mDevice, &aClass, nullptr, &mInterface);
}

NTSTATUS KPnpDevice::Pnp(IRP* aIrp) {
  tbkernel::AssertIrqlIs(PASSIVE_LEVEL, "plug-and-play request at PASSIVE_LEVEL");
  NTSTATUS lStatus = STATUS_SUCCESS;
  switch (aIrp->mStack.MinorFunction) {
    case IRP_MN_START_DEVICE:
      lStatus = OnStartDevice(aIrp);
      // A failed start leaves the state and the interface as they were and reports the hook's
      // status.
      if (NT_SUCCESS(lStatus)) {
        mState = State::STARTED;
        if (!mInterface.empty()) IoSetDeviceInterfaceState(mInterface, 1);
      }
      break;
    case IRP_MN_STOP_DEVICE:
      // The interface goes down first, so it is no longer listed while the hook takes the device
      // apart. The state changes even when the hook reports a failure.
      if (!mInterface.empty()) IoSetDeviceInterfaceState(mInterface, 0);
      lStatus = OnStopDevice(aIrp);
      mState = State::STOPPED;
      break;
    case IRP_MN_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
      if (!mInterface.empty()) IoSetDeviceInterfaceState(mInterface, 0);
      lStatus = OnRemoveDevice(aIrp);
      mState = State::REMOVED;
      break;
    default:
      // Returns directly because the packet now belongs to the lower device; reaching the Complete
      // call below would complete it a second time.
      return mLower != nullptr ? mLower->Call(aIrp) : Complete(aIrp, STATUS_SUCCESS);
  }
  return Complete(aIrp, lStatus);
}

NTSTATUS KPnpDevice::Power(IRP* aIrp) {
  PoStartNextPowerIrp(aIrp);
  return mLower != nullptr ? mLower->PnpPowerCall(aIrp) : Complete(aIrp, STATUS_SUCCESS);
}

NTSTATUS KPnpDevice::SystemControl(IRP* aIrp) {
  return mLower != nullptr ? mLower->Call(aIrp) : Complete(aIrp, STATUS_SUCCESS);
}
