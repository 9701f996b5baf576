// The image stream between a device and the drivers: the data header of every data packet,
// the image trailer of the last packet, the resend request, the 128-byte status block of a
// receive request and the 272-byte receive setting that comes with it. Stream fields are
// little-endian; the packet forms are read and written byte by byte with explicit lengths.
#pragma once

#include <cstddef>
#include <cstring>

#include "TbByteOrder.h"
#include "Win32Types.h"

// The device sends channel c from port 20202 + c; resend requests for it go there too.
inline constexpr USHORT TB_STREAM_DEVICE_PORT_BASE = 20202;

// The packet sizes P a channel may be set to (payload bytes of every packet but the last):
// the trailer fits whole into the smallest, and the largest still fits a jumbo frame.
inline constexpr ULONG TB_STREAM_MIN_PACKET_SIZE = 32;
inline constexpr ULONG TB_STREAM_MAX_PACKET_SIZE = 16224;

// ---- Data header ------------------------------------------------------------------------

inline constexpr ULONG HDR_DATA_SIZE = 10;
inline constexpr UCHAR HDR_DATA_TYPE_PLAIN = 0;
inline constexpr UCHAR HDR_DATA_TYPE_TRAILER = 1;  // the last packet carries the image trailer
inline constexpr UCHAR FLAG_DATA_ERROR = 0x01;     // the device marks the block as failed
inline constexpr UCHAR FLAG_DATA_LAST = 0x02;      // last packet of the block
inline constexpr UCHAR FLAG_DATA_RESENT = 0x04;    // answer to a resend request

struct Hdr_Data {
  UCHAR mType;
  UCHAR mFlags;
  USHORT mPacketID;
  USHORT mLength;
  ULONG mBlockID;
};

// False when fewer than HDR_DATA_SIZE bytes are given.
inline bool TbReadDataHeader(const UCHAR* aBytes, ULONG aLength, Hdr_Data& aHeader) {
  if (aBytes == nullptr || aLength < HDR_DATA_SIZE) return false;
  aHeader.mType = aBytes[0];
  aHeader.mFlags = aBytes[1];
  aHeader.mPacketID = TbGetLE16(aBytes + 2);
  aHeader.mLength = TbGetLE16(aBytes + 4);
  aHeader.mBlockID = TbGetLE32(aBytes + 6);
  return true;
}

inline void TbWriteDataHeader(UCHAR* aBytes, const Hdr_Data& aHeader) {
  aBytes[0] = aHeader.mType;
  aBytes[1] = aHeader.mFlags;
  TbPutLE16(aBytes + 2, aHeader.mPacketID);
  TbPutLE16(aBytes + 4, aHeader.mLength);
  TbPutLE32(aBytes + 6, aHeader.mBlockID);
}

// ---- Image trailer ----------------------------------------------------------------------

inline constexpr ULONG IMAGE_TRAILER_SIZE = 32;
inline constexpr ULONG IMAGE_TRAILER_MARKER = 0xFFFF0000u;

// TbBuffer::ImageStatus bits.
inline constexpr ULONG IMAGE_STATUS_FRAME_OVERRUN = 0x01;
inline constexpr ULONG IMAGE_STATUS_GRABBER_FIFO_OVERRUN = 0x02;
inline constexpr ULONG IMAGE_STATUS_IMAGE_DROPPED = 0x04;
inline constexpr ULONG IMAGE_STATUS_PARTIAL_LINE_MISSING = 0x08;
inline constexpr ULONG IMAGE_STATUS_FULL_LINE_MISSING = 0x10;
// The bits that make an image an error unless the request accepts image errors.
inline constexpr ULONG IMAGE_STATUS_ERROR_MASK = 0x1B;

struct ImageTrailer {
  ULONG mImageStatus;
  UCHAR mSubChannelID;
  UCHAR mUnused1;
  USHORT mImageID;
  ULONG mUnused2;
  ULONG mTimestamp;
  ULONG mMarkers[4];
};
static_assert(sizeof(ImageTrailer) == IMAGE_TRAILER_SIZE);
static_assert(offsetof(ImageTrailer, mSubChannelID) == 4);
static_assert(offsetof(ImageTrailer, mImageID) == 6);
static_assert(offsetof(ImageTrailer, mTimestamp) == 12);
static_assert(offsetof(ImageTrailer, mMarkers) == 16);

