/*
 * Brings one network card up and down and completes the receive requests that ran on it.
 * StartSteps gains the registers, reads the card's address, loads the parameters stored under that
 * address, allocates queues and ring, connects the interrupt, and only then programs the card and
 * sets mStarted. A stop, a removal, a failed start and the destructor clear mStarted and go
 * through Invalidate, which silences the card and drains deferred work before the registers go.
 * CompleteRequest turns a receiver's result into the IRP's status, or keeps a high-memory request
 * going with its next buffer.
 */
#include "GrabNicDevice.h"

#include "FastMem.h"
#include "KEventLog.h"
#include "KernelInterlocked.h"
#include "KernelIrql.h"
#include "TbDriverControl.h"
#include "TbNic8254xRegisters.h"
#include "TbResultCodes.h"
#include "Win32Trace.h"

// Only wires the members together and writes one PCI configuration value. The register window is
// not available yet and a constructor has no status to return, so steps that can fail wait for
// StartSteps.
GrabNicDevice::GrabNicDevice(DEVICE_OBJECT* aDevice, KLowerDevice* aLower, const GrabNicResources& aResources)
    : GrabNicAdapter(aResources),
      KPnpDevice(aDevice, aLower),
      mArp(&mRing),
      mTracer("GrabNicDevice"),
      mDeviceStatistics(FastStats::ForUnit("GrabNicDevice", STAT_DEVICE_COUNTERS)),
      mReceiverStatistics(FastStats::ForUnit("DataReceiver", DataReceiver::STATISTICS_COUNTERS)),
      mRequestStatistics(FastStats::ForUnit("DataReceiverRequest", DataReceiverRequest::STAT_COUNTER_COUNT)),
      mResources(aResources) {
  mContexts.Init(this, &mRing, this);
  mContexts.SetStatistics(&mReceiverStatistics, &mRequestStatistics,
                          &FastStats::ForUnit("ChannelList", ChannelList::STAT_COUNTERS));
  mRing.InitDevice(this);
  mDetectQueue.SetTimeout(DETECT_QUEUE_WAIT_MS);
  mIcmpQueue.SetTimeout(ICMP_QUEUE_WAIT_MS);
  KeInitializeSpinLock(&mFilterLock);
  KeInitializeTimer(&mPollTimer);
  KeInitializeDpc(&mPollDpc, RequestWork, this);
  mCard.GetPciConfiguration().WriteUchar(PCI_LATENCY_TIMER, PCI_LATENCY);
  SetDeviceInterface(GUID_GRABNIC_DEVICE_INTERFACE);
}

// Repeats the stop sequence, so a device deleted without a stop or removal also goes quiet first.
// After an earlier Invalidate the interrupt flag is already clear, so the handler is not
// disconnected twice.
GrabNicDevice::~GrabNicDevice() {
  InterlockedExchange(&mStarted, 0);
  KeCancelTimer(&mPollTimer);
  Invalidate();
  KeFlushQueuedDpcs();  // no poll or interrupt work runs once the members start to go
}

void GrabNicDevice::LogEvent(ULONG aMessage, ULONG aStatus, ULONG aPlace, const std::string& aText) {
  KErrorLogEntry lEntry("GrabNicDevice", aMessage, static_cast<NTSTATUS>(aStatus), aPlace);
  lEntry.InsertString(aText);
  lEntry.Write();
}

// With the DHCP client off, the host address is the name server's configured one. With it on, the
// address exists only once FLAG_ADDRESS is set; until then this returns false and leaves aAddress
// untouched.
bool GrabNicDevice::GetHostAddress(IP::IPAddress& aAddress) const {
  if (!mParameters.mGeneral.mDhcpClientEnabled) {
    aAddress = mNameServer.GetServerAddress();
    return true;
  }
  if ((GetFlags() & FLAG_ADDRESS) == 0) return false;
  aAddress = GetAddress();
  return true;
}

bool GrabNicDevice::IsInHostSubnet(const IP::IPAddress& aAddress) const {
  IP::IPAddress lHost;
  if (!GetHostAddress(lHost)) return false;
  const IP::IPAddress& lMask =
      mParameters.mGeneral.mDhcpClientEnabled ? GetNetMask() : mNameServer.GetNetMask();
  for (int i = 0; i < 4; ++i) {
    if ((aAddress.mBytes[i] & lMask.mBytes[i]) != (lHost.mBytes[i] & lMask.mBytes[i])) return false;
  }
  return true;
}

