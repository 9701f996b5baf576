/*
 * Sends one image as a run of UDP data packets, then stays on to answer resend requests. Work
 * drives it from STATE_SENDING to STATE_ALL_QUEUED once the last packet is handed over, and to
 * STATE_LINGERING once no packet in flight still borrows image bytes. Packets report that
 * borrowing through Lock and Unlock. New packets and resends share InternalSendDataPacket, where
 * false means that the packet was not queued and the same one is tried again on a later call.
 * Progress and result are published in the status block as they change.
 */
#include "SendOperation.h"

#include <atomic>
#include <cstring>

#include "TbDriverStatus.h"
#include "TbResultCodes.h"
#include "TbStreamRecords.h"
#include "UDP.h"

namespace {
// The status block is the engine's memory, read while the operation runs: each field is
// published with one store.
template <typename tField>
void Publish(tField& aField, tField aValue) {
  std::atomic_ref<tField>(aField).store(aValue, std::memory_order_release);
}
}  // namespace

SendOperation::SendOperation(const Setup& aSetup)
    : mSetup(aSetup), mLayout(aSetup.mInput.mImageSize, aSetup.mInput.mPacketSize) {
  EngineSendStatus* lStatus = mSetup.mStatus;
  // Carried across the memset because InternalSendDataPacket compares against it to decide which
  // image bytes are ready.
  const ULONG lConcurrent = lStatus->mConcurrentSize;  // the engine's own field
  std::memset(lStatus, 0, sizeof(*lStatus));
  lStatus->mConcurrentSize = lConcurrent;
  lStatus->mPacketCount = static_cast<USHORT>(mLayout.GetPacketCount());
  lStatus->mResult = mResult;
  lStatus->mState = STATE_SENDING;
  mSendTimeout.Set_ms(SEND_TIMEOUT_MS);
  mSendTimeout.Start();
  mLinger.Set_us(LINGER_US);
}

void SendOperation::SetFrameSeqId(USHORT aId) {
  mFrameSeqId = aId;
  Publish<USHORT>(mSetup.mStatus->mImageID, aId);
}

void SendOperation::SetState(State aState, ULONG aResult) {
  if (aState == STATE_DONE) {
    mResult = aResult;
    // The result is published before the state, so a reader that sees STATE_DONE with an acquire
    // load also sees the final result.
    Publish<ULONG>(mSetup.mStatus->mResult, aResult);
  }
  if (aState == STATE_LINGERING) mLinger.Start();
  mState = aState;
  Publish<USHORT>(mSetup.mStatus->mState, aState);
}

// Called as a packet borrows image bytes. A resend during the linger moves the state back to
// STATE_ALL_QUEUED, so the operation cannot finish its linger while that packet reads the image.
void SendOperation::Lock() {
  ++mInFlight;
  if (mState == STATE_LINGERING) SetState(STATE_ALL_QUEUED, mResult);
}

void SendOperation::Unlock() {
  if (mInFlight > 0) --mInFlight;
  // The last packet to let go starts the linger period anew, since SetState restarts the timer on
  // entry.
  if (mInFlight == 0 && mState == STATE_ALL_QUEUED) SetState(STATE_LINGERING, mResult);
}

