/*
 * Runs the receive descriptor ring of an 8254x network adapter and lends out one transmit buffer
 * at a time. LoadParameters, AllocMemory and ConfigDevice belong in that order: the parameters
 * size the buffers, and the adapter is then told where they are. LockRxBuffer, GetRxLength and
 * ReleaseRxBuffer share mRxIndex and take no lock here, so their callers have to be serialized. On
 * the transmit side a successful LockTxBuffer keeps the spin lock until ReleaseTxBuffer.
 */
#include "GrabNicRing.h"

#include <algorithm>
#include <atomic>

#include "ParameterClamp.h"
#include "TbDriverStatus.h"
#include "TbNic8254xRegisters.h"
#include "Win32Trace.h"

using namespace nic8254x;

namespace {

constexpr ULONG MIN_RX_DESCRIPTOR_BYTES = 4096;
constexpr UCHAR RX_STATUS_MASK = 0x1B;
constexpr UCHAR RX_STATUS_GOOD = RXD_STAT_DD | RXD_STAT_EOP;

struct BufferSizeCode {
  ULONG mUpTo;
  ULONG mBits;  // BSEX and BSIZE
  ULONG mControllerSize;
};

constexpr BufferSizeCode kBufferSizes[] = {
    {256, 3u << 16, 256},
    {512, 2u << 16, 512},
    {1024, 1u << 16, 1024},
    {2048, 0, 2048},
    {4096, RCTL_BSEX | (3u << 16), 4096},
    {8192, RCTL_BSEX | (2u << 16), 8192},
    {0xFFFFFFFF, RCTL_BSEX | (1u << 16), 16384},
};

// The limits ascend, so the first entry that fits is the smallest one: 1500 gives the 2048 entry.
// The last limit is the largest ULONG, so the loop finds an entry for every size.
const BufferSizeCode& CodeFor(ULONG aSize) {
  for (const BufferSizeCode& lCode : kBufferSizes) {
    if (aSize <= lCode.mUpTo) return lCode;
  }
  return kBufferSizes[std::size(kBufferSizes) - 1];
}

}  // namespace

bool RingParameters::Clamp() {
  // The results are joined with &= and not &&, so a value out of range does not keep the later
  // ones from being clamped.
  bool lInRange = ClampValue<ULONG>(mIntThreshold, 0, 2);
  lInRange &= ClampValue<ULONG>(mRxBufferQty, 16, 1024);
  lInRange &= ClampValue<ULONG>(mRxBufferSize, 256, 16384);
  lInRange &= ClampValue<ULONG>(mTxBufferSize, 1024, 16384);
  return lInRange;
}

GrabNicRing::GrabNicRing(KDmaAdapter* aAdapter, KMemoryRange* aRegisters, Card* aCard)
    : mAdapter(aAdapter), mRegisters(aRegisters), mCard(aCard) {
  KeInitializeSpinLock(&mTxLock);
  mTxRing.InitDmaAdapter(aAdapter);
  mTxRing.InitMemory(aRegisters);
  mTxRing.InitBufferSize(mParameters.mTxBufferSize);
}

GrabNicRing::~GrabNicRing() { FreeMemory(); }

// Changes the quantity by which ReleaseRxBuffer wraps, but not the buffers already allocated:
// AllocMemory and ConfigDevice have to follow before frames are taken again.
bool GrabNicRing::LoadParameters(const RingParameters& aParameters) {
  mParameters = aParameters;
  bool lInRange = mParameters.Clamp();
  mTxRing.InitBufferSize(mParameters.mTxBufferSize);
  return lInRange;
}

// The controller fills buffers by its own size steps: with 3000 configured it may write 4096
// bytes, so AllocMemory has to use this value and not the configured one.
ULONG GrabNicRing::GetControllerBufferSize() const {
  return CodeFor(mParameters.mRxBufferSize).mControllerSize;
}

ULONG GrabNicRing::GetReceiveControl() const {
  return RCTL_BASE | ((mParameters.mIntThreshold & 3) << 8) |
         CodeFor(mParameters.mRxBufferSize).mBits;
}