// Needs mAdapterMac, which names the registry key, and must run before the queues and the ring are
// allocated, because their sizes come from here. A bad group is logged by name and does not stop
// the start.
void GrabNicDevice::LoadRegistryParameters() {
  std::vector<std::string> lReported;
  mParameters = LoadGrabNicParameters(mAdapterMac, lReported);
  mArp.LoadParameters(mParameters.mArp);
  mContexts.LoadParameters(mParameters.mContexts);
  mNameServer.LoadParameters(mParameters.mNameServer);
  mRing.LoadParameters(mParameters.mRing);
  mUdp.LoadParameters(mParameters.mUdp);
  mAddressTable = mParameters.mGeneral.mDHCPEnabled;
  if (mAddressTable && !mNameServer.LoadTable(mParameters.mTable)) lReported.emplace_back(GROUP_TABLE);
  for (const std::string& lGroup : lReported)
    LogEvent(MESSAGE_INVALID_PARAMETER, TB_STATUS_INVALID_PARAMETER, PLACE_PARAMETERS, lGroup);
}

void GrabNicDevice::ConfigureAdapter() {
  using namespace nic8254x;
  const GeneralParameters& lGeneral = mParameters.mGeneral;
  mRing.ConfigDevice();
  mRegisters.WriteUlong(TXDCTL, TXDCTL_VALUE);
  mRegisters.WriteUlong(TCTL, TCTL_VALUE);
  mRegisters.WriteUlong(CTRL, mCard.GetControl());
  mCard.SetRxIntDelay(RX_INTERRUPT_DELAY);
  // The register gets the low 12 bits of the size, which hold the whole range the parameter table
  // allows, up to 4095. Zero is written when the small packet interrupt is off.
  mRegisters.WriteUlong(RSRPD, lGeneral.mIntOnSmallPackets ? (lGeneral.mSmallPacketsSize & 0xFFF) : 0);
  mCard.SetInterruptMask(lGeneral.mIntOnSmallPackets);
  CFastMem::EnableSSE(lGeneral.mSseMemcpy, lGeneral.mSseBlockSize, lGeneral.mSsePrefetch);
  CFastMem::EnableMMX(lGeneral.mMmxMemcpy);
}