inline bool TbReadImageTrailer(const UCHAR* aBytes, ULONG aLength, ImageTrailer& aTrailer) {
  if (aBytes == nullptr || aLength < IMAGE_TRAILER_SIZE) return false;
  aTrailer.mImageStatus = TbGetLE32(aBytes);
  aTrailer.mSubChannelID = aBytes[4];
  aTrailer.mUnused1 = aBytes[5];
  aTrailer.mImageID = TbGetLE16(aBytes + 6);
  aTrailer.mUnused2 = TbGetLE32(aBytes + 8);
  aTrailer.mTimestamp = TbGetLE32(aBytes + 12);
  for (int i = 0; i < 4; ++i) aTrailer.mMarkers[i] = TbGetLE32(aBytes + 16 + 4 * i);
  return true;
}

inline void TbWriteImageTrailer(UCHAR* aBytes, const ImageTrailer& aTrailer) {
  TbPutLE32(aBytes, aTrailer.mImageStatus);
  aBytes[4] = aTrailer.mSubChannelID;
  aBytes[5] = aTrailer.mUnused1;
  TbPutLE16(aBytes + 6, aTrailer.mImageID);
  TbPutLE32(aBytes + 8, aTrailer.mUnused2);
  TbPutLE32(aBytes + 12, aTrailer.mTimestamp);
  for (int i = 0; i < 4; ++i) TbPutLE32(aBytes + 16 + 4 * i, aTrailer.mMarkers[i]);
}

// A trailer as a device writes it: zero fields, intact markers.
inline ImageTrailer TbMakeImageTrailer(ULONG aImageStatus, UCHAR aSubChannelID, USHORT aImageID,
                                       ULONG aTimestamp) {
  ImageTrailer lTrailer{};
  lTrailer.mImageStatus = aImageStatus;
  lTrailer.mSubChannelID = aSubChannelID;
  lTrailer.mImageID = aImageID;
  lTrailer.mTimestamp = aTimestamp;
  for (ULONG& lMarker : lTrailer.mMarkers) lMarker = IMAGE_TRAILER_MARKER;
  return lTrailer;
}

inline bool TbImageTrailerMarkersIntact(const ImageTrailer& aTrailer) {
  for (ULONG lMarker : aTrailer.mMarkers) {
    if (lMarker != IMAGE_TRAILER_MARKER) return false;
  }
  return true;
}

// ---- Resend request ---------------------------------------------------------------------

inline constexpr ULONG RESEND_REQUEST_SIZE = 18;
inline constexpr UCHAR RESEND_REQUEST_TYPE = 9;   // action command
inline constexpr UCHAR RESEND_REQUEST_FLAGS = 1;
inline constexpr USHORT RESEND_REQUEST_CODE = 29;  // resend

struct ResendRequest {
  USHORT mRequestID;
  USHORT mPacketID;
  ULONG mBlockID;
  ULONG mCheckWord;  // packet size × packet ID + block ID
};

inline void TbWriteResendRequest(UCHAR* aBytes, const ResendRequest& aRequest) {
  aBytes[0] = RESEND_REQUEST_TYPE;
  aBytes[1] = RESEND_REQUEST_FLAGS;
  TbPutLE16(aBytes + 2, aRequest.mRequestID);
  TbPutLE16(aBytes + 4, 0);
  TbPutLE16(aBytes + 6, RESEND_REQUEST_CODE);
  TbPutLE16(aBytes + 8, aRequest.mPacketID);
  TbPutLE32(aBytes + 10, aRequest.mBlockID);
  TbPutLE32(aBytes + 14, aRequest.mCheckWord);
}

// False unless the bytes are a resend request (type 9, code 29) of at least 18 bytes.
inline bool TbReadResendRequest(const UCHAR* aBytes, ULONG aLength, ResendRequest& aRequest) {
  if (aBytes == nullptr || aLength < RESEND_REQUEST_SIZE) return false;
  if (aBytes[0] != RESEND_REQUEST_TYPE || TbGetLE16(aBytes + 6) != RESEND_REQUEST_CODE) return false;
  aRequest.mRequestID = TbGetLE16(aBytes + 2);
  aRequest.mPacketID = TbGetLE16(aBytes + 8);
  aRequest.mBlockID = TbGetLE32(aBytes + 10);
  aRequest.mCheckWord = TbGetLE32(aBytes + 14);
  return true;
}

// ---- Status block -----------------------------------------------------------------------

inline constexpr ULONG DRIVER_SHARED_MEMORY_SIZE = 128;

