// The handles and their connections: create, cleanup and close, IOCTL_CONNECT with sharing by
// up to four handles, and the check of a device's addresses before a request sends to it.
#include <cstdint>
#include <cstring>

#include "GrabNicDevice.h"
#include "KernelInterlocked.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"

namespace {

// Create stores a plain number in FsContext2, not a pointer, so it is read back by casts and must
// not be dereferenced. It names the handle to mUdp.
ULONG OwnerOf(const FILE_OBJECT* aFile) {
  return static_cast<ULONG>(reinterpret_cast<uintptr_t>(aFile->FsContext2));
}

// Status and byte count go into the IRP before IoCompleteRequest, because the IRP no longer
// belongs to the driver afterwards. For the same reason the result comes from the argument and not
// from the IRP.
NTSTATUS Complete(IRP* aIrp, ULONG aStatus, ULONG_PTR aBytes = 0) {
  aIrp->IoStatus.Status = static_cast<NTSTATUS>(aStatus);
  aIrp->IoStatus.Information = aBytes;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
  return static_cast<NTSTATUS>(aStatus);
}

}  // namespace

// InterlockedIncrement returns the raised value, so two creates at the same time get different
// numbers. If no context can be made, the create fails with the status of CreateContext.
NTSTATUS GrabNicDevice::Create(IRP* aIrp) {
  mTracer.SetPoint(TRACE_CREATE);
  FILE_OBJECT* lFile = aIrp->mStack.FileObject;
  // The handle's number as the UDP ports know their opener.
  ULONG lOwner = static_cast<ULONG>(InterlockedIncrement(&mNextOwner));
  lFile->FsContext2 = reinterpret_cast<PVOID>(static_cast<uintptr_t>(lOwner));
  ULONG lStatus = mContexts.CreateContext(lFile);
  TraceStep(TRACE_CREATE, STEP_CONNECTION);
  return Complete(aIrp, lStatus);
}

// Cleanup comes when the last user handle to the file object is closed, and Close follows later.
// The context is told but stays attached to the file object, because Close still has to find it
// there.
NTSTATUS GrabNicDevice::CleanUp(IRP* aIrp) {
  mTracer.SetPoint(TRACE_CLEAN_UP);
  ContextPtr lContext = mContexts.FindContext(aIrp->mStack.FileObject);
  if (!lContext) {
    LogEvent(MESSAGE_INTERNAL_ERROR, TB_STATUS_INTERNAL_ERROR, PLACE_CLEANUP, "GrabNicDevice::CleanUp");
    return Complete(aIrp, TB_STATUS_INTERNAL_ERROR);
  }
  TraceStep(TRACE_CLEAN_UP, STEP_CONNECTION);
  lContext->Cleanup();
  return Complete(aIrp, STATUS_SUCCESS);
}

// The handle gives up its UDP ports and engines first, then leaves its connection. A connection
// shared with other handles lives on, as the work started below ends requests just for contexts
// without handles.
NTSTATUS GrabNicDevice::Close(IRP* aIrp) {
  mTracer.SetPoint(TRACE_CLOSE);
  FILE_OBJECT* lFile = aIrp->mStack.FileObject;
  ContextPtr lContext = mContexts.FindContext(lFile);
  if (!lContext) {
    LogEvent(MESSAGE_INTERNAL_ERROR, TB_STATUS_INTERNAL_ERROR, PLACE_CLOSE, "GrabNicDevice::Close");
    return Complete(aIrp, TB_STATUS_INTERNAL_ERROR);
  }
  TraceStep(TRACE_CLOSE, STEP_CONNECTION);
  mUdp.Close(OwnerOf(lFile));
  mEngines.Close(lFile);
  lContext->Disconnect(lFile);
  // This reference is dropped before the unused contexts are removed, so that Close itself does
  // not still hold the one it has just left.
  lContext.Reset();
  // The last handle of a connection ends its pending receives, and the connections and
  // engines no handle uses go, inside the device's work: no receive pass holds them there.
  // The close waits for that work, so what the connection held (its multicast group among
  // it) is given back when the close returns, even while a pass was running.
  CallFromPassiveAndWait(WORK_ABORT_UNUSED);
  TraceStep(TRACE_CLOSE, STEP_PENDED);
  mContexts.Clean();
  mEngines.Clean();
  return Complete(aIrp, STATUS_SUCCESS);
}