// Returns either a driver status or an NTSTATUS cast to ULONG, so callers compare with
// TB_STATUS_SUCCESS. A failure after the ring's allocation frees the ring here, because
// Invalidate, which OnStartDevice calls next, does not.
ULONG GrabNicDevice::StartSteps() {
  // The high-memory manager's work areas are prepared with its first request.
  if (mResources.mMemory == nullptr) return static_cast<ULONG>(STATUS_INSUFFICIENT_RESOURCES);
  if (mResources.mFunction == nullptr || !mResources.mHasRegisters)
    return static_cast<ULONG>(STATUS_INSUFFICIENT_RESOURCES);
  mRegisters.Initialize(mResources.mFunction);
  mCard.InitRegisters(&mRegisters);
  // The order is fixed by what each step needs: the address is read after Init0, the registry key
  // is built from that address, and Init1 takes its speed and FIFO mode from the parameters just
  // loaded.
  LONG lInit = mCard.Init0();
  if (lInit != 0) return static_cast<ULONG>(lInit);
  mCard.GetEthernetAddress(mAdapterMac.mBytes);
  LoadRegistryParameters();
  mCard.Init1(mParameters.mGeneral.mForceSpeed, mParameters.mGeneral.mIntelFifoMode);

  ULONG lStatus = mDetectQueue.Allocate(mParameters.mGeneral.mDetectQueueSize, NonPagedPool);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  mIcmpQueue.SetTimeout(ICMP_QUEUE_WAIT_MS);
  lStatus = mIcmpQueue.Allocate(ICMP_QUEUE_SIZE, NonPagedPool);
  if (lStatus != TB_STATUS_SUCCESS) return lStatus;

  lStatus = mRing.AllocMemory();
  if (lStatus != TB_STATUS_SUCCESS) {
    mRing.FreeMemory();
    return lStatus;
  }

  // The handler is connected before ConfigureAdapter sets the interrupt mask, so an interrupt let
  // through by the mask already has somewhere to go.
  NTSTATUS lConnect = mResources.mHasInterrupt
                          ? mCard.Connect(*mResources.mFunction, [this] { return ProcessInterrupt(); })
                          : STATUS_INSUFFICIENT_RESOURCES;
  if (!NT_SUCCESS(lConnect)) {
    mRing.FreeMemory();
    return static_cast<ULONG>(lConnect);
  }
  mInterruptConnected = true;

  ConfigureAdapter();
  IP::IPAddress lHost = mNameServer.GetServerAddress();
  mArp.SetOwnAddresses(mAdapterMac, lHost);
  mContexts.SetLocalAddresses(mAdapterMac, lHost);
  IP::IPAddress lEngineHost{};  // none until a lease, when the DHCP client gets one
  // The result is ignored on purpose: without a lease lEngineHost simply stays all zero.
  // OnAddrChange later replaces the address given to the ARP manager, the contexts and the
  // engines.
  GetHostAddress(lEngineHost);
  mEngines.SetLocalAddresses(mAdapterMac, lEngineHost);

  // Set before the timer is armed, so that the first poll pass does not take the device for a
  // stopped one. KeSetTimer fires once, so each further pass needs the timer armed again.
  InterlockedExchange(&mStarted, 1);
  KeCancelTimer(&mPollTimer);
  LARGE_INTEGER lDue;
  lDue.QuadPart = tbkernel::RelativeMs(mParameters.mGeneral.mPollingDelayMs);
  KeSetTimer(&mPollTimer, lDue, &mPollDpc);

  mClientRing.Open(true);
  if (mParameters.mGeneral.mDhcpClientEnabled) DhcpClient::Init(&mClientRing, mAdapterMac);
  LogEvent(MESSAGE_STARTED, TB_STATUS_SUCCESS, PLACE_START, "");
  return TB_STATUS_SUCCESS;
}

NTSTATUS GrabNicDevice::OnStartDevice(IRP*) {
  ULONG lStatus = StartSteps();
  if (lStatus != TB_STATUS_SUCCESS) {
    InterlockedExchange(&mStarted, 0);
    KeCancelTimer(&mPollTimer);
    Invalidate();
    return static_cast<NTSTATUS>(lStatus);
  }
  // Driver statuses are customer codes; the kit wants a success it knows.
  return STATUS_SUCCESS;
}

// Can be called in any state, since each half is guarded by what was really set up. Callers clear
// mStarted first; otherwise running work could keep arming the timer beyond the two rounds below.
void GrabNicDevice::Invalidate() {
  mClientRing.Open(false);
  if (mRegisters.IsValid()) {
    // The card is silenced while its handler is still connected, so it does not raise an interrupt
    // that nobody answers.
    mCard.DisableInterrupt();
    mCard.Clean();
  }
  if (mInterruptConnected) {
    mCard.Disconnect();
    mInterruptConnected = false;
  }
  // Work already queued or running still reads the registers, and may arm the poll timer once
  // more before it sees the device stopped: let it end, and the work that timer brings, before
  // the window goes.
  for (int lRound = 0; lRound < 2; ++lRound) {
    KeCancelTimer(&mPollTimer);
    KeFlushQueuedDpcs();
  }
  mRegisters.Invalidate();
}

NTSTATUS GrabNicDevice::OnStopDevice(IRP*) {
  InterlockedExchange(&mStarted, 0);
  KeCancelTimer(&mPollTimer);
  // A pass already running finishes before the registers go; the next one sees the stop.
  KeFlushQueuedDpcs();
  Invalidate();
  return STATUS_SUCCESS;
}

NTSTATUS GrabNicDevice::OnRemoveDevice(IRP*) {
  InterlockedExchange(&mStarted, 0);
  KeCancelTimer(&mPollTimer);
  KeFlushQueuedDpcs();  // as for a stop
  Invalidate();
  KeFlushQueuedDpcs();
  // Freed last, once the card is disabled and queued work has drained, since both may still use
  // the ring's buffers until then.
  mRing.FreeMemory();
  return STATUS_SUCCESS;
}

