// The data receiver against arbitrary packet sequences, time steps, pushes and aborts: no
// crash and no byte written outside the user buffers, each of which is allocated to its
// exact size so the sanitizer sees any stray write.
//
// Input: a setting head (flags, resend capacity, up to 8 copy operations, buffer size), then
// commands: packet (2-byte length and its bytes), time step with VerifyTimeout, another push,
// abort, resend round.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "DataReceiver.h"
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

class NullManager : public RequestManager {
 public:
  void CompleteRequest(PVOID, ULONG, ULONG) override { ++mCompleted; }
  ULONG mCompleted = 0;
};

class SinkEngine : public RetryEngine {
 public:
  UCHAR* LockTxBuffer(ULONG aSize, ULONG) override { return aSize <= sizeof(mPayload) ? mPayload : nullptr; }
  bool ReleaseTxBuffer(UCHAR*, ULONG) override { return true; }

 private:
  UCHAR mPayload[64] = {};
};

struct Request {
  std::unique_ptr<UCHAR[]> mBuffer;
  std::unique_ptr<DriverSharedMemory> mStatus;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  static tbplatform::VirtualClockScope sClock(tbplatform::ClockMode::Virtual);
  SyncGroup::ResetAll();
  Reader lIn(aData, aSize);
  NullManager lManager;
  SinkEngine lEngine;
  DataReceiver lReceiver(0, &lManager);
  lReceiver.SetRetryEngine(&lEngine);

  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mFlags = lIn.Byte() & 0x3F;
  lSetting.mSyncGroup = lIn.Byte() & 0x01;  // group 1 or none
  lSetting.mMaxPendingResends = lIn.Word();
  lSetting.mCopyOpCount = lIn.Byte() % 9;
  for (ULONG i = 0; i < lSetting.mCopyOpCount; ++i) {
    lSetting.mCopyOps[i].mCode = lIn.Byte() % 10;
    lSetting.mCopyOps[i].mOperand = lIn.Byte();
  }
  std::vector<Request> lRequests;
  auto lPush = [&](ULONG aSize, bool aPlain) {
    Request lRequest;
    lRequest.mBuffer.reset(new UCHAR[aSize == 0 ? 1 : aSize]);
    lRequest.mStatus.reset(new DriverSharedMemory);
    PVOID lToken = reinterpret_cast<PVOID>(lRequests.size() + 1);
    if (aPlain) {
      lReceiver.PushRequest(lRequest.mBuffer.get(), aSize, lToken);
    } else {
      lReceiver.PushRequest(lRequest.mStatus.get(), lRequest.mBuffer.get(), aSize, lToken, lSetting);
    }
    lRequests.push_back(std::move(lRequest));
  };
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
      default: {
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
