// Copiers place packet payload into a receive request's buffer. Input bytes are bytes as the
// device sends them; output bytes are bytes in the buffer. No copier ever writes outside
// buffer … buffer + min(output size, buffer size): the output size can come from the
// device's last packet, the buffer size from the caller.
#pragma once

#include "FastMem.h"
#include "TbStreamRecords.h"

class DataCopier {
 public:
  DataCopier() = default;
  virtual ~DataCopier() = default;

  virtual ULONG GetBufferSize() const { return mBufferSize; }
  // Input bytes that fill the output size.
  virtual ULONG GetInputSize() const = 0;
  // Validates the setting's program for this copier; true when the copier can be used.
  virtual bool Reset() = 0;
  virtual void SetInputSize(ULONG aInputBytes) = 0;
  virtual ULONG ComputeOutputSize(ULONG aInputBytes) const = 0;
  // Places aCount bytes that start at input offset aInputOffset; true when the output is full.
  virtual bool CopyPacket(const UCHAR* aData, ULONG aCount, ULONG aInputOffset) = 0;

  void UpdateLastPacketId();

  void SetSetting(DataReceiverSetting* aSetting) { mSetting = aSetting; }
  void SetBuffer(UCHAR* aBuffer, ULONG aImageSize, ULONG aBufferSize);
  void SetPacketSize(ULONG aPacketSize);
  ULONG GetPacketSize() const { return mPacketSize; }
  ULONG GetOutputSize() const { return mOutputSize; }
  ULONG GetLastPacketId() const { return mLastPacketId; }
  UCHAR* GetBuffer() const { return mBuffer; }

 protected:
  // The end of the bytes a copy may write.
  ULONG OutputLimit() const { return mOutputSize < mBufferSize ? mOutputSize : mBufferSize; }

  UCHAR* mBuffer = nullptr;
  ULONG mOutputSize = 0;
  ULONG mBufferSize = 0;
  ULONG mLastPacketId = 0;
  ULONG mPacketSize = 0;
  DataReceiverSetting* mSetting = nullptr;
};

// Copies the image one to one. Final, and its copy inline: the receive path calls it on the
// object for every packet, without the virtual call.
class DataCopierDirect final : public DataCopier {
 public:
  ULONG GetInputSize() const override { return mOutputSize; }
  bool Reset() override { return mSetting == nullptr || mSetting->mCopyOpCount == 0; }
  void SetInputSize(ULONG aInputBytes) override;
  ULONG ComputeOutputSize(ULONG aInputBytes) const override { return aInputBytes; }
  bool CopyPacket(const UCHAR* aData, ULONG aCount, ULONG aInputOffset) override {
    ULONG lLimit = OutputLimit();
    ULONG lRoom = aInputOffset >= lLimit ? 0 : lLimit - aInputOffset;
    if (aCount < lRoom) {
      TbFastCopy(mBuffer + aInputOffset, aData, aCount);
      return false;
    }
    if (lRoom > 0) TbFastCopy(mBuffer + aInputOffset, aData, lRoom);
    return true;
  }
};

// Runs the setting's copy program: reorders, reverses, spreads or skips bytes while copying.
class DataCopierByte : public DataCopier {
 public:
  enum Operation : UCHAR {
    OP_COPY = 0,
    OP_COPY_BYTE = 1,
    OP_COPY_WORD = 2,
    OP_COPY_DWORD = 3,
    OP_COPY_REVERSE = 4,
    OP_BACK = 5,
    OP_FORWARD = 6,
    OP_LOOP = 7,
    OP_END_LOOP = 8,
  };

  ULONG GetInputSize() const override { return ComputeInputSize(mOutputSize); }
  bool Reset() override;
  void SetInputSize(ULONG aInputBytes) override;
  ULONG ComputeOutputSize(ULONG aInputBytes) const override;
  ULONG ComputeInputSize(ULONG aOutputBytes) const;
  bool CopyPacket(const UCHAR* aData, ULONG aCount, ULONG aInputOffset) override;

  ULONG GetInputPerPass() const { return mInputPerPass; }
  ULONG GetOutputPerPass() const { return mOutputPerPass; }

 private:
  static constexpr ULONG NO_LOOP = 0xFFFFFFFF;

  ULONGLONG ComputeOutputOffset(ULONG aInputOffset);
  const DataCopyOp& Op(ULONG aIndex) const { return mSetting->mCopyOps[aIndex]; }
  UCHAR Code(ULONG aIndex) const { return static_cast<UCHAR>(Op(aIndex).mCode); }
  ULONG ProgramLength() const { return mSetting->mCopyOpCount; }

  UCHAR mCurrentOperation = 0;
  ULONG mRemaining = 0;
  ULONG mCursor = 0;  // next operation to read
  ULONG mInputPerPass = 0;
  ULONG mOutputPerPass = 0;
  ULONG mLoopCount = 0;
  ULONG mLoopStart = NO_LOOP;
  // Per loop start (the index of its code 7): the input one iteration consumes and the
  // position change of one iteration, so long loops are skipped over, not walked.
  ULONG mLoopBodyInput[DATA_RECEIVER_MAX_COPY_OPS] = {};
  LONGLONG mLoopBodyDelta[DATA_RECEIVER_MAX_COPY_OPS] = {};
  ULONG mLoopEnd[DATA_RECEIVER_MAX_COPY_OPS] = {};
};
