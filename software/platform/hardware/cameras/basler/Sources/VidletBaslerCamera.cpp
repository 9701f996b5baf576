/*
 * Plays the camera end of a binary register protocol. The constructor fills a map from command ID
 * to register according to the camera kind, with numbers stored low byte first. BaslerFramer tells
 * how long each incoming frame is, and OnFrame checks the frame, then reads or writes one register
 * and queues the answers. Static objects register each model name with a factory. The public
 * accessors take mLock themselves, while OnFrame takes no lock of its own.
 */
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
const VidletCameraRegistration sA501K("Basler A501K", [] {
  return std::make_unique<VidletBaslerCamera>(VidletBaslerCamera::Kind::A501K);
});
const VidletCameraRegistration sL301KC("Basler L301KC", [] {
  return std::make_unique<VidletBaslerCamera>(VidletBaslerCamera::Kind::L301KC);
});
// The L100K family by the names of its six models.
template <USHORT kWidth>
std::unique_ptr<VidletSerialPeer> MakeL100K() {
  // The width is a template argument so that each instance is a plain function without parameters,
  // usable directly as a factory.
  return std::make_unique<VidletBaslerCamera>(VidletBaslerCamera::Kind::L100K, kWidth);
}
const VidletCameraRegistration sL101K1K("Basler L101K 1K", MakeL100K<1024>);
const VidletCameraRegistration sL101K2K("Basler L101K 2K", MakeL100K<2048>);
const VidletCameraRegistration sL103K1K("Basler L103K 1K", MakeL100K<1024>);
const VidletCameraRegistration sL103K2K("Basler L103K 2K", MakeL100K<2048>);
const VidletCameraRegistration sL104K1K("Basler L104K 1K", MakeL100K<1024>);
const VidletCameraRegistration sL104K2K("Basler L104K 2K", MakeL100K<2048>);

// A frame is 5 bytes and its data: none in a read request.
std::unique_ptr<VidletSerialFramer> BaslerFramer() {
  // Three header bytes are enough to know the total length. A write of two bytes has length byte
  // 0x02 and takes 7 bytes; a read of the same register has 0x82 and takes 5, since its length
  // bits tell the size wanted, not data that follows.
  return std::make_unique<VidletLengthFramer>(
      3, [](const UCHAR* aHeader) -> ULONG { return 5u + ((aHeader[2] & READ_FLAG) != 0 ? 0u : aHeader[2] & LENGTH_MASK); },
      STX);
}

}  // namespace

// Builds a whole frame. For a read request aData matters only by its size: two bytes of any
// content for ID 0x80 give 02 80 82 02 03. Data must stay within 127 bytes, as the length has only
// seven bits.
VidletBytes VidletBaslerCamera::Frame(UCHAR aID, const VidletBytes& aData, bool aReadFlag) {
  const UCHAR lLength = static_cast<UCHAR>((aData.size() & LENGTH_MASK) | (aReadFlag ? READ_FLAG : 0));
  const size_t lDataSize = aReadFlag ? 0 : aData.size();
  VidletBytes lFrame(lDataSize + 5);
  lFrame[0] = STX;
  lFrame[1] = aID;
  lFrame[2] = lLength;
  for (size_t lAt = 0; lAt < lDataSize; ++lAt) lFrame[3 + lAt] = aData[lAt];
  // The check covers ID, length byte and data, hence two bytes more than the data, and leaves out
  // the start byte. OnFrame checks the same span.
  lFrame[3 + lDataSize] = TbXorBcc(lFrame.data() + 1, static_cast<ULONG>(lDataSize + 2));
  lFrame[4 + lDataSize] = ETX;
  return lFrame;
}

VidletBaslerCamera::VidletBaslerCamera(bool aA202K) : VidletBaslerCamera(aA202K ? Kind::A202K : Kind::A102K) {}

