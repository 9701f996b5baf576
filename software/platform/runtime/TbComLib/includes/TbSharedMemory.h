// The 128-byte status block of one receive request, in memory that the receive path writes
// while user code reads it.
//
// The default form keeps the block in memory of its own (below 4 GiB where there is room, so
// the grabber driver can name it in its read requests). The named form places it in named
// shared memory (shm_open), so that another process that opens the same name sees the same
// block. A name is 1 to 200 characters of letters, digits, '_', '-' and '.', and not "." or
// "..": it names a shared memory object, never a path. A name that breaks the rule, or an
// object that cannot be created, leaves the block invalid with 18 or 24 in the error record;
// the reads then give 0. The first object that opens a name creates the shared object and
// removes the name when it is destroyed; later openers map the same block.
//
// Reads are single aligned 32-bit loads; no lock, as the writer stores each field once.
#pragma once

#include <string>

#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32Types.h"

class TbSharedMemory : public TbErrorInterface {
 public:
  static constexpr ULONG DEFAULT_SIZE = 128;

  // Field offsets of the status block.
  static constexpr ULONG OFFSET_SIZE = 0;
  static constexpr ULONG OFFSET_IMAGE_ID = 4;
  static constexpr ULONG OFFSET_RESULT = 8;
  static constexpr ULONG OFFSET_IMAGE_STATUS = 12;
  static constexpr ULONG OFFSET_TIMESTAMP = 16;
  static constexpr ULONG OFFSET_EXPECTED_RESENDS = 20;
  static constexpr ULONG OFFSET_IGNORED_PACKETS = 24;
  static constexpr ULONG OFFSET_LOST_PACKETS = 28;
  static constexpr ULONG OFFSET_RESEND_REQUESTS = 32;
  static constexpr ULONG OFFSET_START_PACKETS = 36;
  static constexpr ULONG OFFSET_UNEXPECTED_RESENDS = 40;
  static constexpr ULONG OFFSET_SUB_CHANNEL_ID = 44;

  TbSharedMemory();
  explicit TbSharedMemory(const TbString& aName);
  ~TbSharedMemory() override;
  TbSharedMemory(const TbSharedMemory&) = delete;
  TbSharedMemory& operator=(const TbSharedMemory&) = delete;

  bool IsValid() const { return mBlock != nullptr; }
  // Whether aName may name a shared memory object.
  static bool IsValidName(const TbString& aName);

  // Zeroes the whole block.
  virtual void Reset();

  ULONG GetSize() const { return Read(OFFSET_SIZE); }
  ULONG GetImageID() const { return Read(OFFSET_IMAGE_ID); }
  ULONG GetResult() const { return Read(OFFSET_RESULT); }
  ULONG GetImageStatus() const { return Read(OFFSET_IMAGE_STATUS); }
  ULONG GetTimestamp() const { return Read(OFFSET_TIMESTAMP); }
  ULONG GetExpectedResendCount() const { return Read(OFFSET_EXPECTED_RESENDS); }
  ULONG GetIgnoredPacketCount() const { return Read(OFFSET_IGNORED_PACKETS); }
  ULONG GetLostPacketCount() const { return Read(OFFSET_LOST_PACKETS); }
  ULONG GetResendRequestCount() const { return Read(OFFSET_RESEND_REQUESTS); }
  ULONG GetStartPacketCount() const { return Read(OFFSET_START_PACKETS); }
  ULONG GetUnexpectedResendCount() const { return Read(OFFSET_UNEXPECTED_RESENDS); }
  UCHAR GetSubChannelID() const;

  // The block itself, for the receive path that fills it; null when invalid.
  BYTE* GetInternal() const { return mBlock; }

 private:
  ULONG Read(ULONG aOffset) const;

  BYTE* mBlock = nullptr;
  int mDescriptor = -1;  // the named form's object, -1 otherwise
  std::string mObjectName;  // set when this object created the named object
};