ULONG GrabNicRing::AllocMemory() {
  FreeMemory();
  ULONG lCount = mParameters.mRxBufferQty;
  mRxDescriptors = mAdapter->AllocateCommonBuffer(
      std::max(lCount * DESCRIPTOR_SIZE, MIN_RX_DESCRIPTOR_BYTES), false);
  if (!mRxDescriptors) return TB_STATUS_NOT_ENOUGH_MEMORY;
  ULONG lBufferSize = GetControllerBufferSize() + RX_FRAME_OFFSET;
  // Rejected buffers stay allocated while the loop runs, so that the allocator cannot hand out the
  // same range again.
  std::vector<std::unique_ptr<KCommonBuffer>> lSetAside;
  mRxBuffers.clear();
  mRxBuffers.reserve(lCount);
  mSetAside = 0;
  while (mRxBuffers.size() < lCount) {
    auto lBuffer = mAdapter->AllocateCommonBuffer(lBufferSize, true);
    if (!lBuffer) return TB_STATUS_NOT_ENOUGH_MEMORY;
    PHYSICAL_ADDRESS lStart = lBuffer->LogicalAddress();
    // Compares 64K block numbers: a start of 0x1FF00 and an end of 0x20700 give 1 and 2, so that
    // buffer is set aside.
    if (mParameters.mDma64KProtect && (lStart >> 16) != ((lStart + lBufferSize) >> 16)) {
      if (lSetAside.size() >= 2 * lCount) return TB_STATUS_NOT_ENOUGH_MEMORY;
      lSetAside.push_back(std::move(lBuffer));  // freed when the allocation ends
      ++mSetAside;
      continue;
    }
    mRxBuffers.push_back(std::move(lBuffer));
  }
  auto* lDescriptors = static_cast<UCHAR*>(mRxDescriptors->VirtualAddress());
  for (ULONG i = 0; i < lCount; ++i) {
    // The frame starts RX_FRAME_OFFSET bytes into the buffer, while LockRxBuffer returns the
    // buffer's start, so readers have to add the same offset.
    PHYSICAL_ADDRESS lAddress = mRxBuffers[i]->LogicalAddress() + RX_FRAME_OFFSET;
    for (int b = 0; b < 8; ++b) {
      lDescriptors[i * DESCRIPTOR_SIZE + b] = static_cast<UCHAR>(lAddress >> (8 * b));
    }
  }
  mRxIndex = 0;
  mDiscardUntilEop = false;
  return mTxRing.Initialize();
}

void GrabNicRing::FreeMemory() {
  mRxBuffers.clear();
  mRxDescriptors.reset();
}

void GrabNicRing::ConfigDevice() {
  for (ULONG i = 0; i < 128; ++i) mRegisters->WriteUlong(MTA + 4 * i, 0);
  PHYSICAL_ADDRESS lRx = mRxDescriptors ? mRxDescriptors->LogicalAddress() : 0;
  mRegisters->WriteUlong(RDBAL, static_cast<ULONG>(lRx));
  mRegisters->WriteUlong(RDBAH, static_cast<ULONG>(lRx >> 32));
  mRegisters->WriteUlong(RDLEN, mParameters.mRxBufferQty * DESCRIPTOR_SIZE);
  mRegisters->WriteUlong(RDH, 0);
  // One descriptor is kept back, because equal head and tail would mean that the controller owns
  // none.
  mRegisters->WriteUlong(RDT, mParameters.mRxBufferQty - 1);
  mRegisters->WriteUlong(RXDCTL, RXDCTL_VALUE);
  mRegisters->WriteUlong(RCTL, GetReceiveControl());
  PHYSICAL_ADDRESS lTx = mTxRing.GetDescVectorAddrP();
  mRegisters->WriteUlong(TDBAL, static_cast<ULONG>(lTx));
  mRegisters->WriteUlong(TDBAH, static_cast<ULONG>(lTx >> 32));
  mRegisters->WriteUlong(TDLEN, mTxRing.GetDescVectorSize());
  mRegisters->WriteUlong(TDH, 0);
  mRegisters->WriteUlong(TDT, 0);
}

const KCommonBuffer* GrabNicRing::GetRxBuffer(ULONG aIndex) const {
  return aIndex < mRxBuffers.size() ? mRxBuffers[aIndex].get() : nullptr;
}

