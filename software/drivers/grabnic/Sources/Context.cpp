/*
 * Holds the state of one device connection that several file handles can share. Each handle owns a
 * slot with its own interrupt FIFO, while the answer FIFO, the channels and the retry engine serve
 * them all. Initialize has to succeed before the interrupt FIFOs are used. Local and device
 * addresses are kept twice, here for matching packets and in mRetryEngine for its own use, so the
 * setters write both.
 */
#include "Context.h"

#include "IGMP.h"
#include "KernelInterlocked.h"
#include "TbDriverStatus.h"

Context::Context(FILE_OBJECT* aFileObject, ULONG aAnswerTimeoutMs, PacketEngine* aEngine,
                 RequestManager* aManager)
    : mChannels(aManager, &mRetryEngine), mPacketEngine(aEngine) {
  mAnswerFifo.SetTimeout(aAnswerTimeoutMs);
  mRetryEngine.mPacketEngine = aEngine;
  mRetryEngine.mLocalPortBase = DEFAULT_PORT_BASE;
  for (HandleSlot& lSlot : mSlots) lSlot.mIrqFifo.SetTimeout(IRQ_FIFO_TIMEOUT_MS);
  // The creator takes the first slot at once, so the context counts as having a handle from the
  // start.
  mSlots[0].mFileObject = aFileObject;
}

Context::~Context() {
  Cleanup();
  if (mMulticastRegistration != MulticastFilter::NO_SLOT) {
    // The leave message is sent only if a transmit buffer can be had; the filter slot is given
    // back in either case.
    void* lBuffer = mPacketEngine != nullptr ? mPacketEngine->LockTxBuffer(false) : nullptr;
    if (lBuffer != nullptr) {
      IGMP lLeave(static_cast<UCHAR*>(lBuffer), mPacketEngine->GetTxBufferSize());
      lLeave.Init(IGMP_LEAVE_GROUP, mLocalMac, mLocalIp, mMulticastGroup);
      mPacketEngine->ReleaseTxBuffer(lBuffer, lLeave.GetSize(), false);
    }
    if (mMulticastFilter != nullptr) mMulticastFilter->RemoveMulticastGroup(mMulticastRegistration);
    mMulticastRegistration = MulticastFilter::NO_SLOT;
  }
}

// Stops at the first failure and leaves earlier FIFOs allocated; ContextList::CreateContext then
// destroys the whole context.
ULONG Context::Initialize() {
  for (HandleSlot& lSlot : mSlots) {
    ULONG lStatus = lSlot.mIrqFifo.Allocate(IRQ_FIFO_SIZE, NonPagedPool);
    if (lStatus != TB_STATUS_SUCCESS) return lStatus;
  }
  return TB_STATUS_SUCCESS;
}

// Adds open handles to outstanding references: two handles and one ContextPtr give 3.
LONG Context::GetUseCount() const {
  LONG lCount = ReadAcquire(&mUseCount);  // ContextPtrs of other threads change it
  for (const HandleSlot& lSlot : mSlots) lCount += lSlot.mFileObject != nullptr ? 1 : 0;
  return lCount;
}

bool Context::HasHandles() const {
  for (const HandleSlot& lSlot : mSlots) {
    if (lSlot.mFileObject != nullptr) return true;
  }
  return false;
}

bool Context::IsWaitingPacket() {
  return mAnswerFifo.GetWaitingReaders() > 0 || mChannels.IsRequestPending();
}

// The flags keep an address that was not yet learned from matching a packet.
bool Context::CompareEthAddress(const Ethernet::EthAddress& aAddress) const {
  return mConnected && mEthKnown && mDeviceMac == aAddress;
}

bool Context::CompareIPAddress(const IP::IPAddress& aAddress) const {
  return mConnected && mIpKnown && mDeviceIp == aAddress;
}

bool Context::CompareFileObject(const FILE_OBJECT* aFileObject) const {
  // Free slots hold null, so without this test a null file object would match one of them.
  if (aFileObject == nullptr) return false;
  for (const HandleSlot& lSlot : mSlots) {
    if (lSlot.mFileObject == aFileObject) return true;
  }
  return false;
}

Context::HandleSlot* Context::FindSlot(const FILE_OBJECT* aFileObject) {
  if (aFileObject == nullptr) return nullptr;
  for (HandleSlot& lSlot : mSlots) {
    if (lSlot.mFileObject == aFileObject) return &lSlot;
  }
  return nullptr;
}