// GetContext is asked for index 0, 1, 2 and so on until it gives an empty pointer. Clean waits
// until the walk is over, as removing a context inside the loop could shift the indexes and skip
// one.
void GrabNicDevice::AbortUnusedConnections() {
  mTracer.SetPoint(TRACE_ABORT_UNUSED_CONNECTIONS);
  for (ULONG i = 0;; ++i) {
    ContextPtr lContext = mContexts.GetContext(i);
    if (!lContext) break;
    if (!lContext->HasHandles()) {
      lContext->GetChannels().AbordPendingRequest();
      TraceStep(TRACE_ABORT_UNUSED_CONNECTIONS, STEP_CONNECTION);
    }
  }
  mContexts.Clean();
  EngineWork(SendOperation::REASON_POLL);
  TraceStep(TRACE_ABORT_UNUSED_CONNECTIONS, STEP_ENGINES);
}

// DispatchControl passes the same buffer as input and output, so the request is read into lInput
// before the answer overwrites it. A handle that is already connected goes to Reconnect, any other
// to ConnectNew.
ULONG GrabNicDevice::IoctlConnect(FILE_OBJECT* aFile, const UCHAR* aInput, ULONG aInputLength, UCHAR* aOutput,
                                  ULONG aOutputLength, ULONG* aBytes) {
  *aBytes = 0;
  ContextPtr lContext = mContexts.FindContext(aFile);
  if (!lContext) {
    LogEvent(MESSAGE_INTERNAL_ERROR, TB_STATUS_INTERNAL_ERROR, PLACE_CONNECT, "GrabNicDevice::IoctlConnect");
    return TB_STATUS_INTERNAL_ERROR;
  }
  IoctlConnectInput lInput;
  if (!TbReadConnectInput(aInput, aInputLength, lInput)) return TB_STATUS_INVALID_ARGUMENT;
  // Reconnect does not touch this flag, so a repeated connect answers 0 even on a handle that
  // shares its connection.
  bool lShared = false;
  ULONG lStatus;
  if (lContext->IsConnected()) {
    lStatus = Reconnect(*lContext.Get(), lInput);
  } else {
    lStatus = ConnectNew(aFile, lContext, lInput, &lShared);
    // Share may have moved the handle to another context and left its own without a handle. The
    // reference goes first, so that Clean can drop that context.
    lContext.Reset();
    mContexts.Clean();
  }
  // A failed connect answers nothing.
  if (lStatus == TB_STATUS_SUCCESS && aOutput != nullptr && aOutputLength >= sizeof(IoctlConnectOutput)) {
    ULONG lFlag = lShared ? 1 : 0;
    std::memcpy(aOutput, &lFlag, sizeof(lFlag));
    *aBytes = sizeof(IoctlConnectOutput);
  }
  return lStatus;
}

// The handle joins the found context before it leaves its own. If that connect is refused, for
// instance because the connection has no room for another handle, the handle keeps its own context
// and can try again.
ULONG GrabNicDevice::Share(FILE_OBJECT* aFile, Context& aOwn, ContextPtr aFound, bool* aShared) {
  if (!mParameters.mGeneral.mDeviceSharing) return TB_STATUS_ALREADY_IN_USE;
  ULONG lStatus = aFound->Connect(aFile);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  aOwn.Disconnect(aFile);  // the handle's own context goes as unused
  *aShared = true;
  return TB_STATUS_SUCCESS;
}