// Null means that no frame is ready or that a bad descriptor was just given back. The caller tells
// them apart by a change in the error count, and in the second case should call again.
const UCHAR* GrabNicRing::LockRxBuffer() {
  if (!mRxDescriptors || mRxBuffers.empty()) return nullptr;
  UCHAR* lDescriptor =
      static_cast<UCHAR*>(mRxDescriptors->VirtualAddress()) + mRxIndex * DESCRIPTOR_SIZE;
  // Acquire keeps the reads of the error byte and the length from moving ahead of the status that
  // announces them.
  UCHAR lStatus = std::atomic_ref<UCHAR>(lDescriptor[12]).load(std::memory_order_acquire);
  if (lStatus == 0) return nullptr;
  UCHAR lMasked = lStatus & RX_STATUS_MASK;
  bool lEndOfPacket = (lStatus & RXD_STAT_EOP) != 0;
  // The tail of a frame that spanned descriptors is not a frame of its own.
  if (mDiscardUntilEop || lMasked != RX_STATUS_GOOD || lDescriptor[13] != 0) {
    // A frame over three descriptors counts as three errors: the first two leave the flag set, the
    // third carries EOP and clears it, and the next frame is judged afresh.
    mDiscardUntilEop = !lEndOfPacket;
    ++mRxErrors;
    OutputDebugString("GrabNicRing::LockRxBuffer - Packet error\n");
    ReleaseRxBuffer();
    return nullptr;
  }
  return static_cast<const UCHAR*>(mRxBuffers[mRxIndex]->VirtualAddress());
}

// Holds for the current descriptor only, so it has to be read before ReleaseRxBuffer moves the
// index. The low byte comes first: 0xDC, 0x05 is 1500.
ULONG GrabNicRing::GetRxLength() const {
  if (!mRxDescriptors) return 0;
  const UCHAR* lDescriptor =
      static_cast<const UCHAR*>(mRxDescriptors->VirtualAddress()) + mRxIndex * DESCRIPTOR_SIZE;
  return static_cast<ULONG>(lDescriptor[8] | (lDescriptor[9] << 8));
}

void GrabNicRing::ReleaseRxBuffer() {
  if (!mRxDescriptors) return;
  UCHAR* lDescriptor =
      static_cast<UCHAR*>(mRxDescriptors->VirtualAddress()) + mRxIndex * DESCRIPTOR_SIZE;
  std::atomic_ref<UCHAR>(lDescriptor[12]).store(0, std::memory_order_relaxed);
  mRegisters->WriteUlong(RDT, mRxIndex);
  mRxIndex = static_cast<USHORT>((mRxIndex + 1) % mParameters.mRxBufferQty);
}

void* GrabNicRing::LockTxBuffer(bool) {
  if (!mCard->IsLinkPresent()) return nullptr;
  KIRQL lOld;
  KeAcquireSpinLock(&mTxLock, &lOld);
  mCurrent = mTxRing.AllocateTxPacket();
  if (mCurrent == nullptr) {
    KeReleaseSpinLock(&mTxLock, lOld);
    return nullptr;
  }
  // Stored only now, under the lock: written any earlier, it could overwrite the level saved by
  // the current holder.
  mTxOldIrql = lOld;
  return mCurrent->GetBufferVirtualAddress();
}

ULONG GrabNicRing::ReleaseTxBuffer(void*, ULONG aLength, bool) {
  if (mCurrent == nullptr) return TB_STATUS_INVALID_ARGUMENT;  // no LockTxBuffer before
  if (aLength == 0) {  // given back unused
    mCurrent->CompleteSend();
    mCurrent = nullptr;
    KeReleaseSpinLock(&mTxLock, mTxOldIrql);
    return TB_STATUS_SUCCESS;
  }
  mCurrent->SetBufferSize(aLength);
  TxPacket::SendResult lResult = mCurrent->Send(false);
  mCurrent = nullptr;
  KeReleaseSpinLock(&mTxLock, mTxOldIrql);
  // A frame the ring could not take is the same case as no transmit buffer.
  return lResult == TxPacket::QUEUED ? TB_STATUS_SUCCESS : TB_STATUS_LINK_DOWN;
}
