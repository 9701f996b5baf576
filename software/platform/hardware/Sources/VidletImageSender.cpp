#include "VidletImageSender.h"

#include <algorithm>
#include <cstring>

#include "TbEngineProtocol.h"
#include "TbStreamRecords.h"
#include "VidletDevice.h"

using tbplatform::Clock;

namespace tbhardware {

namespace {
constexpr ULONG kResendMinimumSize = 18;
}  // namespace

VidletImageSender::VidletImageSender(VidletDevice& aDevice) : mDevice(aDevice) {}

VidletImageSender::~VidletImageSender() = default;

void VidletImageSender::SetBandwidth(ULONGLONG aBytesPerSecond) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mPacer.SetBandwidth(aBytesPerSecond);
}

void VidletImageSender::SetImpairments(const VidletImpairments& aImpairments) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mImpairments = aImpairments;
  mRandom.seed(aImpairments.mSeed);
}

void VidletImageSender::SetResendTarget(ULONG aAddress, USHORT aPort) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mResendAddress = aAddress;
  mResendPort = aPort;
}

VidletImageSender::Counters VidletImageSender::GetCounters() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  Counters lCounters = mCounters;
  std::lock_guard<std::mutex> lQueueGuard(mQueueLock);
  lCounters.mOverflow = mOverflow;
  return lCounters;
}

ULONG VidletImageSender::PacketCount(ULONG aSize, ULONG aPacketSize) {
  const ULONG lFull = aSize / aPacketSize;
  const ULONG lRest = aSize % aPacketSize;
  // The rest shares the last packet with the trailer when both fit.
  if (lRest + IMAGE_TRAILER_SIZE <= aPacketSize) return lFull + 1;
  return lFull + 2;
}

ULONG VidletImageSender::BuildPacket(const UCHAR* aImage, ULONG aSize, ULONG aBlockID,
                                     ULONG aPacketSize, ULONG aPacketID, ULONG aTimestamp,
                                     bool aResent, UCHAR* aOut) {
  const ULONG lCount = PacketCount(aSize, aPacketSize);
  const bool lLast = aPacketID + 1 == lCount;
  const ULONG lStart = aPacketID * aPacketSize;
  // Image bytes in this packet; a packet past the image's end carries none.
  const ULONG lImageBytes =
      lStart >= aSize ? 0 : std::min<ULONG>(aPacketSize, aSize - lStart);
  ULONG lPayload = 0;
  if (!lLast) {
    // The packet before a trailer-only packet: the rest of the image, then zeros to P.
    std::memcpy(aOut + HDR_DATA_SIZE, aImage + lStart, lImageBytes);
    std::memset(aOut + HDR_DATA_SIZE + lImageBytes, 0, aPacketSize - lImageBytes);
    lPayload = aPacketSize;
  } else {
    std::memcpy(aOut + HDR_DATA_SIZE, aImage + lStart, lImageBytes);
    TbWriteImageTrailer(aOut + HDR_DATA_SIZE + lImageBytes,
                        TbMakeImageTrailer(0, 0, static_cast<USHORT>(aBlockID), aTimestamp));
    lPayload = lImageBytes + IMAGE_TRAILER_SIZE;
  }
  Hdr_Data lHeader{HDR_DATA_TYPE_TRAILER,
                   static_cast<UCHAR>((lLast ? FLAG_DATA_LAST : 0) | (aResent ? FLAG_DATA_RESENT : 0)),
                   static_cast<USHORT>(aPacketID), static_cast<USHORT>(lPayload), aBlockID};
  TbWriteDataHeader(aOut, lHeader);
  return HDR_DATA_SIZE + lPayload;
}

tbplatform::Nanoseconds VidletImageSender::Reserve(ULONG aBytes) { return mPacer.Reserve(Clock::Now(), aBytes); }

void VidletImageSender::Emit(const UCHAR* aPacket, ULONG aSize, ULONG aAddress, USHORT aPort) {
  std::uniform_real_distribution<double> lChance(0.0, 1.0);
  if (mImpairments.mLoss > 0.0 && lChance(mRandom) < mImpairments.mLoss) {
    ++mCounters.mDropped;
    return;
  }
  const bool lDuplicate = mImpairments.mDuplicate > 0.0 && lChance(mRandom) < mImpairments.mDuplicate;
  if (mHeldBack.empty() && mImpairments.mReorder > 0.0 && lChance(mRandom) < mImpairments.mReorder) {
    mHeldBack.assign(aPacket, aPacket + aSize);
    mHeldAddress = aAddress;
    mHeldPort = aPort;
    return;
  }
  for (int i = lDuplicate ? 2 : 1; i > 0; --i) Queue(aPacket, aSize, aAddress, aPort);
  SendHeldBack();
}

void VidletImageSender::Queue(const UCHAR* aPacket, ULONG aSize, ULONG aAddress, USHORT aPort) {
  const size_t lOffset = mBatchBytes.size();
  mBatchBytes.insert(mBatchBytes.end(), aPacket, aPacket + aSize);
  mBatch.push_back({lOffset, aSize, aAddress, aPort});
  ++mCounters.mPackets;
  if (mBatch.size() >= BATCH) Flush();
}

void VidletImageSender::Flush() {
  if (mBatch.empty()) return;
  VidletDatagram lDatagrams[BATCH];
  ULONG lCount = 0;
  for (const Queued& lQueued : mBatch) {
    lDatagrams[lCount++] = {mBatchBytes.data() + lQueued.mOffset, lQueued.mSize, lQueued.mAddress, lQueued.mPort};
  }
  mDevice.SendBatchFromDevice(lDatagrams, lCount, TB_ENGINE_DATA_PORT);
  mBatch.clear();
  mBatchBytes.clear();
}

