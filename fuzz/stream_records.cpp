// The readers of the image stream records over arbitrary bytes of exactly their length:
// data header, image trailer, resend request (the device side reads it), read-data input.
#include <cstdint>
#include <vector>

#include "TbStreamRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  std::vector<UCHAR> lBytes(aData, aData + aSize);
  ULONG lLength = static_cast<ULONG>(aSize);
  volatile ULONG lSink = 0;
  Hdr_Data lHeader;
  if (TbReadDataHeader(lBytes.data(), lLength, lHeader)) lSink = lSink + lHeader.mBlockID + lHeader.mLength;
  ImageTrailer lTrailer;
  if (TbReadImageTrailer(lBytes.data(), lLength, lTrailer)) lSink = lSink + TbImageTrailerMarkersIntact(lTrailer);
  ResendRequest lRequest;
  if (TbReadResendRequest(lBytes.data(), lLength, lRequest)) lSink = lSink + lRequest.mPacketID;
  IoctlReadData3Input lInput;
  if (TbReadReadData3Input(lBytes.data(), lLength, lInput)) lSink = lSink + lInput.mSetting.GetSyncSlot();
  return 0;
}