VidletBaslerCamera::VidletBaslerCamera(Kind aKind, USHORT aWidth) : VidletFramedPeer(BaslerFramer()) {
  SetCameraLine(VidletLineOf(LINE));
  const bool lA202K = aKind == Kind::A202K;
  const bool lArea = aKind == Kind::A102K || aKind == Kind::A202K || aKind == Kind::A501K;
  // Indexes the three tables below, so their entries must keep the order of Kind; a new kind needs
  // an entry in each.
  const int lAt = static_cast<int>(aKind);
  static const char* const kModels[] = {"A102k", "A202k", "A501k", "L101k", "L301kc"};
  static const char* const kProducts[] = {"A102K-CL-1", "A202K-CL-1", "A501K-CL-1", "L101K-CL-1", "L301KC-CL-1"};
  static const char* const kSerials[] = {"10230001", "20230001", "50130001", "10130001", "30130001"};
  AddText(0x01, "Basler");
  AddText(0x02, kModels[lAt]);
  AddText(0x03, kProducts[lAt]);
  AddText(0x04, kSerials[lAt]);
  AddRegister(ID_RESET, 2, 0);
  // Read-only: a write is refused even when its length is right, though Preset can still change
  // it.
  AddRegister(0x43, 2, 0x0105, false);
  switch (aKind) {
    case Kind::A102K:
      AddRegister(0x80, 2, 200);
      AddRegister(0x84, 2, 10);
      break;
    case Kind::A202K:
      AddRegister(0x80, 2, 200);
      AddRegister(0x81, 2, 10);
      AddRegister(0x82, 2, 200);
      AddRegister(0x83, 2, 10);
      AddRegister(0x84, 2, 10);
      break;
    case Kind::A501K:
      // One byte each: the gain, a negative offset's magnitude, a positive offset.
      AddRegister(0x80, 1, 100);
      AddRegister(0x84, 1, 0);
      AddRegister(0x86, 1, 8);
      break;
    case Kind::L100K:
      AddRegister(0x80, 2, 300);
      AddRegister(0x82, 2, 300);
      AddRegister(0x84, 2, 10);
      AddRegister(0x86, 2, 10);
      break;
    case Kind::L301KC:
      for (UCHAR lID = 0x80; lID <= 0x82; ++lID) AddRegister(lID, 2, 400);
      for (UCHAR lID = 0x84; lID <= 0x86; ++lID) AddRegister(lID, 2, 12);
      AddRegister(0xAD, 1, 3);
      AddRegister(0xAE, 1, 0);
      break;
  }
  AddRegister(0xA0, 1, 0);
  AddRegister(0xA1, 1, 0);
  AddRegister(0xA5, 1, 0);
  if (lArea) {
    // The sensors: 1040 lines on the A102K, 1003 on the A202K, 1024 on the A501K.
    mSensorLines = lA202K ? 1003 : aKind == Kind::A501K ? 1024 : 1040;
    AddRegister(0xA8, 2, 0);
    // The register holds the height plus 2, which LinesPerImage takes off again. The A202K starts
    // with 1000 lines, fewer than its sensor's 1003, so its register reads 1002.
    AddRegister(0xAA, 2, (lA202K ? 1000 : aKind == Kind::A501K ? 1024 : 1040) + 2);
  }
  if (aKind == Kind::A102K || lA202K) {
    AddRegister(0xA3, 1, 0);
    AddRegister(0xA4, 1, 0);
    AddRegister(0xC1, 1, 0);
  }
  // Timers count µs on the area cameras and sixteenths of a µs on the line cameras.
  AddRegister(0xA6, 3, lArea ? 20000 : 1600);
  AddRegister(0xA7, 3, lArea ? 13333 : 14400);
  AddRegister(0xA9, 2, 0);
  // Only the L100K family takes its width from the constructor's argument; the other kinds ignore
  // it.
  const long long lWidth = lA202K ? 1004 : aKind == Kind::A102K ? 1392 : aKind == Kind::A501K ? 1280
                                         : aKind == Kind::L301KC ? 2098 : aWidth;
  AddRegister(0xAB, 2, lWidth);
  // The A501K gets no such register, so a request for this ID is refused there as unknown.
  if (aKind != Kind::A501K) AddRegister(0xC0, 1, lA202K ? 1 : aKind == Kind::L301KC ? 9 : 0);
}