// Each true result uses up one join. The group is registered with the filter first, and if that
// fails the count stays as it was, so a later call tries again.
bool Context::GetMulticastResend() {
  if (mJoinsToSend == 0) return false;
  if (mMulticastRegistration == MulticastFilter::NO_SLOT) {
    if (mMulticastFilter == nullptr) return false;
    mMulticastRegistration = mMulticastFilter->AddMulticastGroup(mMulticastGroup);
    if (mMulticastRegistration == MulticastFilter::NO_SLOT) return false;
  }
  --mJoinsToSend;
  return true;
}

void Context::Cleanup() {
  for (HandleSlot& lSlot : mSlots) lSlot.mIrqFifo.Reset();
}

// Joins left over from an earlier connection are dropped, and port 0 selects DEFAULT_PORT_BASE.
ULONG Context::Connect(bool aPointToPoint, USHORT aPort, bool aMulticast) {
  mJoinsToSend = 0;
  mConnected = true;
  mMulticastGroup = aMulticast ? aPort : NO_GROUP;
  mPointToPoint = aPointToPoint;
  mRetryEngine.mLocalPortBase = aPort != 0 ? aPort : DEFAULT_PORT_BASE;
  return TB_STATUS_SUCCESS;
}

ULONG Context::Connect(FILE_OBJECT* aFileObject) {
  HandleSlot* lSlot = nullptr;
  for (HandleSlot& lCandidate : mSlots) {
    if (lCandidate.mFileObject == nullptr) {
      lSlot = &lCandidate;
      break;
    }
  }
  if (lSlot == nullptr) return TB_STATUS_NO_MORE_CONTEXT;
  lSlot->mFileObject = aFileObject;
  // The slot may have served another handle; the new one must not read its leftover entries.
  lSlot->mIrqFifo.Reset();
  return TB_STATUS_SUCCESS;
}

void Context::Disconnect(FILE_OBJECT* aFileObject) {
  HandleSlot* lSlot = FindSlot(aFileObject);
  if (lSlot == nullptr) return;
  lSlot->mFileObject = nullptr;
  lSlot->mIrqFifo.Reset();
}

// Copies the data to every open handle and stops at the first FIFO that refuses it; slots before
// that one have it already. Without handles the result is true.
bool Context::IrqFifoPush(const UCHAR* aData, ULONG aLength) {
  for (HandleSlot& lSlot : mSlots) {
    if (lSlot.mFileObject != nullptr && !lSlot.mIrqFifo.Push2(aData, aLength)) return false;
  }
  return true;
}

ULONG Context::IrqFifoPop(FILE_OBJECT* aFileObject, UCHAR* aDestination, ULONG* aLength) {
  HandleSlot* lSlot = FindSlot(aFileObject);
  if (lSlot == nullptr) return 0xE8010000u;  // the caller is no user of this connection
  return lSlot->mIrqFifo.Pop(aDestination, aLength);
}

void Context::SetIrqFifoTimeout(FILE_OBJECT* aFileObject, ULONG aMilliseconds) {
  HandleSlot* lSlot = FindSlot(aFileObject);
  if (lSlot != nullptr) lSlot->mIrqFifo.SetTimeout(aMilliseconds);
}

// aFound tells an unknown channel from a packet that a known channel turned down, since both
// return false.
bool Context::ProcessDataPacket(ULONG aChannel, const UCHAR* aPayload, ULONG aLength, bool* aFound) {
  ChannelContext* lChannel = mChannels.Find(aChannel);
  *aFound = lChannel != nullptr;
  return lChannel != nullptr && lChannel->ProcessPacket(aPayload, aLength);
}

void Context::SetLocalAddresses(const Ethernet::EthAddress& aMac, const IP::IPAddress& aIp) {
  mLocalMac = aMac;
  mLocalIp = aIp;
  mRetryEngine.mLocalMac = aMac;
  mRetryEngine.mLocalIp = aIp;
}

void Context::SetDeviceEthAddress(const Ethernet::EthAddress& aAddress) {
  mDeviceMac = aAddress;
  mEthKnown = true;
  // The retry engine works from its own copy, which has to follow every change.
  mRetryEngine.mDeviceMac = aAddress;
}

void Context::SetDeviceIPAddress(const IP::IPAddress& aAddress) {
  mDeviceIp = aAddress;
  mIpKnown = true;
  mRetryEngine.mDeviceIp = aAddress;
}