ULONG VidletImageSender::Send(const UCHAR* aImage, ULONG aSize, ULONG aAddress, USHORT aPort,
                              ULONG aBlockID, ULONG aPacketSize) {
  // The smallest packet size a channel may be set to still holds the trailer whole.
  if (aImage == nullptr || aSize == 0 || aPacketSize < TB_STREAM_MIN_PACKET_SIZE ||
      aPacketSize > 0xFFFF - HDR_DATA_SIZE) {
    return SetErrorInfo("Invalid image block", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  const ULONG lTimestamp = static_cast<ULONG>(Clock::Now() / 1000);
  {
    std::lock_guard<std::mutex> lGuard(mLock);
    // The oldest image's memory takes the new one: a fresh megabyte for every frame would
    // be pages to fault in and clear, a quarter of the sender's time.
    std::vector<UCHAR> lCopy;
    while (mHistory.size() >= 2 && mHistoryBytes + aSize > HISTORY_BYTES) {
      mHistoryBytes -= mHistory.front().mImage.size();
      lCopy = std::move(mHistory.front().mImage);
      mHistory.pop_front();
    }
    lCopy.assign(aImage, aImage + aSize);
    mHistory.push_back({aBlockID, aPacketSize, lTimestamp, std::move(lCopy)});
    mHistoryBytes += aSize;
    ++mSending;
  }
  std::vector<UCHAR> lPacket(HDR_DATA_SIZE + aPacketSize);
  const ULONG lCount = PacketCount(aSize, aPacketSize);
  for (ULONG k = 0; k < lCount; ++k) {
    const ULONG lBytes =
        BuildPacket(aImage, aSize, aBlockID, aPacketSize, k, lTimestamp, false, lPacket.data());
    tbplatform::Nanoseconds lWait;
    {
      std::lock_guard<std::mutex> lGuard(mLock);
      lWait = Reserve(lBytes);
    }
    // The pause leaves the lock free, so resend requests are taken in the meantime; what is
    // batched goes before it, on time.
    if (lWait > 0) {
      {
        std::lock_guard<std::mutex> lGuard(mLock);
        Flush();
      }
      Clock::SleepFor(lWait);
    }
    std::lock_guard<std::mutex> lGuard(mLock);
    AnswerResends();
    Emit(lPacket.data(), lBytes, aAddress, aPort);
  }
  std::lock_guard<std::mutex> lGuard(mLock);
  // Not streaming from here on: a request queued after this is answered by its receiver,
  // one queued before by the call below.
  --mSending;
  AnswerResends();
  SendHeldBack();
  Flush();
  return TB_RESULT_OK;
}

void VidletImageSender::SendHeldBack() {
  if (mHeldBack.empty()) return;
  Queue(mHeldBack.data(), static_cast<ULONG>(mHeldBack.size()), mHeldAddress, mHeldPort);
  mHeldBack.clear();
}

bool VidletImageSender::OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr,
                                 USHORT aSrcPort) {
  ResendRequest lRequest;
  if (aSize < kResendMinimumSize || !TbReadResendRequest(aData, aSize, lRequest) ||
      TbLoad16(aData + Hdr_Command::OFFSET_ACTION) != ACTION_RESEND) {
    return false;
  }
  {
    std::lock_guard<std::mutex> lQueueGuard(mQueueLock);
    if (mResendQueue.size() >= RESEND_QUEUE) {
      ++mOverflow;
      return true;
    }
    mResendQueue.push_back({lRequest.mBlockID, lRequest.mPacketID, aSrcAddr, aSrcPort});
    mQueued = mResendQueue.size();
  }
  // While a block streams, its loop answers between two packets; a stream's packets never
  // starve the resends, and resends never wait out the stream's pacing.
  if (mSending == 0) {
    std::lock_guard<std::mutex> lGuard(mLock);
    AnswerResends();
    SendHeldBack();  // no stream packet comes to overtake it
    Flush();
  }
  return true;
}

void VidletImageSender::AnswerResends() {
  if (mQueued == 0) return;  // the stream's usual case, once per packet
  {
    std::lock_guard<std::mutex> lQueueGuard(mQueueLock);
    mAnswering.swap(mResendQueue);
    mQueued = 0;
  }
  std::vector<UCHAR> lPacket;
  while (!mAnswering.empty()) {
    const Resend lAsk = mAnswering.front();
    mAnswering.pop_front();
    auto lHeld = std::find_if(mHistory.begin(), mHistory.end(),
                              [&](const Held& aHeld) { return aHeld.mBlockID == lAsk.mBlockID; });
    if (lHeld == mHistory.end()) {
      ++mCounters.mUnknown;
      continue;
    }
    const ULONG lSize = static_cast<ULONG>(lHeld->mImage.size());
    if (lAsk.mPacketID >= PacketCount(lSize, lHeld->mPacketSize)) continue;
    lPacket.resize(HDR_DATA_SIZE + lHeld->mPacketSize);
    const ULONG lBytes = BuildPacket(lHeld->mImage.data(), lSize, lHeld->mBlockID,
                                     lHeld->mPacketSize, lAsk.mPacketID, lHeld->mTimestamp, true,
                                     lPacket.data());
    ++mCounters.mResends;
    Reserve(lBytes);  // resends share the link's bandwidth with the stream
    if (mResendAddress != 0) {
      Emit(lPacket.data(), lBytes, mResendAddress, mResendPort);
    } else {
      Emit(lPacket.data(), lBytes, lAsk.mAddress, lAsk.mPort);
    }
  }
}

}  // namespace tbhardware
