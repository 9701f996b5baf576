// The layout of the 62-byte answer a device gives to the identify action: the device's engine
// writes it, the PC's device finder reads it, both by these offsets.
//
// TbIdentifyAnswerLayout is a byte image (every member a byte or a byte array, so it has no
// padding); it is never cast over received bytes. Its only job is to name each field's offset
// and size, so that writer and reader cannot drift apart. Multi-byte fields are little-endian;
// the IP address keeps its first number in the lowest-addressed byte.
#pragma once

#include <cstddef>

#include "Win32Types.h"

struct TbIdentifyAnswerLayout {
  // The command header (the answer to an action keeps the action's header form).
  UCHAR mType;              // 9: an action
  UCHAR mFlags;             // 0 in an answer; not checked by the reader
  UCHAR mRequestID[2];      // the request's identifier (discovery asks with 1)
  UCHAR mLength[2];         // 20 from the engine; the reader wants at least 16
  UCHAR mAction[2];         // the action code, identify = 0; the reader checks it as status 0
  UCHAR mReserved[2];
  // The identity.
  UCHAR mDeviceID;
  UCHAR mModuleID;
  UCHAR mSubID;
  UCHAR mVendorID;
  UCHAR mVersionMinor;
  UCHAR mVersionMajor;
  UCHAR mEthernet[6];       // the device's MAC
  UCHAR mIP[4];             // first number first; 0.0.0.0 = none
  UCHAR mMulticast[2];      // x, y of the group 224.64.x.y; 0, 0 = none
  UCHAR mChannelsMinusOne;  // data channels minus 1
  UCHAR mTransmissionMode;
  UCHAR mName[32];          // NUL-padded; all 32 may be used
};

namespace TbIdentifyField {
using L = TbIdentifyAnswerLayout;
inline constexpr ULONG TYPE = offsetof(L, mType);
inline constexpr ULONG FLAGS = offsetof(L, mFlags);
inline constexpr ULONG REQUEST_ID = offsetof(L, mRequestID);
inline constexpr ULONG LENGTH = offsetof(L, mLength);
inline constexpr ULONG ACTION = offsetof(L, mAction);
inline constexpr ULONG RESERVED = offsetof(L, mReserved);
inline constexpr ULONG HEADER_SIZE = offsetof(L, mDeviceID);
inline constexpr ULONG DEVICE_ID = offsetof(L, mDeviceID);
inline constexpr ULONG MODULE_ID = offsetof(L, mModuleID);
inline constexpr ULONG SUB_ID = offsetof(L, mSubID);
inline constexpr ULONG VENDOR_ID = offsetof(L, mVendorID);
inline constexpr ULONG VERSION_MINOR = offsetof(L, mVersionMinor);
inline constexpr ULONG VERSION_MAJOR = offsetof(L, mVersionMajor);
inline constexpr ULONG ETHERNET = offsetof(L, mEthernet);
inline constexpr ULONG ETHERNET_SIZE = sizeof(L::mEthernet);
inline constexpr ULONG IP = offsetof(L, mIP);
inline constexpr ULONG IP_SIZE = sizeof(L::mIP);
inline constexpr ULONG MULTICAST = offsetof(L, mMulticast);
inline constexpr ULONG MULTICAST_SIZE = sizeof(L::mMulticast);
inline constexpr ULONG CHANNELS = offsetof(L, mChannelsMinusOne);
inline constexpr ULONG TRANSMISSION = offsetof(L, mTransmissionMode);
inline constexpr ULONG NAME = offsetof(L, mName);
inline constexpr ULONG NAME_SIZE = sizeof(L::mName);
inline constexpr ULONG SIZE = sizeof(L);
// The value of the length field the engine writes.
inline constexpr USHORT LENGTH_VALUE = 20;
inline constexpr UCHAR TYPE_ACTION = 9;
}  // namespace TbIdentifyField

static_assert(TbIdentifyField::SIZE == 62);
static_assert(TbIdentifyField::REQUEST_ID == 2 && TbIdentifyField::LENGTH == 4);
static_assert(TbIdentifyField::ACTION == 6 && TbIdentifyField::RESERVED == 8);
static_assert(TbIdentifyField::HEADER_SIZE == 10);
static_assert(TbIdentifyField::VERSION_MAJOR == 15);
static_assert(TbIdentifyField::ETHERNET == 16 && TbIdentifyField::IP == 22);
static_assert(TbIdentifyField::MULTICAST == 26 && TbIdentifyField::CHANNELS == 28);
static_assert(TbIdentifyField::TRANSMISSION == 29 && TbIdentifyField::NAME == 30);
static_assert(TbIdentifyField::NAME + TbIdentifyField::NAME_SIZE == TbIdentifyField::SIZE);
