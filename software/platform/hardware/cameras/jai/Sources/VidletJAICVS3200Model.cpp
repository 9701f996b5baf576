/*
 * Simulates a camera with a binary protocol: an enquiry byte is acknowledged, and then one frame
 * of fixed size may write or read a feature. OnFrame checks the frame, finds the feature by the
 * address at the start of the payload and answers with an acknowledgement and a reply frame, or
 * with a refusal. The sFeatures table describes the features, and mValues holds their values under
 * the same index. Tests preset values, pin one of them and read the counters under mLock.
 */
#include "VidletJAICVS3200Model.h"

#include <algorithm>
#include <cstring>

#include "TbChecksum.h"
#include "VidletCameraRegistry.h"

namespace tbhardware {

struct VidletJAICVS3200Model::Feature {
  const char* mName;
  VidletBytes mAddress;       // of a read
  VidletBytes mWriteAddress;  // of a write
  // Counted from the first payload byte, which is byte 2 of the frame. In each row it equals the
  // length of the write address, so the value follows that address directly.
  size_t mValueAt;            // payload position of the value
  bool mWide;                 // 16 bits, high byte first
  // There is no minimum, since values arrive as unsigned bytes and can't be below 0.
  int mMaximum;
  int mPowerOn;
};

namespace {

constexpr size_t FEATURE_COUNT = 11;
// One byte STX, one code, 14 of payload, one ETX and two of checksum make 19.
constexpr size_t FRAME_SIZE = 19;
constexpr UCHAR STX = 0x02;
constexpr UCHAR ETX = 0x03;
constexpr UCHAR CODE_WRITE = 0x20;
constexpr UCHAR CODE_READ = 0x30;
constexpr UCHAR CODE_REPLY = 0xA0;
// The camera's handshake bytes come a little after what they answer.
constexpr ULONG ACK_DELAY_MS = 2;

const VidletCameraRegistration sRegistration(VidletJAICVS3200Model::NAME,
                                             [] { return std::make_unique<VidletJAICVS3200Model>(); });

}  // namespace

namespace {

using Feature = VidletJAICVS3200Model::Feature;

// The row number is also the index into mValues, and the white balance level is addressed
// elsewhere as plain 9. A row put in or moved before it needs those places changed too.
const Feature sFeatures[FEATURE_COUNT] = {
    {"shutter speed", {0x02, 0x01}, {0x02, 0x01}, 2, false, 9, 1},
    {"sensitivity", {0x42, 0x00}, {0x42, 0x00}, 2, false, 6, 6},
    {"gain control", {0x02, 0x02, 0x01}, {0x02, 0x02, 0x01}, 3, false, 3, 0},
    {"manual gain", {0x02, 0x02, 0x02, 0x03}, {0x02, 0x02, 0x02, 0x03}, 4, true, 1023, 0},
    {"mirror image", {0x07}, {0x07}, 1, false, 1, 0},
    {"gamma correction", {0x05}, {0x05}, 1, false, 2, 0},
    {"iris level", {0x02, 0x04}, {0x02, 0x04}, 2, false, 18, 9},
    {"luminance level", {0x41}, {0x41}, 1, false, 255, 128},
    {"white balance mode", {0x01, 0x01}, {0x01, 0x01}, 2, false, 5, 0},
    {"white balance level", {0x01, 0x02}, {0x01, 0x02, 0x00}, 3, false, 18, 9},
    {"backlight compensation", {0x02, 0x03, 0x01}, {0x02, 0x03, 0x01}, 3, false, 3, 0},
};

const Feature* Features() { return sFeatures; }

// Valid only for a pointer into sFeatures, such as FeatureOf returns.
size_t IndexOf(const Feature* aFeature) { return static_cast<size_t>(aFeature - Features()); }

}  // namespace

VidletJAICVS3200Model::VidletJAICVS3200Model()
    : VidletFramedPeer(VidletLengthFramer::Fixed(FRAME_SIZE, STX)) {
  SetCameraLine(VidletLineOf(LINE));
  // ENQ and ACK come outside the 19-byte frames; OnFrame gets them as frames of one byte.
  GetFramer().SetControlBytes({ENQ, ACK});
  for (size_t lAt = 0; lAt < FEATURE_COUNT; ++lAt) mValues[lAt] = Features()[lAt].mPowerOn;
}

VidletBytes VidletJAICVS3200Model::Frame(UCHAR aCode, const VidletBytes& aPayload) {
  VidletBytes lFrame(FRAME_SIZE, 0);
  lFrame[0] = STX;
  lFrame[1] = aCode;
  // A payload over 14 bytes is cut, a shorter one keeps the zeros behind it.
  std::copy_n(aPayload.begin(), std::min<size_t>(aPayload.size(), 14), lFrame.begin() + 2);
  lFrame[16] = ETX;
  // The checksum covers bytes 1 to 16, from the code to ETX, so ETX must be in place before it is
  // computed. It is sent high byte first.
  const USHORT lCrc = TbCrc16Arc(lFrame.data() + 1, 16);
  lFrame[17] = static_cast<UCHAR>(lCrc >> 8);
  lFrame[18] = static_cast<UCHAR>(lCrc & 0xFF);
  return lFrame;
}

const VidletJAICVS3200Model::Feature* VidletJAICVS3200Model::FeatureOf(const UCHAR* aPayload, bool aWrite) const {
  // The longest address that matches: 01 02 00 of the level's write before 01 02.
  const Feature* lBest = nullptr;
  for (size_t lAt = 0; lAt < FEATURE_COUNT; ++lAt) {
    const VidletBytes& lAddress = aWrite ? Features()[lAt].mWriteAddress : Features()[lAt].mAddress;
    // Reads as many payload bytes as the address is long, at most four. If no row matches, the
    // result is null and OnFrame refuses the frame.
    if (!std::equal(lAddress.begin(), lAddress.end(), aPayload)) continue;
    if (lBest == nullptr || lAddress.size() > (aWrite ? lBest->mWriteAddress : lBest->mAddress).size()) {
      lBest = &Features()[lAt];
    }
  }
  return lBest;
}

void VidletJAICVS3200Model::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const VidletBytes lNak{NAK};
  if (aFrame.size() == 1) {
    if (aFrame[0] == ENQ) {
      mEnquired = true;
      aReply.push_back({{ACK}, ACK_DELAY_MS});
    }
    return;  // the PC's closing ACK needs no answer
  }
  const bool lEnquired = mEnquired;
  // One enquiry allows one frame. It is used up before the checks, so after a refused frame the PC
  // must send ENQ again.
  mEnquired = false;
  const USHORT lCrc = TbCrc16Arc(aFrame.data() + 1, 16);
  // The received checksum is compared byte by byte: a computed 0x1234 needs 0x12 in byte 17 and
  // 0x34 in byte 18.
  if (!lEnquired || aFrame[16] != ETX || aFrame[17] != (lCrc >> 8) || aFrame[18] != (lCrc & 0xFF) ||
      (aFrame[1] != CODE_WRITE && aFrame[1] != CODE_READ)) {
    aReply.push_back({lNak, ACK_DELAY_MS});
    return;
  }
  const bool lWrite = aFrame[1] == CODE_WRITE;
  const UCHAR* lPayload = aFrame.data() + 2;
  const Feature* lFeature = FeatureOf(lPayload, lWrite);
  if (lFeature == nullptr) {
    aReply.push_back({lNak, ACK_DELAY_MS});
    return;
  }
  const size_t lIndex = IndexOf(lFeature);
  const size_t lAt = lFeature->mValueAt;
  if (lWrite) {
    // For manual gain the bytes 0x03 0xFF give 1023, which is taken; 0x04 0x00 give 1024, which is
    // refused.
    const int lValue = lFeature->mWide ? (lPayload[lAt] << 8) | lPayload[lAt + 1] : lPayload[lAt];
    if (lValue > lFeature->mMaximum) {
      aReply.push_back({lNak, ACK_DELAY_MS});
      return;
    }
    ++mWrites;
    // While the white balance level is stuck, a write to it is still counted, acknowledged and
    // echoed, but the held value stays. Only a later read shows the difference.
    const bool lStuck = lIndex == 9 && mStuckWhiteBalance >= 0;
    mValues[lIndex] = lStuck ? mStuckWhiteBalance : lValue;
    // The description gives a read's reply its code 0xA0 and says of a write's reply only that
    // it comes; the simplest reply is the frame the camera took, repeated.
    aReply.push_back({{ACK}, ACK_DELAY_MS});
    aReply.push_back({aFrame, mReplyDelayMs});
    return;
  }
  ++mReads;
  // The reply starts with the write address, because mValueAt fits that one. The white balance
  // level is read with 01 02, and its reply begins 01 02 00 with the level in the fourth byte.
  VidletBytes lPayloadOut(lFeature->mWriteAddress);
  lPayloadOut.resize(14, 0);
  const int lValue = mValues[lIndex];
  if (lFeature->mWide) {
    lPayloadOut[lAt] = static_cast<UCHAR>((lValue >> 8) & 0xFF);
    lPayloadOut[lAt + 1] = static_cast<UCHAR>(lValue & 0xFF);
  } else {
    lPayloadOut[lAt] = static_cast<UCHAR>(lValue & 0xFF);
  }
  aReply.push_back({{ACK}, ACK_DELAY_MS});
  aReply.push_back({Frame(CODE_REPLY, lPayloadOut), mReplyDelayMs});
}