void SendOperation::Work(ULONG aReason) {
  switch (mState) {
    case STATE_SENDING: {
      SendResendList();
      // A poll sends new packets only when the call before it was a poll too; after any other
      // reason the first poll only serves resends.
      const bool lSend = aReason == REASON_STARTED || aReason == REASON_TRANSMIT ||
                         (aReason == REASON_POLL && mLastReason == REASON_POLL);
      if (!lSend) break;
      while (mPacketsSent < mLayout.GetPacketCount()) {
        if (!InternalSendDataPacket(mPacketsSent, false)) {
          // The timeout runs from construction and is looked at only when a packet cannot go out,
          // so a send that keeps advancing is not cut off.
          if (mSendTimeout.IsExpired()) EndWith(TB_RESULT_TIMEOUT);
          break;
        }
        ++mPacketsSent;
        Publish<USHORT>(mSetup.mStatus->mPacketsSent, static_cast<USHORT>(mPacketsSent));
      }
      if (mState == STATE_SENDING && mPacketsSent == mLayout.GetPacketCount()) {
        SetState(STATE_ALL_QUEUED, mResult);
        // With nothing in flight no Unlock will follow to start the linger, so it is started here.
        if (mInFlight == 0) SetState(STATE_LINGERING, mResult);
      }
      break;
    }
    case STATE_ALL_QUEUED: SendResendList(); break;
    case STATE_LINGERING:
      SendResendList();
      // REASON_TRANSMIT ends the linger at once, whereas a poll or a receive ends it only after
      // the timer has expired.
      if (aReason == REASON_TRANSMIT || ((aReason == REASON_POLL || aReason == REASON_RECEIVE) && mLinger.IsExpired()))
        EndWith(TB_RESULT_OK);
      break;
    default: break;
  }
  mLastReason = aReason;
}

// Handles a request to send one packet again. An id outside the image is ignored, and a valid one
// restarts the linger timer so that the receiver has time to ask for more.
void SendOperation::SendDataPacket(USHORT aPacketId) {
  if (aPacketId >= mLayout.GetPacketCount()) return;
  mLinger.Start();
  Publish<ULONG>(mSetup.mStatus->mResendRequests, mSetup.mStatus->mResendRequests + 1);
  // Draining first frees slots for the new id; the second call below tries to send it right away.
  SendResendList();
  const ULONG lNext = (mResendWrite + 1) % RESEND_RING_SIZE;
  // One slot stays empty so that equal indexes mean an empty ring. It therefore holds
  // RESEND_RING_SIZE - 1 ids, and a request beyond that is counted and dropped.
  if (lNext == mResendRead) {
    Publish<ULONG>(mSetup.mStatus->mResendOverflows, mSetup.mStatus->mResendOverflows + 1);
  } else {
    mResendRing[mResendWrite] = aPacketId;
    mResendWrite = lNext;
  }
  SendResendList();
}

bool SendOperation::SendResendList() {
  while (mResendRead != mResendWrite) {
    // The read index moves only after a successful send, so a refused id stays first in line.
    if (!InternalSendDataPacket(mResendRing[mResendRead], true)) return false;
    mResendRead = (mResendRead + 1) % RESEND_RING_SIZE;
  }
  return true;
}

// Ends a running send with a network error when an ICMP message comes from its destination. Both
// the MAC and the IP address must match at each end; otherwise the message is left for others by
// returning false.
bool SendOperation::ProcessPacket(const ICMP& aMessage) {
  if (mState != STATE_SENDING) return false;
  if (aMessage.GetEthDstAddress() != mSetup.mOwnMac || aMessage.GetIPDstAddress() != mSetup.mOwnIp) return false;
  IP::IPAddress lDestination;
  std::memcpy(lDestination.mBytes, mSetup.mInput.mDestinationIPAddress, 4);
  if (aMessage.GetEthSrcAddress() != mSetup.mDestinationMac || aMessage.GetIPSrcAddress() != lDestination)
    return false;
  EndWith(TB_RESULT_NETWORK_ERROR);
  return true;
}