// Splits the value into aSize bytes, lowest first: 20000 is 0x4E20 and becomes 20 4E 00 in three
// bytes. Higher bits that do not fit are dropped, and an ID added again replaces the earlier
// register.
void VidletBaslerCamera::AddRegister(UCHAR aID, UCHAR aSize, long long aValue, bool aWritable) {
  Register lRegister;
  lRegister.mSize = aSize;
  lRegister.mWritable = aWritable;
  for (UCHAR lAt = 0; lAt < aSize; ++lAt) lRegister.mBytes.push_back(static_cast<UCHAR>((aValue >> (8 * lAt)) & 0xFF));
  mRegisters[aID] = lRegister;
}

// Stores a read-only text of fixed size, filled up with zero bytes and cut at 16. A reader must
// therefore ask for 16 bytes however short the text is.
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
  // Goes from the last byte to the first because the highest byte is stored last: 05 01 gives
  // 0x0105.
  for (size_t lByte = lAt->second.mBytes.size(); lByte > 0; --lByte) lValue = (lValue << 8) | lAt->second.mBytes[lByte - 1];
  return lValue;
}

// Ignores the read-only mark and the reset code, unlike a write over the line, and keeps the
// register's size. An unknown ID is passed over silently.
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

// Takes no lock here because Value locks on each call, and holding mLock around those calls would
// deadlock. The two registers are thus read one after the other, not as one snapshot.
ULONG VidletBaslerCamera::LinesPerImage() const {
  if (mSensorLines == 0) return 0;
  const long long lFirst = Value(0xA8);
  const long long lHeight = Value(0xAA) - 2;
  if (lFirst >= static_cast<long long>(mSensorLines) || lHeight <= 0) return 0;
  const long long lBelow = static_cast<long long>(mSensorLines) - lFirst;
  // With 1003 sensor lines, a first line of 500 and a height of 1000, just 503 lines remain below,
  // so 503 is returned.
  return static_cast<ULONG>(lHeight < lBelow ? lHeight : lBelow);
}

void VidletBaslerCamera::SetAnswerDelay(ULONG aDelayMs) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mDelayMs = aDelayMs;
}

VidletBytes VidletBaslerCamera::RefusalOf(const VidletBytes&) const { return VidletBytes{NAK}; }

// Relies on the framer for a complete frame of at least 5 bytes; the fixed indexes and the data
// copy below depend on it.
void VidletBaslerCamera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const size_t lSize = aFrame.size();
  const bool lRead = (aFrame[2] & READ_FLAG) != 0;
  const UCHAR lLength = aFrame[2] & LENGTH_MASK;
  const bool lWellFormed = aFrame[lSize - 1] == ETX &&
                           aFrame[lSize - 2] == TbXorBcc(aFrame.data() + 1, static_cast<ULONG>(lSize - 3));
  const auto lAt = mRegisters.find(aFrame[1]);
  // The length must equal the register's size for reads too. Testing everything before the first
  // change keeps a refused frame from altering a register.
  if (!lWellFormed || lAt == mRegisters.end() || lAt->second.mSize != lLength || (!lRead && !lAt->second.mWritable)) {
    aReply.push_back({RefusalOf(aFrame), mDelayMs});
    return;
  }
  Register& lRegister = lAt->second;
  if (lRead) {
    aReply.push_back({VidletBytes{ACK}, mDelayMs});
    // Queued after the ACK as a reply of its own. Reading 0x84 while it holds 10 gives 02 84 02 0A
    // 00 8C 03.
    aReply.push_back({Frame(aFrame[1], lRegister.mBytes), mDelayMs});
    return;
  }
  const VidletBytes lData(aFrame.begin() + 3, aFrame.begin() + 3 + lLength);
  if (aFrame[1] == ID_RESET) {
    // The size check above guarantees both bytes. The code 1999 is 0x07CF, so it must arrive as CF
    // 07.
    if ((lData[0] | (lData[1] << 8)) != RESET_CODE) {
      aReply.push_back({RefusalOf(aFrame), mDelayMs});
      return;
    }
    // A reset is only counted: the other registers keep their values, and the reset register
    // itself is not overwritten.
    ++mResets;
  } else {
    lRegister.mBytes = lData;
  }
  aReply.push_back({VidletBytes{ACK}, mDelayMs});
}

}  // namespace tbhardware