// The MAC address is looked up first, then the IP address, then a point-to-point context if
// neither was given. The first match ends in Share, and without a match the handle's own context
// becomes the new connection. lAnyDevice stays true just when the caller gave no address.
ULONG GrabNicDevice::ConnectNew(FILE_OBJECT* aFile, ContextPtr& aContext, const IoctlConnectInput& aInput,
                                bool* aShared) {
  Context& lContext = *aContext.Get();
  const bool lClient = mParameters.mGeneral.mDhcpClientEnabled;
  bool lAnyDevice = true;
  Ethernet::EthAddress lMac;
  std::memcpy(lMac.mBytes, aInput.mEthAddress, 6);
  IP::IPAddress lIp;
  std::memcpy(lIp.mBytes, aInput.mIPAddress, 4);

  switch (aInput.mEthAddressState) {
    case IOCTL_CONNECT_ETH_ANY: lContext.SetTakesMacFromBootp(true); break;
    case IOCTL_CONNECT_ETH_GIVEN: {
      // The search runs before the address is set on the handle's own context, which it could
      // otherwise find. The IP address below follows the same order.
      ContextPtr lFound = mContexts.FindContext(lMac);
      if (lFound) return Share(aFile, lContext, std::move(lFound), aShared);
      lAnyDevice = false;
      lContext.SetTakesMacFromBootp(true);
      lContext.SetDeviceEthAddress(lMac);
      break;
    }
    case IOCTL_CONNECT_ETH_UNKNOWN: break;
    default: return TB_STATUS_INVALID_ARGUMENT;
  }
  switch (aInput.mIPAddressState) {
    case IOCTL_CONNECT_IP_GIVEN: {
      ContextPtr lFound = mContexts.FindContext(lIp);
      if (lFound) return Share(aFile, lContext, std::move(lFound), aShared);
      lAnyDevice = false;
      lContext.SetDeviceIPAddress(lIp);
      break;
    }
    case IOCTL_CONNECT_IP_UNKNOWN: break;
    default: return TB_STATUS_INVALID_ARGUMENT;
  }
  if (lAnyDevice) {
    ContextPtr lFound = mContexts.FindPointToPointContext();
    if (lFound) return Share(aFile, lContext, std::move(lFound), aShared);
  }
  // Something must lead to the device. IOCTL_CONNECT_ETH_UNKNOWN with IOCTL_CONNECT_IP_UNKNOWN
  // leaves nothing and is refused, while IOCTL_CONNECT_ETH_ANY passes, because a BOOTP request can
  // still supply the MAC address.
  if (!lContext.TakesMacFromBootp() && !lContext.IsEthAddressKnown() && !lContext.IsIPAddressKnown())
    return TB_STATUS_INVALID_ARGUMENT;
  if (lContext.IsEthAddressKnown() && lContext.IsIPAddressKnown() && !lClient) RecordPair(lContext);
  if (!lContext.IsEthAddressKnown() && !lContext.IsIPAddressKnown()) {
    // As a DHCP client the driver hands out no addresses, so it has no pool to reserve one from.
    if (lClient) return TB_STATUS_INVALID_ARGUMENT;
    // The address is reserved, so the pool never hands it to another device meanwhile; the
    // device that answers to it takes the reservation over.
    IP::IPAddress lAddress = mNameServer.AllocateAddress(NextReservationKey());
    if (lAddress == NameServer::INVALID_ADDRESS) return TB_STATUS_NO_IP_ADDRESS;
    lContext.SetDeviceIPAddress(lAddress);
  }
  // A group of 0 means no multicast, whether the caller did not ask to join or named group 0.
  // Otherwise the number is also the first of the 16 UDP ports that RouteUDP takes as the
  // connection's channels.
  const USHORT lGroup = aInput.mJoinGroup != 0 ? aInput.mMulticastGroup : 0;
  lContext.Connect(lAnyDevice, lGroup, lGroup != 0);
  if (lGroup != 0) lContext.SetMulticastResendCount(2);
  return TB_STATUS_SUCCESS;
}