bool SendOperation::InternalSendDataPacket(ULONG aPacketId, bool aResend) {
  const IoctlEngineSendDataInput& lInput = mSetup.mInput;
  const EnginePacketPiece lPiece = mLayout.GetPiece(aPacketId);
  // In concurrent mode a packet waits until its whole piece has been written. A piece of 1024
  // bytes at offset 8192 needs mConcurrentSize to reach 9216. The sum is 64-bit so it cannot wrap,
  // and the acquire load orders the image reads after it.
  if (lInput.mConcurrent != 0 &&
      static_cast<ULONGLONG>(lPiece.mImageOffset) + lPiece.mImageLength >
          __atomic_load_n(&mSetup.mStatus->mConcurrentSize, __ATOMIC_ACQUIRE))
    return false;

  TxPacket* lPacket = mSetup.mPacketList->Pop();
  if (lPacket == nullptr) {
    lPacket = mSetup.mEngine->AllocateTxPacket();
    if (lPacket == nullptr) return false;
    // With the list as owner, CompleteSend brings the packet back there for the next Pop instead
    // of deleting it.
    lPacket->SetOwner(mSetup.mPacketList);
  }
  // The packet's own bytes follow its image bytes: the trailer, where the receiver takes it (the
  // last 32 bytes the length field names), then the padding the UDP length counts.
  const ULONG lTrailer = lPiece.mLast ? EngineImageLayout::TRAILER_SIZE : 0;
  const ULONG lOwnBytes = HEADER_BYTES + lTrailer + lPiece.mPadding;
  if (lOwnBytes > lPacket->GetBufferCapacity()) {
    lPacket->CompleteSend();
    return false;
  }
  UCHAR* lFrame = lPacket->GetBufferVirtualAddress();
  IP::IPAddress lDestination;
  std::memcpy(lDestination.mBytes, lInput.mDestinationIPAddress, 4);
  const ULONG lUdpData = HDR_DATA_SIZE + lPiece.StreamBytes();
  // Only the headers are written here; the view's capacity is the whole frame on the wire.
  UDP lDatagram(lFrame, HEADER_BYTES - HDR_DATA_SIZE + lUdpData);
  lDatagram.Init(mSetup.mOwnMac, mSetup.mDestinationMac, mSetup.mOwnIp, lDestination, SOURCE_PORT,
                 lInput.mDestinationPort, lUdpData);
  Hdr_Data lHeader{HDR_DATA_TYPE_TRAILER,
                   static_cast<UCHAR>((lPiece.mLast ? FLAG_DATA_LAST : 0) | (aResend ? FLAG_DATA_RESENT : 0)),
                   static_cast<USHORT>(aPacketId), static_cast<USHORT>(lPiece.LengthField()), lInput.mBlockID};
  TbWriteDataHeader(lFrame + HEADER_BYTES - HDR_DATA_SIZE, lHeader);
  if (lPiece.mLast)
    TbWriteImageTrailer(lFrame + HEADER_BYTES,
                        TbMakeImageTrailer(lInput.mImageStatus, lInput.mSubChannelID, mFrameSeqId, lInput.mTimestamp));
  std::memset(lFrame + HEADER_BYTES + lTrailer, 0, lPiece.mPadding);
  lPacket->SetBufferSize(lOwnBytes);
  // A recycled packet still holds the image piece and lock of its last use, which a packet without
  // image bytes would otherwise send again.
  lPacket->ResetExternalBuffer();
  if (lPiece.mImageLength > 0)
    lPacket->SetExternalBuffer(HEADER_BYTES, &mSetup.mImage, lPiece.mImageOffset, lPiece.mImageLength, this);
  // Passing false lets the packet return itself to its owner on failure, so nothing is cleaned up
  // here and the packet must not be touched afterwards.
  return lPacket->Send(false) == TxPacket::QUEUED;
}

ULONG EngineDestinationMac(ARPManager* aArp, const IP::IPAddress& aDestination, Ethernet::EthAddress& aMac) {
  // This multicast group maps straight to a MAC without ARP. The mapping keeps 23 address bits, so
  // a second byte of 129 becomes 1.
  if (aDestination.mBytes[0] == 224) {
    aMac = Ethernet::EthAddress{{0x01, 0x00, 0x5E, static_cast<UCHAR>(aDestination.mBytes[1] & 0x7F),
                                 aDestination.mBytes[2], aDestination.mBytes[3]}};
    return TB_STATUS_SUCCESS;
  }
  if (aArp == nullptr) return TB_STATUS_NOT_CONNECTED;
  return aArp->ResolveEthAddress(aDestination, aMac);
}
