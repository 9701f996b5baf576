/*
 * Lends the retry logic a transmit buffer already addressed to the device, and sends it once the
 * payload is filled in. LockTxBuffer takes a buffer from the packet engine, builds a UDP view over
 * it and returns the payload pointer; ReleaseTxBuffer sends the frame and frees the view. Only one
 * packet can be open at a time, and mCurrentPacket marks it.
 */
#include "RetryEngineKernel.h"

#include <new>

#include "KLookasideList.h"
#include "TbDriverStatus.h"
#include "TbStreamRecords.h"
#include "UDP.h"

namespace {
// The driver-wide list of the views of frames being built, kept warm for the receive path.
KLookasideList& PacketViews() {
  static KLookasideList sList(sizeof(UDP), 16);
  return sList;
}
}  // namespace

RetryEngineKernel::~RetryEngineKernel() {
  // A packet still open goes back with length 0, so the engine regains its buffer without sending
  // it.
  if (mCurrentPacket != nullptr) {
    if (mPacketEngine != nullptr) mPacketEngine->ReleaseTxBuffer(mBuffer, 0, false);
    mCurrentPacket->~UDP();
    PacketViews().Free(mCurrentPacket);
  }
}

UCHAR* RetryEngineKernel::LockTxBuffer(ULONG aSize, ULONG aChannel) {
  if (mPacketEngine == nullptr || mCurrentPacket != nullptr) return nullptr;
  void* lBuffer = mPacketEngine->LockTxBuffer(false);
  if (lBuffer == nullptr) return nullptr;
  ULONG lCapacity = mPacketEngine->GetTxBufferSize();
  void* lView = PacketViews().Allocate();
  // The size is checked before Init writes any header. Either failure must undo both steps, or the
  // view or the transmit buffer would be lost.
  if (lView == nullptr || ETH_HEADER_SIZE + IP_HEADER_SIZE + UDP_HEADER_SIZE + aSize > lCapacity) {
    if (lView != nullptr) PacketViews().Free(lView);
    mPacketEngine->ReleaseTxBuffer(lBuffer, 0, false);  // given back, not sent
    return nullptr;
  }
  UDP* lPacket = new (lView) UDP(static_cast<UCHAR*>(lBuffer), lCapacity);
  lPacket->Init(mLocalMac, mDeviceMac, mLocalIp, mDeviceIp, static_cast<USHORT>(mLocalPortBase + aChannel),
                static_cast<USHORT>(TB_STREAM_DEVICE_PORT_BASE + aChannel), aSize);
  mBuffer = lBuffer;
  mCurrentPacket = lPacket;
  return lPacket->GetUDPData();
}

bool RetryEngineKernel::ReleaseTxBuffer(UCHAR*, ULONG) {
  if (mCurrentPacket == nullptr) return false;
  // The frame length comes from the view's own headers, not from the arguments, so this must run
  // before the view is destroyed.
  const ULONG lStatus = mPacketEngine->ReleaseTxBuffer(mBuffer, mCurrentPacket->GetSize(), false);
  // The view was built with placement new in list memory, so it is destroyed by hand and its
  // memory returned to the list.
  mCurrentPacket->~UDP();
  PacketViews().Free(mCurrentPacket);
  mCurrentPacket = nullptr;
  mBuffer = nullptr;
  return lStatus == TB_STATUS_SUCCESS;
}
