// Arbitrary bytes from the PC to a camera model and through every framing rule: whole frames
// only, answers of the protocol's forms only, and settings never outside the camera's ranges.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VidletJAICVA33CLModel.h"
#include "VidletSerialFraming.h"

namespace {

class TbCollect : public tbhardware::VidletSerialReply {
 public:
  void Send(const std::vector<UCHAR>& aBytes, ULONG) override { mBytes.append(aBytes.begin(), aBytes.end()); }
  std::string mBytes;
};

void CutFrames(tbhardware::VidletSerialFramer& aFramer, const std::uint8_t* aData, std::size_t aSize,
               std::size_t aMinimum) {
  tbhardware::VidletBytes lFrame;
  for (std::size_t lAt = 0; lAt < aSize; ++lAt) {
    if (aFramer.Take(aData[lAt], lFrame) && lFrame.size() < aMinimum) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  tbhardware::VidletJAICVA33CLModel lCamera;
  TbCollect lReply;
  lCamera.OnBytes(aData, static_cast<ULONG>(aSize), lReply);
  // Every answer is one of the protocol's lines.
  for (std::size_t lAt = 0; lAt < lReply.mBytes.size();) {
    const std::size_t lEnd = lReply.mBytes.find("\r\n", lAt);
    if (lEnd == std::string::npos) std::abort();
    const std::string lLine = lReply.mBytes.substr(lAt, lEnd - lAt);
    if (lLine != "COMPLETE" && lLine != "NAK" && (lLine.size() < 3 || lLine[2] != '=')) std::abort();
    lAt = lEnd + 2;
  }
  const std::pair<const char*, std::pair<int, int>> lRanges[] = {
      {"BA", {0, 1}}, {"GA", {1, 11}}, {"BL", {0, 31}}, {"WX", {0, 657}}, {"WW", {4, 656}}, {"PE", {1, 493}}};
  for (const auto& lRange : lRanges) {
    const int lValue = lCamera.Value(lRange.first);
    if (lValue < lRange.second.first || lValue > lRange.second.second) std::abort();
  }

  tbhardware::VidletDelimitedFramer lDelimited(0x02, 0x03, 2);
  CutFrames(lDelimited, aData, aSize, 4);
  CutFrames(*tbhardware::VidletLengthFramer::LengthByte(1, 2, 0x02), aData, aSize, 4);
  CutFrames(*tbhardware::VidletLengthFramer::Fixed(19, 0x02), aData, aSize, 19);
  tbhardware::VidletRequestFramer lRequests;
  lRequests.Add({0x05});
  lRequests.Add({'?', 'V', '\r'});
  CutFrames(lRequests, aData, aSize, 1);
  return 0;
}