// Kept by the driver in memory that user mode reads while the request runs.
struct DriverSharedMemory {
  ULONG mSize;
  ULONG mImageID;
  ULONG mResult;
  ULONG mImageStatus;
  ULONG mTimestamp;
  ULONG mExpectedResendCount;
  ULONG mIgnoredPacketCount;
  ULONG mLostPacketCount;
  ULONG mResendRequestCount;
  ULONG mStartPacketCount;
  ULONG mUnexpectedResendCount;
  UCHAR mSubChannelID;
  UCHAR mReserved[83];
};
static_assert(sizeof(DriverSharedMemory) == DRIVER_SHARED_MEMORY_SIZE);
static_assert(offsetof(DriverSharedMemory, mResult) == 8);
static_assert(offsetof(DriverSharedMemory, mTimestamp) == 16);
static_assert(offsetof(DriverSharedMemory, mIgnoredPacketCount) == 24);
static_assert(offsetof(DriverSharedMemory, mLostPacketCount) == 28);
static_assert(offsetof(DriverSharedMemory, mUnexpectedResendCount) == 40);
static_assert(offsetof(DriverSharedMemory, mSubChannelID) == 44);

// ---- Receive setting --------------------------------------------------------------------

inline constexpr ULONG DATA_RECEIVER_SETTING_SIZE = 272;
inline constexpr ULONG DATA_RECEIVER_MAX_COPY_OPS = 32;

struct DataCopyOp {
  ULONG mCode;     // the low byte is the operation
  ULONG mOperand;
};
static_assert(sizeof(DataCopyOp) == 8);

struct DataReceiverSetting {
  static constexpr ULONG FLAG_ACCEPT_IMAGE_ERRORS = 0x01;
  static constexpr ULONG FLAG_SKIP_MISSING_PACKETS = 0x02;
  static constexpr ULONG FLAG_RESEND_ON_NEW_BLOCK = 0x04;
  static constexpr ULONG FLAG_RESEND_MISSING = 0x08;
  static constexpr ULONG FLAG_RESEND_ON_PACKET_TIMEOUT = 0x10;
  static constexpr ULONG FLAG_REPEAT_RESENDS = 0x20;
  static constexpr ULONG FLAGS_MASK = 0x000FFFFF;
  static constexpr ULONG SYNC_SLOT_SHIFT = 20;
  static constexpr ULONG SYNC_SLOT_MASK = 0x00F00000;
  static constexpr ULONG SYNC_GROUP_MASK = 0x0000000F;
  static constexpr ULONG DEFAULT_FLAGS = 0x3C;
  static constexpr ULONG DEFAULT_MAX_PENDING_RESENDS = 512;

  ULONG mFlags;
  ULONG mSyncGroup;
  ULONG mMaxPendingResends;
  ULONG mCopyOpCount;
  DataCopyOp mCopyOps[DATA_RECEIVER_MAX_COPY_OPS];

  // Default flags, no group, 512 resends, plain copy; the sync slot, the unused bits and the
  // copy operations stay as they were.
  void SetDefault() {
    mFlags = (mFlags & ~FLAGS_MASK) | DEFAULT_FLAGS;
    mSyncGroup &= ~SYNC_GROUP_MASK;
    mMaxPendingResends = DEFAULT_MAX_PENDING_RESENDS;
    mCopyOpCount = 0;
  }
  ULONG GetSyncSlot() const { return (mFlags & SYNC_SLOT_MASK) >> SYNC_SLOT_SHIFT; }
  ULONG GetSyncGroup() const { return mSyncGroup & SYNC_GROUP_MASK; }
  bool HasFlag(ULONG aFlag) const { return (mFlags & aFlag) != 0; }
};
static_assert(sizeof(DataReceiverSetting) == DATA_RECEIVER_SETTING_SIZE);
static_assert(offsetof(DataReceiverSetting, mMaxPendingResends) == 8);
static_assert(offsetof(DataReceiverSetting, mCopyOpCount) == 12);
static_assert(offsetof(DataReceiverSetting, mCopyOps) == 16);

// A setting with every field zero and then the defaults.
inline DataReceiverSetting TbDefaultReceiverSetting() {
  DataReceiverSetting lSetting{};
  lSetting.SetDefault();
  return lSetting;
}

// ---- Read-data request with setting -----------------------------------------------------

struct IoctlReadData3Input {
  ULONG mChannel;
  ULONG mStatusBlock;  // user address of the 128-byte status block, 0 = none
  ULONG mBuffer;       // user address of the image memory
  ULONG mBufferSize;
  DataReceiverSetting mSetting;
};
static_assert(sizeof(IoctlReadData3Input) == 288);
static_assert(offsetof(IoctlReadData3Input, mSetting) == 16);
inline constexpr ULONG IOCTL_READ_DATA3_MINIMUM_INPUT = 288;

// Reads the request record from a control request's input; false when shorter than 288 bytes.
inline bool TbReadReadData3Input(const void* aInput, ULONG aLength, IoctlReadData3Input& aRecord) {
  if (aInput == nullptr || aLength < IOCTL_READ_DATA3_MINIMUM_INPUT) return false;
  std::memcpy(&aRecord, aInput, sizeof(aRecord));
  return true;
}
