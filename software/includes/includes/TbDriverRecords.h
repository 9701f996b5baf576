// The input and output records of the drivers' control requests.
//
// Multi-byte fields are little-endian (host order). IP addresses are their four bytes in
// network order, MAC addresses six bytes in wire order. Unused bytes are zero.
#pragma once

#include <cstddef>
#include <cstring>

#include "Win32Types.h"

struct IoctlConnectInput {
  UCHAR mEthAddress[6];
  UCHAR mEthAddressState;
  UCHAR mIPAddress[4];
  UCHAR mIPAddressState;
  USHORT mMulticastGroup;  // G; group address 224.64.(G & 0xFF).(G >> 8); 0 = none
  UCHAR mUnused1[2];
  UCHAR mJoinGroup;
  UCHAR mUnused2[3];
};
static_assert(sizeof(IoctlConnectInput) == 20);
static_assert(offsetof(IoctlConnectInput, mEthAddressState) == 6);
static_assert(offsetof(IoctlConnectInput, mIPAddress) == 7);
static_assert(offsetof(IoctlConnectInput, mIPAddressState) == 11);
static_assert(offsetof(IoctlConnectInput, mMulticastGroup) == 12);
static_assert(offsetof(IoctlConnectInput, mJoinGroup) == 16);

inline constexpr UCHAR IOCTL_CONNECT_ETH_ANY = 0;
inline constexpr UCHAR IOCTL_CONNECT_ETH_GIVEN = 1;
inline constexpr UCHAR IOCTL_CONNECT_ETH_UNKNOWN = 2;
inline constexpr UCHAR IOCTL_CONNECT_IP_GIVEN = 0;
inline constexpr UCHAR IOCTL_CONNECT_IP_UNKNOWN = 1;
inline constexpr ULONG IOCTL_CONNECT_MINIMUM_INPUT = 14;

// Reads a connect input of at least 14 bytes: missing bytes read as zero, except the join
// flag, which reads as 1; bytes beyond the record are ignored. False when too short.
inline bool TbReadConnectInput(const void* aInput, ULONG aLength, IoctlConnectInput& aRecord) {
  if (aInput == nullptr || aLength < IOCTL_CONNECT_MINIMUM_INPUT) return false;
  std::memset(&aRecord, 0, sizeof(aRecord));
  ULONG lTaken = aLength < sizeof(aRecord) ? aLength : static_cast<ULONG>(sizeof(aRecord));
  std::memcpy(&aRecord, aInput, lTaken);
  if (lTaken <= offsetof(IoctlConnectInput, mJoinGroup)) aRecord.mJoinGroup = 1;
  return true;
}

struct IoctlConnectOutput {
  ULONG mShared;  // 1 when the handle joined a connection another handle had made
};
static_assert(sizeof(IoctlConnectOutput) == 4);

// Five signed words in milliseconds: answer, first packet, between packets, whole request,
// interrupt wait. Special values below; see TbDriverTimeouts.h for the rules of each word.
struct IoctlSetTimeoutInput {
  LONG mAnswerTimeout;
  LONG mFirstPacketTimeout;
  LONG mPacketTimeout;
  LONG mRequestTimeout;
  LONG mInterruptTimeout;
};
static_assert(sizeof(IoctlSetTimeoutInput) == 20);

inline constexpr LONG IOCTL_TIMEOUT_UNCHANGED = -1;
inline constexpr LONG IOCTL_TIMEOUT_MAXIMUM = -2;
inline constexpr LONG IOCTL_TIMEOUT_INVALID = -3;
inline constexpr LONG IOCTL_TIMEOUT_DEFAULT = -4;

struct IoctlReadDataInput {
  ULONG mChannel;
  ULONG mStatusBlock;  // user address of the 128-byte status block, 0 = none
  ULONG mBuffer;       // user address of the image memory
  ULONG mBufferSize;
  ULONG mFlags;        // non-zero sets bit 0 of the request's receive setting
};
static_assert(sizeof(IoctlReadDataInput) == 20);
static_assert(offsetof(IoctlReadDataInput, mFlags) == 16);

struct IoctlReadToHighMemInput {
  ULONG mChannel;
  ULONG mBufferSize;   // bytes of each high-memory buffer, not 0
  ULONG mFirstBuffer;
  ULONG mLastBuffer;   // inclusive, not below the first
};
static_assert(sizeof(IoctlReadToHighMemInput) == 16);

struct IoctlDeviceInfoOutput {
  UCHAR mEthAddress[6];
  UCHAR mLinkUp;
  UCHAR mHostIPAddress[4];
  UCHAR mReserved;
  UCHAR mSubnetMask[4];
  UCHAR mZero[16];
};
static_assert(sizeof(IoctlDeviceInfoOutput) == 32);
static_assert(offsetof(IoctlDeviceInfoOutput, mHostIPAddress) == 7);
static_assert(offsetof(IoctlDeviceInfoOutput, mSubnetMask) == 12);
inline constexpr ULONG IOCTL_DEVICE_INFO_SHORT_OUTPUT = 6;

struct IoctlOutputChannelData {
  ULONG mValue;
  ULONG mSetFlag;
  UCHAR mUnused[8];
};
static_assert(sizeof(IoctlOutputChannelData) == 16);

struct IoctlUDPPortData {
  USHORT mPort;
  USHORT mFlag;
};
static_assert(sizeof(IoctlUDPPortData) == 4);

