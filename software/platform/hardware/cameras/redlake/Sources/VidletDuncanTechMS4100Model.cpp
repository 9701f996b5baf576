/*
 * Plays the camera's end of a framed serial protocol and keeps the settings it is sent. The framer
 * given to the base class cuts the incoming bytes into whole requests; OnFrame checks the
 * checksum, Execute reads or changes mState, and AnswerFrame wraps the result for the reply queue.
 * Every request that reaches OnFrame is answered, a failed one with a status and no data. The
 * public accessors take mLock while they copy the state or set the delay.
 */
#include "VidletDuncanTechMS4100Model.h"

#include "TbChecksum.h"
#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

// Runs during static initialization, so the name can be looked up before any test starts; each
// creation makes a new camera with power-on values.
const VidletCameraRegistration sMS4100(VidletDuncanTechMS4100Model::NAME, [] {
  return std::make_unique<VidletDuncanTechMS4100Model>();
});

// These numbers go out as the status byte of the answer, so they are part of the protocol.
constexpr UCHAR DONE = 0;
constexpr UCHAR NOT_EXECUTED = 1;
constexpr UCHAR BAD_CHECKSUM = 2;
constexpr UCHAR UNKNOWN = 3;

// Low byte first: 3F 04 gives 0x043F, 1087. There is no bounds check, so callers test the data
// size beforehand.
USHORT Word(const VidletBytes& aData, size_t aAt) {
  return static_cast<USHORT>(aData[aAt] | (aData[aAt + 1] << 8));
}

// Channel 1 with 1023 becomes 01 FF 03.
void PutChannelValue(VidletBytes& aOut, UCHAR aChannel, USHORT aValue) {
  aOut = {aChannel, static_cast<UCHAR>(aValue & 0xFF), static_cast<UCHAR>(aValue >> 8)};
}

}  // namespace

// Three header bytes are enough to know the whole length: header, LEN and one checksum byte. A
// gain request has LEN 4 (identifier and three data bytes) and so takes 8 bytes.
VidletDuncanTechMS4100Model::VidletDuncanTechMS4100Model()
    : VidletFramedPeer(std::make_unique<VidletLengthFramer>(
          3, [](const UCHAR* aHeader) { return ULONG{3} + (aHeader[1] | (aHeader[2] << 8)) + 1; }, 0x02)) {
  SetCameraLine(VidletLineOf(LINE));
}

VidletDuncanTechMS4100Model::State VidletDuncanTechMS4100Model::GetState() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mState;
}

// Replaces everything at once and checks no range; to change one field, start from GetState.
void VidletDuncanTechMS4100Model::SetState(const State& aState) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mState = aState;
}

void VidletDuncanTechMS4100Model::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

// LEN counts the identifier, data and status, and four more bytes surround them. Identifier 23
// with data 19 and status 0 becomes 02 03 00 17 19 00 D0, where 17 + 19 + D0 is 0x100.
VidletBytes VidletDuncanTechMS4100Model::AnswerFrame(UCHAR aCommandID, const VidletBytes& aData, UCHAR aStatus) {
  const size_t lLength = aData.size() + 2;
  VidletBytes lFrame;
  lFrame.reserve(lLength + 4);
  lFrame.push_back(0x02);
  lFrame.push_back(static_cast<UCHAR>(lLength & 0xFF));
  lFrame.push_back(static_cast<UCHAR>(lLength >> 8));
  lFrame.push_back(aCommandID);
  for (UCHAR lByte : aData) lFrame.push_back(lByte);
  lFrame.push_back(aStatus);
  lFrame.push_back(TbComplementSum8(lFrame.data() + 3, static_cast<ULONG>(lLength)));
  return lFrame;
}

// Not taken: the camera could not execute it.
VidletBytes VidletDuncanTechMS4100Model::RefusalOf(const VidletBytes& aFrame) const {
  // A frame too short to hold an identifier is refused under identifier 0.
  return AnswerFrame(aFrame.size() > 3 ? aFrame[3] : 0, {}, NOT_EXECUTED);
}

