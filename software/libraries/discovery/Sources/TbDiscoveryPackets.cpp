#include "TbDiscoveryPackets.h"

#include <cstring>

#include "TbAddressText.h"
#include "TbByteOrder.h"

namespace {

void Put(UCHAR* aPacket, ULONG aOffset, const UCHAR* aBytes, ULONG aCount) {
  std::memcpy(aPacket + aOffset, aBytes, aCount);
}

bool IsZero(const UCHAR* aBytes, ULONG aCount) {
  for (ULONG lIndex = 0; lIndex < aCount; ++lIndex) {
    if (aBytes[lIndex] != 0) return false;
  }
  return true;
}

// BOOTP offsets.
constexpr ULONG kOp = 0;
constexpr ULONG kHardwareType = 1;
constexpr ULONG kHardwareLength = 2;
constexpr ULONG kTransaction = 4;
constexpr ULONG kYourAddress = 16;
constexpr ULONG kServerAddress = 20;
constexpr ULONG kGatewayAddress = 24;
constexpr ULONG kClientHardware = 28;
constexpr ULONG kVendor = 236;
constexpr UCHAR kReply = 2;
constexpr UCHAR kEthernet = 1;
constexpr UCHAR kSubnetMaskOption = 1;

}  // namespace

void TbBuildDiscoveryRequest(UCHAR aRequest[TB_DISCOVERY_REQUEST_SIZE]) {
  std::memset(aRequest, 0, TB_DISCOVERY_REQUEST_SIZE);
  aRequest[0] = TbDiscoveryAnswer::TYPE_ACTION;
  aRequest[1] = 1;  // flags
  aRequest[2] = 1;  // request identifier, little-endian
}

bool TbReadDiscoveryAnswer(const UCHAR* aAnswer, ULONG aLength,
                           TbDeviceFinder::DeviceEntry& aEntry) {
  namespace A = TbDiscoveryAnswer;
  if (aAnswer == nullptr || aLength < A::MINIMUM_SIZE) return false;
  // Bytes beyond the received length read as zero.
  UCHAR lBytes[TB_DISCOVERY_ANSWER_SIZE] = {};
  ULONG lLength = aLength < TB_DISCOVERY_ANSWER_SIZE ? aLength : TB_DISCOVERY_ANSWER_SIZE;
  std::memcpy(lBytes, aAnswer, lLength);

  if (lBytes[A::TYPE] != A::TYPE_ACTION || TbGetLE16(lBytes + A::REQUEST_ID) != 1 ||
      TbGetLE16(lBytes + A::LENGTH) < 16 || TbGetLE16(lBytes + A::STATUS) != 0) {
    return false;
  }
  aEntry.mDeviceID = lBytes[A::DEVICE_ID];
  aEntry.mModuleID = lBytes[A::MODULE_ID];
  aEntry.mSubID = lBytes[A::SUB_ID];
  aEntry.mVendorID = lBytes[A::VENDOR_ID];
  aEntry.mSoftVerMin = lBytes[A::VERSION_MINOR];
  aEntry.mSoftVerMaj = lBytes[A::VERSION_MAJOR];
  aEntry.mAddressMAC = TbFormatDeviceMAC(lBytes + A::MAC);
  aEntry.mAddressIP = IsZero(lBytes + A::IP, 4) ? TbString() : TbFormatIPAddress(lBytes + A::IP);

  aEntry.mChannelCount = 1;
  aEntry.mMulticastAddress = TbString();
  aEntry.mTransmissionMode = 0;
  aEntry.mName = TbString();
  bool lHasGroup = false;
  if (lLength > A::GROUP_AFTER) {
    lHasGroup = !IsZero(lBytes + A::MULTICAST, 2);
    if (lHasGroup) {
      const UCHAR lGroup[4] = {224, 64, lBytes[A::MULTICAST], lBytes[A::MULTICAST + 1]};
      aEntry.mMulticastAddress = TbFormatIPAddress(lGroup);
    }
    aEntry.mChannelCount = static_cast<UCHAR>(lBytes[A::CHANNELS] + 1);
  }
  if (lLength > A::NAME_AFTER) {
    aEntry.mTransmissionMode = lBytes[A::TRANSMISSION];
    const char* lName = reinterpret_cast<const char*>(lBytes + A::NAME);
    aEntry.mName = TbString(lName, static_cast<UINT>(strnlen(lName, A::NAME_SIZE)));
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
  Put(aPacket, kTransaction, aAnswer.mDeviceMAC + 2, 4);
  Put(aPacket, kYourAddress, aAnswer.mAddress, 4);
  Put(aPacket, kServerAddress, aAnswer.mHostAddress, 4);
  Put(aPacket, kGatewayAddress, aAnswer.mGateway, 4);
  Put(aPacket, kClientHardware, aAnswer.mDeviceMAC, 6);
  if (aAnswer.mHasSubnetMask) {
    aPacket[kVendor] = kSubnetMaskOption;
    aPacket[kVendor + 1] = 4;
    Put(aPacket, kVendor + 2, aAnswer.mSubnetMask, 4);
  }
}

bool TbReadSetIPAnswer(const UCHAR* aPacket, ULONG aLength, TbSetIPAnswer& aAnswer) {
  if (aPacket == nullptr || aLength < TB_BOOTP_FIXED_SIZE) return false;
  if (aPacket[kOp] != kReply || aPacket[kHardwareType] != kEthernet ||
      aPacket[kHardwareLength] != 6) {
    return false;
  }
  TbSetIPAnswer lAnswer{};
  std::memcpy(lAnswer.mDeviceMAC, aPacket + kClientHardware, 6);
  std::memcpy(lAnswer.mAddress, aPacket + kYourAddress, 4);
  std::memcpy(lAnswer.mHostAddress, aPacket + kServerAddress, 4);
  std::memcpy(lAnswer.mGateway, aPacket + kGatewayAddress, 4);
  if (aLength >= kVendor + 6 && aPacket[kVendor] == kSubnetMaskOption &&
      aPacket[kVendor + 1] == 4) {
    lAnswer.mHasSubnetMask = true;
    std::memcpy(lAnswer.mSubnetMask, aPacket + kVendor + 2, 4);
  }
  aAnswer = lAnswer;
  return true;
}
