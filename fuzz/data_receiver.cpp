// The data receiver against arbitrary packet sequences, time steps, pushes and aborts: no
// crash and no byte written outside the user buffers, each of which is allocated to its
// exact size so the sanitizer sees any stray write. And an oracle: the images of eight blocks
// go out as a device sends them, each packet as it is or cut, padded, lying about its length,
// bare, marked last or resent; while no arbitrary packet has been given, every request that
// comes back good holds exactly the image of the block its trailer names, unless it skips
// missing packets and its status counts some lost: the holes they leave are what it asked for.
//
// Input: a setting head (flags, resend capacity, up to 8 copy operations), the stream's packet
// size and image size, then the buffer size and commands: arbitrary packet (2-byte length and
// its bytes), a device packet (block, packet, change), the answers to the resend requests sent
// so far, time step with VerifyTimeout, another push, abort, resend round.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "DataReceiver.h"
#include "ImageStreamGenerator.h"
#include "Win32Clock.h"

namespace {

class Reader {
 public:
  Reader(const uint8_t* aData, size_t aSize) : mData(aData), mSize(aSize) {}
  bool Empty() const { return mAt >= mSize; }
  UCHAR Byte() { return mAt < mSize ? mData[mAt++] : 0; }
  USHORT Word() { return static_cast<USHORT>(Byte() | Byte() << 8); }
  const uint8_t* Take(size_t aCount, size_t* aTaken) {
    *aTaken = aCount < mSize - mAt ? aCount : mSize - mAt;
    const uint8_t* lAt = mData + mAt;
    mAt += *aTaken;
    return lAt;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mAt = 0;
};

struct Request {
  std::unique_ptr<UCHAR[]> mBuffer;
  std::unique_ptr<DriverSharedMemory> mStatus;
  bool mChecked = false;  // pushed with a setting and a plain copy: its image can be compared
  bool mSkipsGaps = false;  // a gap is skipped, not asked for: the image may have holes
  ULONG mSize = 0;
};

constexpr ULONG kBlocks = 8;

// Checks every good completion against the images sent.
class OracleManager : public RequestManager {
 public:
  void CompleteRequest(PVOID aToken, ULONG aResult, ULONG aBytes) override {
    ++mCompleted;
    const size_t lIndex = reinterpret_cast<size_t>(aToken) - 1;
    if (aResult != TB_RESULT_OK || mForged || lIndex >= mRequests->size()) return;
    const Request& lRequest = (*mRequests)[lIndex];
    if (!lRequest.mChecked) return;
    for (const auto& lStream : *mStreams) {
      if (lStream->mTrailer.mImageID != lRequest.mStatus->mImageID) continue;
      // An image larger than its buffer fills the buffer.
      const ULONG lSize = std::min(static_cast<ULONG>(lStream->mImage.size()), lRequest.mSize);
      const bool lHoles = lRequest.mSkipsGaps && lRequest.mStatus->mLostPacketCount != 0;
      if (aBytes != lSize ||
          (!lHoles && std::memcmp(lRequest.mBuffer.get(), lStream->mImage.data(), lSize) != 0)) {
        __builtin_trap();  // a good image with other bytes than the device sent
      }
      return;
    }
    __builtin_trap();  // a good image no block of the device sent
  }
  ULONG mCompleted = 0;
  bool mForged = false;  // an arbitrary packet was given: nothing to compare with
  const std::vector<Request>* mRequests = nullptr;
  const std::vector<std::unique_ptr<ImageStreamGenerator>>* mStreams = nullptr;
};

// Keeps the resend requests, for the device to answer.
class AskingEngine : public RetryEngine {
 public:
  UCHAR* LockTxBuffer(ULONG aSize, ULONG) override { return aSize <= sizeof(mPayload) ? mPayload : nullptr; }
  bool ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) override {
    ResendRequest lRequest{};
    if (TbReadResendRequest(aPayload, aSize, lRequest) && mAsked.size() < 4096) mAsked.push_back(lRequest);
    return true;
  }
  std::deque<ResendRequest> mAsked;