// Each set command makes its checks before it writes, so a refused request leaves the state as it
// was. Only queries that succeed fill aOut.
UCHAR VidletDuncanTechMS4100Model::Execute(UCHAR aCommandID, const VidletBytes& aData, VidletBytes& aOut) {
  // The size is compared first, so the channel byte is read only when it exists.
  const auto lChannel = [&](size_t aSize) { return aData.size() == aSize && aData[0] >= 1 && aData[0] <= 3; };
  const auto lSetWord = [&](std::array<USHORT, 3>& aValues, USHORT aMinimum, USHORT aMaximum) {
    if (!lChannel(3)) return NOT_EXECUTED;
    const USHORT lValue = Word(aData, 1);
    if (lValue < aMinimum || lValue > aMaximum) return NOT_EXECUTED;
    // Channels count from 1, the array from 0.
    aValues[aData[0] - 1] = lValue;
    return DONE;
  };
  const auto lGetWord = [&](const std::array<USHORT, 3>& aValues) {
    if (!lChannel(1)) return NOT_EXECUTED;
    PutChannelValue(aOut, aData[0], aValues[aData[0] - 1]);
    return DONE;
  };
  switch (aCommandID) {
    case 2: return lSetWord(mState.mGains, 95, 1023);
    case 3: return lGetWord(mState.mGains);
    case 4: return lSetWord(mState.mOffsets, 0, 1023);
    case 5: return lGetWord(mState.mOffsets);
    case 20: return lSetWord(mState.mIntegrations, 1, 1087);
    case 21: return lGetWord(mState.mIntegrations);
    case 22:
      if (aData.size() != 2) return NOT_EXECUTED;
      mState.mTrigger = aData[0];
      return DONE;
    case 23:
      if (!aData.empty()) return NOT_EXECUTED;
      aOut = {mState.mTrigger};
      return DONE;
    case 26: {
      if (aData.size() != 3) return NOT_EXECUTED;
      const bool lSelections = (aData[0] & 7) <= 7 && ((aData[0] >> 3) & 7) <= 7 && (aData[1] & 7) <= 7;
      bool lShifts = true;
      // The shifts are three two-bit fields in one byte: 0x20 holds 0, 0, 2 and is taken, 0x30
      // holds 0, 0, 3 and is refused.
      for (int lShift = 0; lShift < 3; ++lShift) lShifts = lShifts && ((aData[2] >> (2 * lShift)) & 3) <= 2;
      if (!lSelections || !lShifts) return NOT_EXECUTED;
      mState.mOutputs = {aData[0], aData[1], aData[2]};
      return DONE;
    }
    case 27:
      if (!aData.empty()) return NOT_EXECUTED;
      aOut.assign(mState.mOutputs.begin(), mState.mOutputs.end());
      return DONE;
    case 44: {
      if (aData.size() != 8) return NOT_EXECUTED;
      // Only the two limits are range-checked, integration in bytes 3 and 4, gain in bytes 5 and
      // 6. The eighth byte counts for the length but is not stored.
      const USHORT lMaxIntegration = Word(aData, 3);
      const USHORT lMaxGain = Word(aData, 5);
      if (lMaxIntegration < 1 || lMaxIntegration > 1087 || lMaxGain < 95 || lMaxGain > 1023) return NOT_EXECUTED;
      for (size_t lAt = 0; lAt < 7; ++lAt) mState.mAutoExposure[lAt] = aData[lAt];
      return DONE;
    }
    case 45:
      if (!aData.empty()) return NOT_EXECUTED;
      aOut.assign(mState.mAutoExposure.begin(), mState.mAutoExposure.end());
      return DONE;
    // A request byte of 0x85 is kept as 0x05; the six bytes behind it only count for the length.
    case 46:
      if (aData.size() != 7) return NOT_EXECUTED;
      // Bit 7 starts the balance; the camera keeps the settings.
      mState.mWhiteBalance = static_cast<UCHAR>(aData[0] & 0x0F);
      return DONE;
    case 47:
      if (!aData.empty()) return NOT_EXECUTED;
      aOut = {mState.mWhiteBalance};
      return DONE;
    case 63:
      if (aData.size() != 1 || aData[0] > 1) return NOT_EXECUTED;
      mState.mCrosshairs = aData[0];
      return DONE;
    case 64:
      if (!aData.empty()) return NOT_EXECUTED;
      aOut = {mState.mCrosshairs};
      return DONE;
    case 65:
      if (!aData.empty()) return NOT_EXECUTED;
      aOut.assign(mState.mAverages.begin(), mState.mAverages.end());
      return DONE;
    default: return UNKNOWN;
  }
}

void VidletDuncanTechMS4100Model::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const ULONG lLength = aFrame[1] | (aFrame[2] << 8);
  const UCHAR lID = aFrame[3];
  VidletBytes lOut;
  UCHAR lStatus = BAD_CHECKSUM;
  // LEN 0 has to fail before Execute: such a frame is four bytes long, and the data range from
  // byte 4 to the checksum would run backwards.
  if (lLength >= 1 && TbComplementSum8(aFrame.data() + 3, lLength) == aFrame.back()) {
    lStatus = Execute(lID, VidletBytes(aFrame.begin() + 4, aFrame.end() - 1), lOut);
  }
  if (lStatus != DONE) lOut.clear();
  aReply.push_back({AnswerFrame(lID, lOut, lStatus), mDelayMs});
}

}  // namespace tbhardware
