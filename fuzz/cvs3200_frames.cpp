// Arbitrary bytes as a CV-S3200's answers: a frame whose CRC holds keeps holding when copied,
// and every exchange ends (whole, cut short or broken) without reading past its frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzedCameraPort.h"
#include "TbJAICVS3200Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize >= TbJAICVS3200Command::SIZE) {
    TbJAICVS3200Command lFrame(0);
    std::memcpy(lFrame.mData, aData, TbJAICVS3200Command::SIZE);
    if (CheckCRC(lFrame)) {
      TbJAICVS3200Command lCopy(lFrame);
      if (!CheckCRC(lCopy) || std::memcmp(lCopy.mData, aData, TbJAICVS3200Command::SIZE) != 0) std::abort();
    }
  }
  TbFuzzedCameraPort lPort(aData, aSize);
  TbJAICVS3200Protocol lProtocol(&lPort);
  ULONG lValue = 0;
  USHORT lGain = 0;
  UCHAR lLevel = 0;
  bool lMirror = false;
  lProtocol.ReadShutterSpeed(lValue);
  lProtocol.ReadGain(lGain);
  lProtocol.ReadMirror(lMirror);
  lProtocol.WriteWhiteBalance(3);
  lProtocol.ReadWhiteBalance(lLevel);
  return 0;
}
