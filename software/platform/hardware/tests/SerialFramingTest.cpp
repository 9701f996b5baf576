// Frames by the rule a protocol declares: whole frames only, noise dropped, control bytes
// taken alone only between frames.
#include <gtest/gtest.h>

#include <string>

#include "VidletSerialFraming.h"
#include "VidletSerialPeer.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletSerialFramer;

VidletBytes Text(const std::string& aText) { return VidletBytes(aText.begin(), aText.end()); }

std::vector<VidletBytes> Frames(VidletSerialFramer& aFramer, const VidletBytes& aBytes) {
  std::vector<VidletBytes> lFrames;
  VidletBytes lFrame;
  for (UCHAR lByte : aBytes) {
    if (aFramer.Take(lByte, lFrame)) lFrames.push_back(lFrame);
  }
  return lFrames;
}

TEST(SerialFramingTest, EachRuleCutsWholeFrames) {
  tbhardware::VidletTerminatedFramer lLines(Text("\r\n"));
  EXPECT_EQ(Frames(lLines, Text("GA=5\r\nBL?\r\nWW")), (std::vector<VidletBytes>{Text("GA=5\r\n"), Text("BL?\r\n")}));
  EXPECT_EQ(Frames(lLines, Text("=4\r\n")), std::vector<VidletBytes>{Text("WW=4\r\n")});  // the rest went on
  lLines.Reset();
  EXPECT_EQ(Frames(lLines, Text("X\r\n")), std::vector<VidletBytes>{Text("X\r\n")});

  // STX ... ETX and two trailer bytes; bytes before a start are noise.
  tbhardware::VidletDelimitedFramer lDelimited(0x02, 0x03, 2);
  EXPECT_EQ(Frames(lDelimited, {0x41, 0x03, 0x02, 0x10, 0x03, 0xAA, 0xBB, 0x02}),
            std::vector<VidletBytes>{VidletBytes({0x02, 0x10, 0x03, 0xAA, 0xBB})});
  EXPECT_EQ(Frames(lDelimited, {0x03, 0x01, 0x02}), std::vector<VidletBytes>{VidletBytes({0x02, 0x03, 0x01, 0x02})});

  // A length byte after the start counts the data; a checksum and an end byte follow.
  auto lLength = tbhardware::VidletLengthFramer::LengthByte(1, 2, 0x02);
  const VidletBytes lFrame = {0x02, 0x03, 0x03, 0x02, 0x05, 0x77, 0x03};
  EXPECT_EQ(Frames(*lLength, lFrame), std::vector<VidletBytes>{lFrame});
  EXPECT_EQ(Frames(*lLength, {0x02, 0x00, 0x11, 0x03}), std::vector<VidletBytes>{VidletBytes({0x02, 0x00, 0x11, 0x03})});

  auto lFixed = tbhardware::VidletLengthFramer::Fixed(4, 0x02);
  EXPECT_EQ(Frames(*lFixed, {0x09, 0x02, 0x02, 0x02, 0x02, 0x02}),
            std::vector<VidletBytes>{VidletBytes({0x02, 0x02, 0x02, 0x02})});

  // A scripted peer's requests: a byte that breaks one request may begin another.
  tbhardware::VidletRequestFramer lRequests;
  lRequests.Add(Text("?V\r"));
  lRequests.Add(Text("!"));
  EXPECT_EQ(Frames(lRequests, Text("x?V!?V\r?")), (std::vector<VidletBytes>{Text("!"), Text("?V\r")}));
}

// A camera that acknowledges an ENQ and every whole frame: a frame sent byte by byte whose
// payload holds the ENQ byte draws one acknowledge, not two.
class TbAckCamera : public tbhardware::VidletFramedPeer {
 public:
  TbAckCamera() : VidletFramedPeer(tbhardware::VidletLengthFramer::Fixed(6, 0x02)) {
    GetFramer().SetControlBytes({0x05});
  }

 protected:
  void OnFrame(const VidletBytes&, tbhardware::VidletReply& aReply) override { aReply.push_back({{0x06}, 0}); }
};

class TbCollect : public tbhardware::VidletSerialReply {
 public:
  void Send(const std::vector<UCHAR>& aBytes, ULONG) override { mBytes.insert(mBytes.end(), aBytes.begin(), aBytes.end()); }
  VidletBytes mBytes;
};

TEST(SerialFramingTest, ControlBytesInsideAFrameAreItsPayload) {
  TbAckCamera lCamera;
  TbCollect lReply;
  const VidletBytes lBytes = {0x05, 0x02, 0x05, 0x05, 0x10, 0x05, 0x03, 0x05};
  for (UCHAR lByte : lBytes) lCamera.OnBytes(&lByte, 1, lReply);
  EXPECT_EQ(lReply.mBytes, VidletBytes({0x06, 0x06, 0x06}));
  EXPECT_EQ(lCamera.GetFrames(), (std::vector<VidletBytes>{{0x05}, {0x02, 0x05, 0x05, 0x10, 0x05, 0x03}, {0x05}}));
  EXPECT_EQ(lCamera.GetReceived(), lBytes);
}

}  // namespace