VidletBytes VidletJAICVS3200Model::RefusalOf(const VidletBytes&) const { return {NAK}; }

// The name must match the table's text exactly, such as "iris level"; any other gives -1.
int VidletJAICVS3200Model::Value(const std::string& aFeature) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  for (size_t lAt = 0; lAt < FEATURE_COUNT; ++lAt) {
    if (aFeature == Features()[lAt].mName) return mValues[lAt];
  }
  return -1;
}

// Stores without a range check, and an unknown name changes nothing. A read sends only the bytes
// the feature has: 300 in a one-byte feature comes back as 44.
void VidletJAICVS3200Model::Preset(const std::string& aFeature, int aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  for (size_t lAt = 0; lAt < FEATURE_COUNT; ++lAt) {
    if (aFeature == Features()[lAt].mName) mValues[lAt] = aValue;
  }
}

// A level of 0 or more takes effect at once and holds against writes. A negative one ends this,
// and the last level stays until the next write.
void VidletJAICVS3200Model::SetStuckWhiteBalance(int aLevel) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mStuckWhiteBalance = aLevel;
  if (aLevel >= 0) mValues[9] = aLevel;
}

// Delays the reply frame only; ACK and NAK keep ACK_DELAY_MS.
void VidletJAICVS3200Model::SetReplyDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mReplyDelayMs = aDelayMs;
}

// Counts accepted writes; refused frames are not included.
ULONG VidletJAICVS3200Model::CountWrites() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mWrites;
}

ULONG VidletJAICVS3200Model::CountReads() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mReads;
}

}  // namespace tbhardware
