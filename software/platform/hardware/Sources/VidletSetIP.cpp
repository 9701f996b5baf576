#include "VidletSetIP.h"

#include <cstring>

namespace tbhardware {

namespace {

// BOOTP reply fields (RFC 951); addresses in network order.
constexpr ULONG kFixedSize = 236;
constexpr ULONG kOp = 0;
constexpr ULONG kHardwareType = 1;
constexpr ULONG kHardwareLength = 2;
constexpr ULONG kYourAddress = 16;
constexpr ULONG kHardwareAddress = 28;
constexpr ULONG kVendorArea = 236;
constexpr UCHAR kReply = 2;
constexpr UCHAR kEthernet = 1;
constexpr UCHAR kSubnetMaskOption = 1;

ULONG LoadAddress(const UCHAR* aData) {
  ULONG lAddress = 0;
  for (int lIndex = 0; lIndex < 4; ++lIndex) lAddress |= static_cast<ULONG>(aData[lIndex]) << (8 * lIndex);
  return lAddress;
}

}  // namespace

bool ReadSetIPAnswer(const UCHAR* aData, ULONG aSize, const UCHAR aDeviceMAC[6],
                     VidletNewAddress& aNew) {
  if (aData == nullptr || aSize < kFixedSize) return false;
  if (aData[kOp] != kReply || aData[kHardwareType] != kEthernet || aData[kHardwareLength] != 6) {
    return false;
  }
  if (std::memcmp(aData + kHardwareAddress, aDeviceMAC, 6) != 0) return false;
  VidletNewAddress lNew;
  lNew.mAddress = LoadAddress(aData + kYourAddress);
  if (lNew.mAddress == 0) return false;
  // The PC puts the subnet-mask option straight at the vendor area.
  if (aSize >= kVendorArea + 6 && aData[kVendorArea] == kSubnetMaskOption &&
      aData[kVendorArea + 1] == 4) {
    lNew.mHasSubnetMask = true;
    lNew.mSubnetMask = LoadAddress(aData + kVendorArea + 2);
  }
  aNew = lNew;
  return true;
}

}  // namespace tbhardware