// Header of a received datagram; the payload follows. The output must hold at least 17 bytes.
struct IoctlReceiveFromOutput {
  UCHAR mSourceIPAddress[4];
  USHORT mSourcePort;
  UCHAR mUnused[10];
};
static_assert(sizeof(IoctlReceiveFromOutput) == 16);
static_assert(offsetof(IoctlReceiveFromOutput, mSourcePort) == 4);

// Header of a datagram to send; the payload (at least 1 byte) follows.
struct IoctlSendToInput {
  UCHAR mDestinationIPAddress[4];
  USHORT mDestinationPort;
  USHORT mSourcePort;
  UCHAR mUnused[8];
};
static_assert(sizeof(IoctlSendToInput) == 16);
static_assert(offsetof(IoctlSendToInput, mSourcePort) == 6);

// Header of a data-port datagram; the payload follows.
struct IoctlPacketDataInput {
  USHORT mChannel;
  UCHAR mUnused[2];
};
static_assert(sizeof(IoctlPacketDataInput) == 4);

struct IoctlEngineConnectInput {
  USHORT mCommandPort;
  USHORT mDataPort;
  USHORT mInterruptPort;
  UCHAR mUnused[26];
};
static_assert(sizeof(IoctlEngineConnectInput) == 32);

struct IoctlEnginePacketInput {
  ULONG mBuffer;  // user buffer address
  ULONG mBufferSize;
  union {
    ULONG mWaitTime;                // receive: milliseconds
    UCHAR mDestinationIPAddress[4];  // send
  };
  USHORT mDestinationPort;  // send
  USHORT mSourcePort;       // send
  UCHAR mUnused[16];
};
static_assert(sizeof(IoctlEnginePacketInput) == 32);
static_assert(offsetof(IoctlEnginePacketInput, mWaitTime) == 8);
static_assert(offsetof(IoctlEnginePacketInput, mDestinationPort) == 12);
static_assert(offsetof(IoctlEnginePacketInput, mSourcePort) == 14);

struct IoctlEnginePacketOutput {
  ULONG mPayloadSize;  // the datagram's full size, even when the buffer took less
  UCHAR mSourceIPAddress[4];
  USHORT mSourcePort;
  USHORT mDestinationPort;
  UCHAR mUnused[20];
};
static_assert(sizeof(IoctlEnginePacketOutput) == 32);
static_assert(offsetof(IoctlEnginePacketOutput, mDestinationPort) == 10);

inline constexpr ULONG IOCTL_ENGINE_SEND_DATA_INPUT_SIZE = 92;

struct IoctlEngineBandwidthInput {
  ULONG mBandwidth;   // bytes per second
  ULONG mPacketSize;  // bytes
  UCHAR mUnused[8];
};
static_assert(sizeof(IoctlEngineBandwidthInput) == 16);

struct IoctlChannelInput {
  ULONG mChannel;
  UCHAR mUnused[12];
};
static_assert(sizeof(IoctlChannelInput) == 16);

struct IoctlFastSerialModeInput {
  ULONG mEnable;
  UCHAR mUnused[12];
};
static_assert(sizeof(IoctlFastSerialModeInput) == 16);

// The engine's request to send one image in the image stream format. Addresses are the
// caller's user memory.
struct IoctlEngineSendDataInput {
  ULONG mImageBuffer;
  ULONG mImageSize;
  ULONG mStatusBlock;  // 64 bytes, EngineSendStatus
  UCHAR mUnused1[8];
  UCHAR mDestinationIPAddress[4];
  ULONG mImageStatus;  // trailer word 0
  ULONG mBlockID;
  UCHAR mUnused2[4];
  ULONG mTimestamp;    // trailer
  USHORT mDestinationPort;
  USHORT mPacketSize;  // image bytes per packet, a multiple of 32
  UCHAR mSubChannelID;
  UCHAR mConcurrent;   // send only what mConcurrentSize of the status block allows
  UCHAR mUnused3[46];
};
static_assert(sizeof(IoctlEngineSendDataInput) == IOCTL_ENGINE_SEND_DATA_INPUT_SIZE);
static_assert(offsetof(IoctlEngineSendDataInput, mDestinationIPAddress) == 20);
static_assert(offsetof(IoctlEngineSendDataInput, mBlockID) == 28);
static_assert(offsetof(IoctlEngineSendDataInput, mTimestamp) == 36);
static_assert(offsetof(IoctlEngineSendDataInput, mDestinationPort) == 40);
static_assert(offsetof(IoctlEngineSendDataInput, mPacketSize) == 42);
static_assert(offsetof(IoctlEngineSendDataInput, mConcurrent) == 45);

// The status block of one send, shared with the engine: the driver writes every field but
// mConcurrentSize, which only the engine writes.
struct EngineSendStatus {
  ULONG mZero;
  ULONG mResult;  // 17 while running, then the result code
  USHORT mImageID;
  USHORT mPacketsSent;
  USHORT mPacketCount;
  USHORT mState;
  ULONG mConcurrentSize;
  ULONG mResendRequests;
  ULONG mResendOverflows;
  UCHAR mUnused[36];
};
static_assert(sizeof(EngineSendStatus) == 64);
static_assert(offsetof(EngineSendStatus, mConcurrentSize) == 16);
static_assert(offsetof(EngineSendStatus, mResendOverflows) == 24);
