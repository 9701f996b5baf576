// Arbitrary bytes as a Basler camera's frames: a frame taken apart holds exactly its data
// bytes and checks as it was built, and the typed reads end on any answer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzedCameraPort.h"
#include "TbBaslerCam.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize > 0) {
    const UCHAR lDataSize = static_cast<UCHAR>(aData[0] % (TbBaslerCam::MAX_DATA_LENGTH + 1));
    const std::vector<UCHAR> lBytes(aData + 1, aData + aSize);
    TbBaslerCam::Header lHeader{};
    TbBaslerCam::Footer lFooter{};
    std::vector<UCHAR> lData(lDataSize + 1u);
    if (TbBaslerCam::ParseFrame(lBytes, lDataSize, lHeader, lFooter, lData.data())) {
      if (lBytes.size() != lDataSize + 5u) std::abort();
      if (TbBaslerCam::VerifyCommand(lHeader, lFooter, lData.data(), lDataSize) == 0 &&
          TbBaslerCam::BuildFrame(lHeader, lFooter, lData.data()) != lBytes && !lHeader.mReadFlag) {
        std::abort();
      }
    }
  }
  TbFuzzedCameraPort lPort(aData, aSize);
  TbBaslerCam lCamera(lPort, TbString("8N1-9600"));
  UCHAR lByte = 0;
  USHORT lShort = 0;
  ULONG lLong = 0;
  TbString lText;
  lCamera.ReadUChar(0xA0, lByte);
  lCamera.ReadUShort(0xAA, lShort);
  lCamera.ReadUInt24(0xA6, lLong);
  lCamera.ReadString(0x01, lText);
  lCamera.WriteUShort(0xAB, 640);
  return 0;
}