 private:
  UCHAR mPayload[64] = {};
};

void SetLength(ImageStreamGenerator::Packet& aPacket, USHORT aLength) {
  aPacket[4] = static_cast<UCHAR>(aLength);
  aPacket[5] = static_cast<UCHAR>(aLength >> 8);
}

// A device packet as it is or changed in one way; never other image bytes in another place.
ImageStreamGenerator::Packet Change(ImageStreamGenerator::Packet aPacket, UCHAR aHow, UCHAR aAmount) {
  const ULONG lPayload = static_cast<ULONG>(aPacket.size()) - HDR_DATA_SIZE;
  switch (aHow % 8) {
    case 1:  // cut
      aPacket.resize(HDR_DATA_SIZE + lPayload - std::min<ULONG>(lPayload, aAmount + 1u));
      break;
    case 2:  // padded with zeros
      aPacket.resize(aPacket.size() + aAmount + 1u, 0);
      break;
    case 3:  // its length field lies
      SetLength(aPacket, static_cast<USHORT>(aAmount * 37u));
      break;
    case 4:  // the bare header
      aPacket.resize(HDR_DATA_SIZE);
      break;
    case 5:  // marked as the block's last
      aPacket[1] |= FLAG_DATA_LAST;
      break;
    case 6:  // cut, and its length field names what is left
      aPacket.resize(HDR_DATA_SIZE + lPayload - std::min<ULONG>(lPayload, aAmount + 1u));
      SetLength(aPacket, static_cast<USHORT>(aPacket.size() - HDR_DATA_SIZE));
      break;
    case 7:  // marked resent
      aPacket[1] |= FLAG_DATA_RESENT;
      break;
    default:
      break;
  }
  return aPacket;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  static tbplatform::VirtualClockScope sClock(tbplatform::ClockMode::Virtual);
  SyncGroup::ResetAll();
  Reader lIn(aData, aSize);
  OracleManager lManager;
  AskingEngine lEngine;
  DataReceiver lReceiver(0, &lManager);
  lReceiver.SetRetryEngine(&lEngine);
  std::vector<Request> lRequests;
  std::vector<std::unique_ptr<ImageStreamGenerator>> lStreams;
  lManager.mRequests = &lRequests;
  lManager.mStreams = &lStreams;

  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mFlags = lIn.Byte() & 0x3F;
  lSetting.mSyncGroup = lIn.Byte() & 0x01;  // group 1 or none
  lSetting.mMaxPendingResends = lIn.Word();
  lSetting.mCopyOpCount = lIn.Byte() % 9;
  for (ULONG i = 0; i < lSetting.mCopyOpCount; ++i) {
    lSetting.mCopyOps[i].mCode = lIn.Byte() % 10;
    lSetting.mCopyOps[i].mOperand = lIn.Byte();
  }
  // The device's stream: packet size P from 32 to 2048, as the channel knows it; images that
  // keep the trailer whole in their last packet.
  const ULONG lPacketSize = 32u * (1u + lIn.Byte() % 64u);
  ULONG lImageSize = 1u + lIn.Word() % 16384u;
  const ULONG lRest = lImageSize % lPacketSize;
  if (lRest != 0 && lRest + IMAGE_TRAILER_SIZE > lPacketSize) lImageSize -= lRest;
  if (lImageSize == 0) lImageSize = lPacketSize;
  lReceiver.SetExpectedPacketSize(lPacketSize);
  for (ULONG b = 1; b <= kBlocks; ++b) {
    lStreams.push_back(std::make_unique<ImageStreamGenerator>(lImageSize, lPacketSize, b));
  }

  auto lPush = [&](ULONG aSize, bool aPlain) {
    Request lRequest;
    lRequest.mBuffer.reset(new UCHAR[aSize == 0 ? 1 : aSize]);
    lRequest.mStatus.reset(new DriverSharedMemory);
    lRequest.mChecked = !aPlain && lSetting.mCopyOpCount == 0;
    lRequest.mSkipsGaps = lSetting.HasFlag(DataReceiverSetting::FLAG_SKIP_MISSING_PACKETS) &&
                          !lSetting.HasFlag(DataReceiverSetting::FLAG_RESEND_MISSING);
    lRequest.mSize = aSize;
    PVOID lToken = reinterpret_cast<PVOID>(lRequests.size() + 1);
    // Before the push: a fifth request completes inside it.
    lRequests.push_back(std::move(lRequest));
    Request& lPushed = lRequests.back();
    if (aPlain) {
      lReceiver.PushRequest(lPushed.mBuffer.get(), aSize, lToken);
    } else {
      lReceiver.PushRequest(lPushed.mStatus.get(), lPushed.mBuffer.get(), aSize, lToken, lSetting);
    }
  };
  lRequests.reserve(64);
  lPush(lIn.Word(), false);

  while (!lIn.Empty() && lRequests.size() < 64) {
    UCHAR lCommand = lIn.Byte();
    switch (lCommand % 8) {
      case 5:
        tbplatform::Clock::Advance(static_cast<tbplatform::Nanoseconds>(lIn.Byte()) * 10 * tbplatform::kMillisecond);
        lReceiver.VerifyTimeout();
        break;
      case 6:
        lPush(lIn.Word(), (lCommand & 0x80) != 0);
        break;
      case 7:
        if (lCommand & 0x80) {
          lReceiver.AbordPendingRequest();
        } else {
          lReceiver.SendResendRequests();
        }
        break;
      case 3: {
        const ImageStreamGenerator& lStream = *lStreams[lIn.Byte() % kBlocks];
        const size_t lId = lIn.Word() % lStream.mPackets.size();
        const UCHAR lHow = lIn.Byte();
        const ImageStreamGenerator::Packet lPacket = Change(lStream.mPackets[lId], lHow, lIn.Byte());
        lReceiver.ProcessPacket(lPacket.data(), static_cast<ULONG>(lPacket.size()));
        break;
      }
      case 4:
        // The device answers what it was asked for, each as a resent packet.
        for (size_t lCount = lEngine.mAsked.size(); lCount > 0 && !lEngine.mAsked.empty(); --lCount) {
          const ResendRequest lAsk = lEngine.mAsked.front();
          lEngine.mAsked.pop_front();
          if (lAsk.mBlockID == 0 || lAsk.mBlockID > kBlocks) continue;
          const ImageStreamGenerator& lStream = *lStreams[lAsk.mBlockID - 1];
          if (lAsk.mPacketID >= lStream.mPackets.size()) continue;
          const ImageStreamGenerator::Packet lPacket = lStream.Resent(lAsk.mPacketID);
          lReceiver.ProcessPacket(lPacket.data(), static_cast<ULONG>(lPacket.size()));
        }
        break;
      default: {
        lManager.mForged = true;
        size_t lTaken;
        const uint8_t* lBytes = lIn.Take(lIn.Word() % 2048, &lTaken);
        std::vector<UCHAR> lPacket(lBytes, lBytes + lTaken);  // exactly the received length
        lReceiver.ProcessPacket(lPacket.data(), static_cast<ULONG>(lPacket.size()));
        break;
      }
    }
  }
  lReceiver.AbordPendingRequest();
  return 0;
}