// Fills in what the connection does not know yet and refuses an address that differs from a known
// one. With the MAC address known and the IP address not, a call with the same MAC address and a
// new IP address sets the latter.
ULONG GrabNicDevice::Reconnect(Context& aContext, const IoctlConnectInput& aInput) {
  switch (aInput.mEthAddressState) {
    case IOCTL_CONNECT_ETH_ANY:
    case IOCTL_CONNECT_ETH_UNKNOWN: break;
    case IOCTL_CONNECT_ETH_GIVEN: {
      Ethernet::EthAddress lMac;
      std::memcpy(lMac.mBytes, aInput.mEthAddress, 6);
      if (aContext.IsEthAddressKnown()) {
        if (!(aContext.GetDeviceEthAddress() == lMac)) return TB_STATUS_INVALID_ARGUMENT;
      } else {
        aContext.SetDeviceEthAddress(lMac);
      }
      break;
    }
    default: return TB_STATUS_INVALID_ARGUMENT;
  }
  switch (aInput.mIPAddressState) {
    case IOCTL_CONNECT_IP_UNKNOWN: return TB_STATUS_SUCCESS;
    case IOCTL_CONNECT_IP_GIVEN: {
      IP::IPAddress lIp;
      std::memcpy(lIp.mBytes, aInput.mIPAddress, 4);
      if (aContext.IsIPAddressKnown()) return aContext.GetDeviceIPAddress() == lIp ? TB_STATUS_SUCCESS
                                                                                  : TB_STATUS_INVALID_ARGUMENT;
      aContext.SetDeviceIPAddress(lIp);
      return TB_STATUS_SUCCESS;
    }
    default: return TB_STATUS_INVALID_ARGUMENT;
  }
}

// Both addresses must be known, and the callers make sure that the driver is not a DHCP client. An
// address outside the host's subnet is passed over without an error.
void GrabNicDevice::RecordPair(const Context& aContext) {
  if (IsInHostSubnet(aContext.GetDeviceIPAddress()))
    mNameServer.AddAddress(aContext.GetDeviceEthAddress(), aContext.GetDeviceIPAddress(), true);
}

Ethernet::EthAddress GrabNicDevice::NextReservationKey() {
  // A group address: no device sends from one, so no requester ever matches a reservation.
  ULONG lNumber = ++mReservations;
  // The number fills the last four bytes, high byte first: reservation 1 gives 03:00:00:00:00:01
  // and reservation 258 gives 03:00:00:00:01:02. The lowest bit of 0x03 marks a group address.
  return Ethernet::EthAddress{{0x03, 0x00, static_cast<UCHAR>(lNumber >> 24), static_cast<UCHAR>(lNumber >> 16),
                               static_cast<UCHAR>(lNumber >> 8), static_cast<UCHAR>(lNumber)}};
}

// On success both addresses of the device are known. ConnectNew leaves at least one of them known,
// so a missing IP address comes from the pool and a missing MAC address from ARP. The three
// counters show how many calls came, found a link and needed ARP.
ULONG GrabNicDevice::VerifyDeviceEthernetAddress(Context& aContext) {
  mDeviceStatistics.Increment(STAT_VERIFY_DEVICE);
  if (!mCard.IsLinkPresent()) return TB_STATUS_LINK_DOWN;
  mDeviceStatistics.Increment(STAT_VERIFY_DEVICE + 1);
  const bool lClient = mParameters.mGeneral.mDhcpClientEnabled;
  if (aContext.IsEthAddressKnown()) {
    if (aContext.IsIPAddressKnown()) return TB_STATUS_SUCCESS;
    if (lClient) return TB_STATUS_NO_IP_ADDRESS;
    IP::IPAddress lAddress = mNameServer.AllocateAddress(aContext.GetDeviceEthAddress());
    if (lAddress == NameServer::INVALID_ADDRESS) return TB_STATUS_NO_IP_ADDRESS;
    aContext.SetDeviceIPAddress(lAddress);
    return TB_STATUS_SUCCESS;
  }
  mDeviceStatistics.Increment(STAT_VERIFY_DEVICE + 2);
  Ethernet::EthAddress lMac;
  ULONG lStatus = mArp.GetEthAddress(aContext.GetDeviceIPAddress(), lMac);
  // Both success codes are accepted here; any other status goes back to the caller and the MAC
  // address stays unknown.
  if (lStatus != TB_STATUS_SUCCESS && lStatus != static_cast<ULONG>(STATUS_SUCCESS)) return lStatus;
  aContext.SetDeviceEthAddress(lMac);
  // With the pair recorded, a later BOOTP request from this MAC address can be answered with the
  // address the connection already uses.
  if (!lClient) RecordPair(aContext);
  return TB_STATUS_SUCCESS;
}
