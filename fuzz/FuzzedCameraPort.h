// A device whose camera port hands out the fuzzer's bytes as a camera's answers: every read
// takes the next piece (its size from the input's first byte, so answers come split at any
// place), and once the bytes are spent the port fails, which ends every read at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "TbDevice.h"
#include "TbResultCodes.h"

class TbFuzzedCameraPort : public TbDevice {
 public:
  TbFuzzedCameraPort(const std::uint8_t* aData, std::size_t aSize) {
    if (aSize > 0) {
      mPiece = 1 + aData[0] % 23;
      mData = aData + 1;
      mSize = aSize - 1;
    }
  }

  bool IsConnected() const override { return true; }
  ULONG ConfigPort(ULONG, const TbString&) override { return TB_RESULT_OK; }
  ULONG ResetAnswerQueue(ULONG) override { return TB_RESULT_OK; }
  ULONG SendCommand(ULONG, const void*, UINT, ULONG) override { return TB_RESULT_OK; }
  ULONG GetAnswerQueueSize(ULONG) override { return static_cast<ULONG>(mSize - mAt); }
  ULONG ReceiveAnswer(ULONG, void* aBuffer, UINT* aSize, ULONG, UCHAR) override {
    const UINT lCapacity = *aSize;
    *aSize = 0;
    if (mAt >= mSize) return TB_RESULT_INTERNAL_ERROR;
    const std::size_t lCount = std::min<std::size_t>({lCapacity, mPiece, mSize - mAt});
    if (lCount > 0) std::memcpy(aBuffer, mData + mAt, lCount);
    mAt += lCount;
    *aSize = static_cast<UINT>(lCount);
    return TB_RESULT_OK;
  }
  using TbDevice::ConfigPort;

 private:
  const std::uint8_t* mData = nullptr;
  std::size_t mSize = 0;
  std::size_t mAt = 0;
  std::size_t mPiece = 1;
};
