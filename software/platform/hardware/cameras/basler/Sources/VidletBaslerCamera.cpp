#include "VidletBaslerCamera.h"

#include "TbChecksum.h"
#include "VidletCameraRegistry.h"

namespace tbhardware {

namespace {

constexpr UCHAR STX = 0x02;
constexpr UCHAR ETX = 0x03;
constexpr UCHAR READ_FLAG = 0x80;
constexpr UCHAR LENGTH_MASK = 0x7F;
constexpr UCHAR ID_RESET = 0x42;
constexpr long long RESET_CODE = 1999;
constexpr UCHAR TEXT_SIZE = 16;

const VidletCameraRegistration sA102K(VidletBaslerCamera::A102K, [] {
  return std::make_unique<VidletBaslerCamera>(false);
});
const VidletCameraRegistration sA202K(VidletBaslerCamera::A202K, [] {
  return std::make_unique<VidletBaslerCamera>(true);
});

// A frame is 5 bytes and its data: none in a read request.
std::unique_ptr<VidletSerialFramer> BaslerFramer() {
  return std::make_unique<VidletLengthFramer>(
      3, [](const UCHAR* aHeader) -> ULONG { return 5u + ((aHeader[2] & READ_FLAG) != 0 ? 0u : aHeader[2] & LENGTH_MASK); },
      STX);
}

}  // namespace

VidletBytes VidletBaslerCamera::Frame(UCHAR aID, const VidletBytes& aData, bool aReadFlag) {
  const UCHAR lLength = static_cast<UCHAR>((aData.size() & LENGTH_MASK) | (aReadFlag ? READ_FLAG : 0));
  const size_t lDataSize = aReadFlag ? 0 : aData.size();
  VidletBytes lFrame(lDataSize + 5);
  lFrame[0] = STX;
  lFrame[1] = aID;
  lFrame[2] = lLength;
  for (size_t lAt = 0; lAt < lDataSize; ++lAt) lFrame[3 + lAt] = aData[lAt];
  lFrame[3 + lDataSize] = TbXorBcc(lFrame.data() + 1, static_cast<ULONG>(lDataSize + 2));
  lFrame[4 + lDataSize] = ETX;
  return lFrame;
}

VidletBaslerCamera::VidletBaslerCamera(bool aA202K) : VidletFramedPeer(BaslerFramer()) {
  SetCameraLine(VidletLineOf(LINE));
  AddText(0x01, "Basler");
  AddText(0x02, aA202K ? "A202k" : "A102k");
  AddText(0x03, aA202K ? "A202K-CL-1" : "A102K-CL-1");
  AddText(0x04, aA202K ? "20230001" : "10230001");
  AddRegister(ID_RESET, 2, 0);
  AddRegister(0x43, 2, 0x0105, false);
  AddRegister(0x80, 2, 200);
  AddRegister(0x84, 2, 10);
  if (aA202K) {
    AddRegister(0x81, 2, 10);
    AddRegister(0x82, 2, 200);
    AddRegister(0x83, 2, 10);
  }
  AddRegister(0xA0, 1, 0);
  AddRegister(0xA1, 1, 0);
  AddRegister(0xA3, 1, 0);
  AddRegister(0xA4, 1, 0);
  AddRegister(0xA5, 1, 0);
  AddRegister(0xA6, 3, 20000);
  AddRegister(0xA7, 3, 13333);
  AddRegister(0xA8, 2, 0);
  AddRegister(0xA9, 2, 0);
  // The height register carries the line count plus 2.
  AddRegister(0xAA, 2, (aA202K ? 1000 : 1040) + 2);
  AddRegister(0xAB, 2, aA202K ? 1004 : 1392);
  AddRegister(0xC0, 1, aA202K ? 1 : 0);
  AddRegister(0xC1, 1, 0);
}

void VidletBaslerCamera::AddRegister(UCHAR aID, UCHAR aSize, long long aValue, bool aWritable) {
  Register lRegister;
  lRegister.mSize = aSize;
  lRegister.mWritable = aWritable;
  for (UCHAR lAt = 0; lAt < aSize; ++lAt) lRegister.mBytes.push_back(static_cast<UCHAR>((aValue >> (8 * lAt)) & 0xFF));
  mRegisters[aID] = lRegister;
}

void VidletBaslerCamera::AddText(UCHAR aID, const std::string& aText) {
  Register lRegister;
  lRegister.mSize = TEXT_SIZE;
  lRegister.mWritable = false;
  lRegister.mBytes.assign(TEXT_SIZE, 0);
  for (size_t lAt = 0; lAt < aText.size() && lAt < TEXT_SIZE; ++lAt) lRegister.mBytes[lAt] = static_cast<UCHAR>(aText[lAt]);
  mRegisters[aID] = lRegister;
}

long long VidletBaslerCamera::Value(UCHAR aID) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mRegisters.find(aID);
  if (lAt == mRegisters.end()) return -1;
  long long lValue = 0;
  for (size_t lByte = lAt->second.mBytes.size(); lByte > 0; --lByte) lValue = (lValue << 8) | lAt->second.mBytes[lByte - 1];
  return lValue;
}

void VidletBaslerCamera::Preset(UCHAR aID, long long aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  const auto lAt = mRegisters.find(aID);
  if (lAt == mRegisters.end()) return;
  for (UCHAR lByte = 0; lByte < lAt->second.mSize; ++lByte) {
    lAt->second.mBytes[lByte] = static_cast<UCHAR>((aValue >> (8 * lByte)) & 0xFF);
  }
}

ULONG VidletBaslerCamera::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

void VidletBaslerCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletBaslerCamera::RefusalOf(const VidletBytes&) const { return VidletBytes{NAK}; }

void VidletBaslerCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const size_t lSize = aFrame.size();
  const bool lRead = (aFrame[2] & READ_FLAG) != 0;
  const UCHAR lLength = aFrame[2] & LENGTH_MASK;
  const bool lWellFormed = aFrame[lSize - 1] == ETX &&
                           aFrame[lSize - 2] == TbXorBcc(aFrame.data() + 1, static_cast<ULONG>(lSize - 3));
  const auto lAt = mRegisters.find(aFrame[1]);
  if (!lWellFormed || lAt == mRegisters.end() || lAt->second.mSize != lLength || (!lRead && !lAt->second.mWritable)) {
    aReply.push_back({RefusalOf(aFrame), mDelayMs});
    return;
  }
  Register& lRegister = lAt->second;
  if (lRead) {
    aReply.push_back({VidletBytes{ACK}, mDelayMs});
    aReply.push_back({Frame(aFrame[1], lRegister.mBytes), mDelayMs});
    return;
  }
  const VidletBytes lData(aFrame.begin() + 3, aFrame.begin() + 3 + lLength);
  if (aFrame[1] == ID_RESET) {
    if ((lData[0] | (lData[1] << 8)) != RESET_CODE) {
      aReply.push_back({RefusalOf(aFrame), mDelayMs});
      return;
    }
    ++mResets;
  } else {
    lRegister.mBytes = lData;
  }
  aReply.push_back({VidletBytes{ACK}, mDelayMs});
}

}  // namespace tbhardware
