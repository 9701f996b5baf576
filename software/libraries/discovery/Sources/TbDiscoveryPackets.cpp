/*
 * Builds and parses, at fixed byte offsets, the identify request with its answer and the BOOTP
 * reply that gives a device its address. Nothing here sends or receives; packets live in buffers
 * the caller supplies. The builders clear the whole packet first, so a field they do not set goes
 * out as zero. The readers check the length and the marker fields before they store a value, and
 * on false they leave the caller's result object unchanged.
 */
#include "TbDiscoveryPackets.h"

#include <cstddef>
#include <cstring>

#include "TbAddressText.h"
#include "TbByteOrder.h"

namespace {

// No packet size is passed, so the caller must keep aOffset + aCount inside the packet.
void Put(UCHAR* aPacket, ULONG aOffset, const UCHAR* aBytes, ULONG aCount) {
  std::memcpy(aPacket + aOffset, aBytes, aCount);
}

bool IsZero(const UCHAR* aBytes, ULONG aCount) {
  for (ULONG lIndex = 0; lIndex < aCount; ++lIndex) {
    if (aBytes[lIndex] != 0) return false;
  }
  return true;
}

// The BOOTP message as bytes (network order), to name the offsets its builder and reader
// share; never cast over received bytes.
struct BootpLayout {
  UCHAR mOp;
  UCHAR mHardwareType;
  UCHAR mHardwareLength;
  UCHAR mHops;
  UCHAR mTransaction[4];
  UCHAR mSeconds[2];
  UCHAR mFlags[2];
  UCHAR mClientAddress[4];
  UCHAR mYourAddress[4];
  UCHAR mServerAddress[4];
  UCHAR mGatewayAddress[4];
  UCHAR mClientHardware[16];
  UCHAR mServerName[64];
  UCHAR mFile[128];
  UCHAR mVendor[64];
};
// Every member is made of UCHAR, so there is no padding: mVendor starts at 236 and its 64 bytes
// end the message at 300. A field edit that shifts the layout stops the build here.
static_assert(sizeof(BootpLayout) == TB_SET_IP_ANSWER_SIZE);
static_assert(offsetof(BootpLayout, mVendor) == TB_BOOTP_FIXED_SIZE);

constexpr ULONG kOp = offsetof(BootpLayout, mOp);
constexpr ULONG kHardwareType = offsetof(BootpLayout, mHardwareType);
constexpr ULONG kHardwareLength = offsetof(BootpLayout, mHardwareLength);
constexpr ULONG kTransaction = offsetof(BootpLayout, mTransaction);
constexpr ULONG kYourAddress = offsetof(BootpLayout, mYourAddress);
constexpr ULONG kServerAddress = offsetof(BootpLayout, mServerAddress);
constexpr ULONG kGatewayAddress = offsetof(BootpLayout, mGatewayAddress);
constexpr ULONG kClientHardware = offsetof(BootpLayout, mClientHardware);
constexpr ULONG kVendor = offsetof(BootpLayout, mVendor);
static_assert(kTransaction == 4 && kYourAddress == 16 && kServerAddress == 20);
static_assert(kGatewayAddress == 24 && kClientHardware == 28);
constexpr UCHAR kReply = 2;
constexpr UCHAR kEthernet = 1;
constexpr UCHAR kSubnetMaskOption = 1;

}  // namespace

void TbBuildDiscoveryRequest(UCHAR aRequest[TB_DISCOVERY_REQUEST_SIZE]) {
  namespace F = TbIdentifyField;
  std::memset(aRequest, 0, TB_DISCOVERY_REQUEST_SIZE);
  aRequest[F::TYPE] = F::TYPE_ACTION;
  aRequest[F::FLAGS] = 1;
  // TbReadDiscoveryAnswer accepts only this id, so the two must change together.
  TbPutLE16(aRequest + F::REQUEST_ID, 1);
}