void GrabNicDevice::OnAddrChange() {
  mArp.SetOwnAddresses(mAdapterMac, GetAddress());
  // The connections' resend requests and the engines' images leave from the new address as well.
  mContexts.SetLocalAddresses(mAdapterMac, GetAddress());
  mEngines.SetLocalAddresses(mAdapterMac, GetAddress());
}

void GrabNicDevice::CompleteRequest(PVOID aRequestToken, ULONG aResult, ULONG aByteCount) {
  mDeviceStatistics.Increment(STAT_COMPLETE_REQUEST);
  {
    // The position in this list selects the counter: result 12 is at index 2 and counts in slot 2,
    // while a value not listed, such as 5, counts in slot 10.
    const ULONG kResults[] = {0, 1, 12, 17, 19, 27, 30, 37, 39, 38};
    ULONG lSlot = 10;  // any other
    for (ULONG i = 0; i < 10; ++i) {
      if (kResults[i] == aResult) lSlot = i;
    }
    mDeviceStatistics.Increment(STAT_COMPLETED_BY_RESULT + lSlot);
  }
  IRP* lIrp = static_cast<IRP*>(aRequestToken);
  if (lIrp->mStack.MajorFunction == IRP_MJ_DEVICE_CONTROL &&
      lIrp->mStack.Parameters.DeviceIoControl.IoControlCode == IOCTL_READ_TO_HIGH_MEM) {
    // The same request goes on with the next buffer of its sequence while there is one.
    // A buffer that cannot be had ends the request with the last receive's result; so does an
    // abort, which would otherwise only move the request on to the next buffer.
    const bool lUnlocked = mHighMemory.UnlockCurrentBuffer(aResult, aByteCount) == TB_STATUS_SUCCESS;
    if (lUnlocked && aResult == TB_RESULT_ABORTED) mHighMemory.StopRequest();
    // The tests run in this order because the sequence may only advance once the finished buffer
    // is unlocked. When the next buffer is accepted the IRP stays pending and this method runs
    // again for it; after the last buffer the code falls through and completes the IRP.
    if (lUnlocked && aResult != TB_RESULT_ABORTED && mHighMemory.GoToNextBuffer() &&
        HandHighMemoryBuffer(lIrp) == TB_STATUS_SUCCESS)
      return;
  }
  // A result without a case below is reported as unexpected. Byte counts survive only for a good
  // image and for the three kinds of damaged one: 5000 bytes with missing packets report 5000,
  // while 5000 bytes with a timeout report 0.
  ULONG lStatus = TB_STATUS_UNEXPECTED_ERROR;
  bool lKeepBytes = false;
  switch (aResult) {
    case TB_RESULT_OK: lStatus = TB_STATUS_SUCCESS; lKeepBytes = true; break;
    case TB_RESULT_ABORTED: lStatus = TB_STATUS_ABORTED; break;
    case TB_RESULT_DEVICE_ERROR: lStatus = TB_STATUS_DEVICE_ERROR; break;
    case TB_RESULT_INTERNAL_ERROR: lStatus = TB_STATUS_INTERNAL_ERROR; break;
    case TB_RESULT_NETWORK_ERROR: lStatus = TB_STATUS_NETWORK_ERROR; break;
    case TB_RESULT_OVERFLOW: lStatus = TB_STATUS_OVERFLOW; break;
    case TB_RESULT_TIMEOUT: lStatus = TB_STATUS_TIMEOUT; break;
    case TB_RESULT_IMAGE_ERROR: lStatus = TB_STATUS_IMAGE_ERROR; lKeepBytes = true; break;
    case TB_RESULT_CORRUPTED_IMAGE: lStatus = TB_STATUS_CORRUPTED_IMAGE; lKeepBytes = true; break;
    case TB_RESULT_MISSING_PACKETS: lStatus = TB_STATUS_MISSING_PACKETS; lKeepBytes = true; break;
    default: break;
  }
  lIrp->IoStatus.Status = static_cast<NTSTATUS>(lStatus);
  lIrp->IoStatus.Information = lKeepBytes ? aByteCount : 0;
  IoCompleteRequest(lIrp, 8);
}