bool TbReadDiscoveryAnswer(const UCHAR* aAnswer, ULONG aLength,
                           TbDeviceFinder::DeviceEntry& aEntry) {
  namespace A = TbDiscoveryAnswer;
  namespace F = TbIdentifyField;
  if (aAnswer == nullptr || aLength < A::MINIMUM_SIZE) return false;
  // Bytes beyond the received length read as zero.
  UCHAR lBytes[TB_DISCOVERY_ANSWER_SIZE] = {};
  // A longer answer is cut to the buffer, a shorter one keeps the zero padding; lLength still
  // tells which bytes really arrived.
  ULONG lLength = aLength < TB_DISCOVERY_ANSWER_SIZE ? aLength : TB_DISCOVERY_ANSWER_SIZE;
  std::memcpy(lBytes, aAnswer, lLength);

  // The action word of the answer is its status: anything but 0 (identify) is refused.
  if (lBytes[F::TYPE] != F::TYPE_ACTION || TbGetLE16(lBytes + F::REQUEST_ID) != 1 ||
      TbGetLE16(lBytes + F::LENGTH) < A::MINIMUM_LENGTH || TbGetLE16(lBytes + F::ACTION) != 0) {
    return false;
  }
  aEntry.mDeviceID = lBytes[F::DEVICE_ID];
  aEntry.mModuleID = lBytes[F::MODULE_ID];
  aEntry.mSubID = lBytes[F::SUB_ID];
  aEntry.mVendorID = lBytes[F::VENDOR_ID];
  aEntry.mSoftVerMin = lBytes[F::VERSION_MINOR];
  aEntry.mSoftVerMaj = lBytes[F::VERSION_MAJOR];
  aEntry.mAddressMAC = TbFormatDeviceMAC(lBytes + F::ETHERNET);
  // Four zero bytes mean the device has no address, which callers see as an empty string and not
  // as a formatted 0.0.0.0.
  aEntry.mAddressIP =
      IsZero(lBytes + F::IP, F::IP_SIZE) ? TbString() : TbFormatIPAddress(lBytes + F::IP);

  // Defaults for answers too short to carry the fields below. They also overwrite what a reused
  // aEntry held before.
  aEntry.mChannelCount = 1;
  aEntry.mMulticastAddress = TbString();
  aEntry.mTransmissionMode = 0;
  aEntry.mName = TbString();
  bool lHasGroup = false;
  // The received length decides, not the padded bytes: padding alone would look like a group of
  // zero and an empty name.
  if (lLength > A::GROUP_AFTER) {
    lHasGroup = !IsZero(lBytes + F::MULTICAST, F::MULTICAST_SIZE);
    if (lHasGroup) {
      // Only the last two octets travel in the answer, the first two are fixed: bytes 1 and 5 give
      // 224.64.1.5.
      const UCHAR lGroup[4] = {224, 64, lBytes[F::MULTICAST], lBytes[F::MULTICAST + 1]};
      aEntry.mMulticastAddress = TbFormatIPAddress(lGroup);
    }
    // The byte holds the count less one, so 0 means one channel and 7 means eight.
    aEntry.mChannelCount = static_cast<UCHAR>(lBytes[F::CHANNELS] + 1);
  }
  if (lLength > A::NAME_AFTER) {
    aEntry.mTransmissionMode = lBytes[F::TRANSMISSION];
    const char* lName = reinterpret_cast<const char*>(lBytes + F::NAME);
    // A name that fills the whole field has no terminating zero, so the search for its end is
    // bounded by the field size.
    aEntry.mName = TbString(lName, static_cast<UINT>(strnlen(lName, F::NAME_SIZE)));
  }
  // A multicast group without a stated mode (a short answer, or mode 0) is multicast.
  if (lHasGroup && aEntry.mTransmissionMode == 0) aEntry.mTransmissionMode = 1;
  return true;
}

void TbBuildSetIPAnswer(const TbSetIPAnswer& aAnswer, UCHAR aPacket[TB_SET_IP_ANSWER_SIZE]) {
  std::memset(aPacket, 0, TB_SET_IP_ANSWER_SIZE);
  aPacket[kOp] = kReply;
  aPacket[kHardwareType] = kEthernet;
  aPacket[kHardwareLength] = 6;
  // The last four MAC bytes serve as transaction id: 02-00-00-0A-0B-0C gives 00 0A 0B 0C.
  Put(aPacket, kTransaction, aAnswer.mDeviceMAC + 2, 4);
  Put(aPacket, kYourAddress, aAnswer.mAddress, 4);
  Put(aPacket, kServerAddress, aAnswer.mHostAddress, 4);
  Put(aPacket, kGatewayAddress, aAnswer.mGateway, 4);
  Put(aPacket, kClientHardware, aAnswer.mDeviceMAC, 6);
  if (aAnswer.mHasSubnetMask) {
    // The mask is stored as an option: code, length 4, then the four octets. Without a mask the
    // vendor area stays zero.
    aPacket[kVendor] = kSubnetMaskOption;
    aPacket[kVendor + 1] = 4;
    Put(aPacket, kVendor + 2, aAnswer.mSubnetMask, 4);
  }
}

bool TbReadSetIPAnswer(const UCHAR* aPacket, ULONG aLength, TbSetIPAnswer& aAnswer) {
  // The vendor area may be missing or cut short; everything before it must be there, since the
  // reads below rely on it.
  if (aPacket == nullptr || aLength < TB_BOOTP_FIXED_SIZE) return false;
  if (aPacket[kOp] != kReply || aPacket[kHardwareType] != kEthernet ||
      aPacket[kHardwareLength] != 6) {
    return false;
  }
  // Filled locally and assigned whole at the end, so that without a mask option the caller gets a
  // cleared mask and flag, not leftovers.
  TbSetIPAnswer lAnswer{};
  std::memcpy(lAnswer.mDeviceMAC, aPacket + kClientHardware, 6);
  std::memcpy(lAnswer.mAddress, aPacket + kYourAddress, 4);
  std::memcpy(lAnswer.mHostAddress, aPacket + kServerAddress, 4);
  std::memcpy(lAnswer.mGateway, aPacket + kGatewayAddress, 4);
  // Needs all six option bytes, thus at least 242 received. The option is recognised only at the
  // very start of the vendor area.
  if (aLength >= kVendor + 6 && aPacket[kVendor] == kSubnetMaskOption &&
      aPacket[kVendor + 1] == 4) {
    lAnswer.mHasSubnetMask = true;
    std::memcpy(lAnswer.mSubnetMask, aPacket + kVendor + 2, 4);
  }
  aAnswer = lAnswer;
  return true;
}
