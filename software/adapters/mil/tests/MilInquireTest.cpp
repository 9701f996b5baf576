// Inquire, control and channel: MIL's constants both ways, the answers per image format, the
// image size after decimation and binning, the converter chosen, and the serial transfers
// through memory tokens, bounded by the buffers the tokens name.
#include <array>
#include <cstring>

#include "ComHandleTable.h"
#include "MILDriver.h"
#include "MilTestSupport.h"
#include "TbCameraParameters.h"
#include "TbMilChannels.h"
#include "TbMilTable.h"

namespace tbmiltest {
namespace {

constexpr const char* TEST_CAMERA = "MIL Test Camera";

// Allocates digitizers on a camera set up by the test and reads their values back through the
// export.
class MilInquireTest : public MilTest {
 protected:
  // Saves a configuration whose camera has the given pixel type and width, then allocates from it.
  // The height stays 16 with vertical decimation and binning of 1, so only the width varies. The
  // checks are EXPECT because ASSERT cannot be used in a function that returns a value; callers
  // must therefore handle an identifier of 0.
  LONG AllocTestCamera(LONGLONG aPixelType, ULONG aSizeX = 64, USHORT aDecimation = 1, USHORT aBinning = 1) {
    WriteConfig(TEST_CAMERA, [&](TbCameraInterface& aCamera) {
      EXPECT_EQ(aCamera.SetParameter(TB_CAMERA_PIXEL_TYPE, aPixelType, false), 0u) << ErrorText(aCamera);
      EXPECT_EQ(aCamera.SetSizeX(aSizeX), 0u) << ErrorText(aCamera);
      EXPECT_EQ(aCamera.SetSizeY(16), 0u) << ErrorText(aCamera);
      EXPECT_EQ(aCamera.SetDecimationX(aDecimation), 0u) << ErrorText(aCamera);
      EXPECT_EQ(aCamera.SetDecimationY(1), 0u) << ErrorText(aCamera);
      EXPECT_EQ(aCamera.SetBinningX(aBinning), 0u) << ErrorText(aCamera);
      EXPECT_EQ(aCamera.SetBinningY(1), 0u) << ErrorText(aCamera);
    });
    const LONG lID = Alloc();
    EXPECT_NE(lID, 0) << ::testing::PrintToString(Boxes());
    return lID;
  }
  LONG Inquire(LONG aID, LONG aType) {
    // The returned value must also be the stored one. Starting at -5 exposes an inquiry that
    // stores nothing, so this helper does not suit 1010, which leaves the variable alone.
    LONG lVariable = -5;
    const LONG lResult = TbMdigInquire(aID, aType, &lVariable);
    EXPECT_EQ(lResult, lVariable) << aType;
    return lResult;
  }
};

// Per format: bands (1005), bits (1007), the 1018 answer, fields (4018), progressive (4021),
// and the converter that takes frames to MIL (0: frames go as they are).
TEST_F(MilInquireTest, AnswersFollowTheImageFormat) {
  // One pixel type with the answers expected for it; the last two members are checked on the
  // processing thread and not through the export.
  struct Case {
    LONGLONG mType;
    LONG mBands, mBits, m1018, mFields, mProgressive;
    LONGLONG mConverter;
    bool mMonochrome;
  };
  const Case kCases[] = {
      {0x10001, 1, 8, 0, 1, 1, 0, true},               // grey 8: straight to 133
      {0x20010, 3, 8, 8, 1, 1, 0x820002, false},       // Bayer colour: RGB planar through 134
      {0x40001, 1, 16, 8, 1, 1, 0x820002, false},      // YUV
      {0x210001, 1, 8, 0, 2, 0, 0x10001, true},        // interlaced grey: without the interlace bit
      {0x410002, 1, 10, 0, 1, 1, 0x10005, true},       // packed grey: to 16-bit grey
  };
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(::testing::Message() << std::hex << lCase.mType);
    const LONG lID = AllocTestCamera(lCase.mType);
    // A format that cannot be allocated has already failed in the helper; the remaining formats
    // are still tried.
    if (lID == 0) continue;
    EXPECT_EQ(Inquire(lID, 1005), lCase.mBands);
    EXPECT_EQ(Inquire(lID, 1007), lCase.mBits);
    EXPECT_EQ(Inquire(lID, 4018), lCase.mFields);
    EXPECT_EQ(Inquire(lID, 4021), lCase.mProgressive);
    // Clears earlier messages so that the comparison below sees only the one from 1018.
    Boxes();
    EXPECT_EQ(Inquire(lID, 1018), lCase.m1018);
    // 1018 reports itself as unsupported for each format here, even where its answer is 8.
    EXPECT_EQ(Boxes(), std::vector<Box>{Error("TbMdigInquire: Parameter 2 is not supported")});
    std::shared_ptr<tbmil::MILDriver> lDriver = tbmil::FindDigitizer(lID);
    ASSERT_NE(lDriver, nullptr);
    EXPECT_EQ(lDriver->GetProcessingThread()->GetConverterTarget(), lCase.mConverter);
    EXPECT_EQ(lDriver->GetProcessingThread()->IsMonochrome(), lCase.mMonochrome);
    // Given up before Free, since this shared owner would otherwise keep the digitizer alive after
    // its identifier is gone.
    lDriver.reset();
    Free(lID);
  }
}

TEST_F(MilInquireTest, DecimationAndBinningDivideTheWidthRoundingUp) {
  // Each row is width, decimation, binning and expected width. 1023 / 2 rounds up to 512, and 512
  // / 2 is 256; 1000 / 3 rounds up to 334; 1001 / 2 rounds up to 501.
  const std::tuple<ULONG, USHORT, USHORT, LONG> kCases[] = {
      {1024, 2, 2, 256}, {1023, 2, 2, 256}, {1024, 1, 1, 1024}, {1000, 3, 1, 334}, {1001, 1, 2, 501}};
  for (const auto& [lSizeX, lDecimation, lBinning, lExpected] : kCases) {
    SCOPED_TRACE(::testing::Message() << lSizeX << " / " << lDecimation << " / " << lBinning);
    const LONG lID = AllocTestCamera(0x10001, lSizeX, lDecimation, lBinning);
    if (lID == 0) continue;
    EXPECT_EQ(Inquire(lID, 1002), lExpected) << lSizeX << " / " << lDecimation << " / " << lBinning;
    // 4022 shares its case with 1002, so it must follow the reduced width too.
    EXPECT_EQ(Inquire(lID, 4022), lExpected);
    EXPECT_EQ(Inquire(lID, 1003), 16);
    Free(lID);
  }
}

TEST_F(MilInquireTest, PlainAnswersAndTheUnsupported) {
  WriteConfig();
  // MIL's default init flag, which asks nothing of the connection.
  LONG lID = -1;
  ASSERT_NE(TbMdigAlloc(1, MIL_DEFAULT, "", 0x10000000, &lID), 0) << ::testing::PrintToString(Boxes());
  mAllocated.push_back(lID);
  EXPECT_EQ(Inquire(lID, 1012), 0x10000000) << "the init flag";
  EXPECT_EQ(Inquire(lID, 1014), 0);
  EXPECT_EQ(Inquire(lID, 4020), 0);
  EXPECT_EQ(Inquire(lID, 4128), 0);
  EXPECT_EQ(Inquire(lID, 5315), 0);
  // The count belongs to the device, so only a lower bound is checked.
  EXPECT_GE(Inquire(lID, 4001), 1) << "the stand-in's channels";
  EXPECT_TRUE(Boxes().empty());

  // An unknown type stores its error value as well as returning it, which the helper confirms.
  EXPECT_EQ(Inquire(lID, 9999), MIL_DEFAULT);
  EXPECT_EQ(Boxes(), std::vector<Box>{Error("TbMdigInquire: Parameter 2 is not supported")});
  LONG lUnchanged = 1234;
  // Called directly because 1010 returns without storing; the helper would find its -5 still
  // there.
  TbMdigInquire(lID, 1010, &lUnchanged);
  EXPECT_EQ(lUnchanged, 1234);
  EXPECT_EQ(Boxes(), std::vector<Box>{Error("TbMdigInquire: Parameter 2 is not supported")});
  EXPECT_EQ(TbMdigInquire(lID, 1002, nullptr), 656) << "without a variable";

  // 5007 can be inquired but not set, so control refuses it just as it refuses the unknown type 1.
  TbMdigControl(lID, 5007, 0.0);
  TbMdigControl(lID, 1, 0.0);
  EXPECT_EQ(Boxes(), std::vector<Box>(2, Error("TbMdigControl: Parameter 2 is not supported")));
  TbMdigControl(lID, 5009, 7.9);
  TbMdigControl(lID, 5011, 3.0);
  TbMdigControl(lID, 5012, 12.0);
  // 0x10D is wider than a character; 0x10D & 0xFF leaves 0x0D.
  TbMdigControl(lID, 5013, 0x10D);
  EXPECT_EQ(Inquire(lID, 5009), 7) << "truncated";
  EXPECT_EQ(Inquire(lID, 5011), 3);
  EXPECT_EQ(Inquire(lID, 5012), 12);
  EXPECT_EQ(Inquire(lID, 5013), 0x0D) << "the low byte";
  // With a signed char this is held as -1, and the inquiry has to give back 255.
  TbMdigControl(lID, 5013, 0xFF);
  EXPECT_EQ(Inquire(lID, 5013), 0xFF) << "zero-extended";
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MilInquireTest, ChannelValuesBothWays) {
  WriteConfig();
  const LONG lID = Alloc();
  ASSERT_NE(lID, 0) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Inquire(lID, 4000), MIL_DEFAULT);
  // This value maps to device channel 0, which reads back as MIL_DEFAULT, so the alias itself is
  // not returned.
  TbMdigChannel(lID, 0x20000000);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Inquire(lID, 4000), MIL_DEFAULT);
  // None of these is in the table: 3 and 1 are bits without a channel, 0 is no bit, and -1 is
  // every bit at once.
  for (LONG lWrong : {LONG{3}, LONG{0}, LONG{0x00000001}, LONG{-1}}) {
    TbMdigChannel(lID, lWrong);
    EXPECT_EQ(Boxes(), std::vector<Box>{Error("Invalid channel!")}) << lWrong;
  }
  // The device's last channel, then the one past it: nothing changes.
  const LONG lCount = Inquire(lID, 4001);
  // With a count of 0, the index below would wrap round and the lookup would give an empty
  // optional to dereference.
  ASSERT_GE(lCount, 1);
  const LONG lLast = static_cast<LONG>(*tbmil::MilChannelOf(static_cast<ULONG>(lCount - 1)));
  TbMdigChannel(lID, lLast);
  EXPECT_EQ(Inquire(lID, 4000), lLast);
  // This value is valid for MIL but lies past the device's channels, so it is ignored without a
  // message. The line needs a device with fewer than 24 channels, because the table has no value
  // for index 24.
  TbMdigChannel(lID, static_cast<LONG>(*tbmil::MilChannelOf(static_cast<ULONG>(lCount))));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Inquire(lID, 4000), lLast) << "the channel count is no channel";
}

// The MIL table itself, both ways over every channel.
TEST(MilChannelTable, EveryIndexHasItsValueAndBack) {
  // Written out again so that the library's table is compared with a separate copy and not with
  // itself.
  const ULONG kValues[24] = {0x10000000, 0x40000000, 0x80000000, 0x01000000, 0x02000000, 0x04000000,
                             0x08000000, 0x00200000, 0x00010000, 0x00020000, 0x00040000, 0x00080000,
                             0x00001000, 0x00002000, 0x00004000, 0x00008000, 0x00000100, 0x00000200,
                             0x00000400, 0x00000800, 0x00000010, 0x00000020, 0x00000040, 0x00000080};
  for (ULONG lIndex = 0; lIndex < 24; ++lIndex) {
    EXPECT_EQ(tbmil::MilChannelOf(lIndex), kValues[lIndex]);
    EXPECT_EQ(tbmil::ChannelIndexOf(kValues[lIndex]), lIndex);
  }
  // The alias works only in this direction; the loop above shows that index 0 gives 0x10000000.
  EXPECT_EQ(tbmil::ChannelIndexOf(0x20000000), 0u);
  EXPECT_EQ(tbmil::MilChannelOf(24), std::nullopt);
  EXPECT_EQ(tbmil::ChannelIndexOf(3), std::nullopt);
}

// Runs the serial controls against a peer that records what it receives and can answer queries.
// Buffers are handed over as memory tokens, which the fixture collects and withdraws at the end.
class MilSerialTest : public MilTest {
 protected:
  void SetUp() override {
    MilTest::SetUp();
    WriteConfig();
    mID = Alloc();
    ASSERT_NE(mID, 0) << ::testing::PrintToString(Boxes());
    // Drops anything the peer received during allocation, so each test starts from an empty
    // record.
    mPeer.ClearReceived();
  }
  std::string Received() {
    const std::vector<UCHAR> lBytes = mPeer.GetReceived();
    return std::string(lBytes.begin(), lBytes.end());
  }
  // The peer has taken aCount bytes (they cross the wire at the camera's rate).
  bool PeerHas(std::size_t aCount) {
    // The write call may return before the bytes arrive, so the record is polled for up to ten
    // seconds.
    return tbplatform::Clock::PollUntil([&] { return mPeer.GetReceived().size() >= aCount; }, 10 * tbplatform::kSecond);
  }
  bool AnswerWaits() {
    // 5007 answers 1 as soon as anything waits; it does not say that the answer is complete.
    return tbplatform::Clock::PollUntil([&] { return TbMdigInquire(mID, 5007, nullptr) == 1; }, 10 * tbplatform::kSecond);
  }
  LONG Token(void* aAddress, std::size_t aSize) {
    // The size registered here is the bound for the transfer, and it may be smaller than the real
    // array.
    const LONG lToken = tbcom::HandleTable::Instance().AddMemory(aAddress, aSize);
    mTokens.push_back(lToken);
    return lToken;
  }
  void TearDown() override {
    // Tokens are withdrawn before the base class takes the rest of the fixture down.
    for (LONG lToken : mTokens) tbcom::HandleTable::Instance().WithdrawMemory(lToken);
    MilTest::TearDown();
  }
  LONG mID = 0;
  std::vector<LONG> mTokens;
};

TEST_F(MilSerialTest, WritesGoToTheCameraUpToTheDelimiterOrTheLengthAndNeverPastTheBuffer) {
  char lText[] = {'A', 'B', '\r', 'C', 'D'};
  const LONG lToken = Token(lText, sizeof lText);
  // A write length of 0x10000000 means up to the delimiter and not a count.
  TbMdigControl(mID, 5009, 0x10000000);
  TbMdigControl(mID, 5013, '\r');
  TbMdigControl(mID, 5008, lToken);
  TbMdigControl(mID, 5005, 'Q');
  // Three bytes: A and B from the string, which stops before the carriage return without sending
  // it, and the single Q.
  ASSERT_TRUE(PeerHas(3));
  EXPECT_EQ(Received(), "ABQ");

  mPeer.ClearReceived();
  char lNoDelimiter[] = {'x', 'y', 'z'};
  // The buffer has no zero byte, so no delimiter is found and the token's size of 2 ends the write
  // after "xy".
  TbMdigControl(mID, 5013, 0);
  TbMdigControl(mID, 5008, Token(lNoDelimiter, 2));  // the token names two of its bytes
  // A fixed length ignores delimiters but is still cut to the token: 9 asked of a 4-byte token
  // sends A, B, carriage return and C.
  TbMdigControl(mID, 5009, 9);
  TbMdigControl(mID, 5008, Token(lText, 4));
  // Now the length is the smaller limit, so only "AB" goes out of the 5-byte token.
  TbMdigControl(mID, 5009, 2);
  TbMdigControl(mID, 5008, lToken);
  // 2 + 4 + 2 bytes from the three writes.
  ASSERT_TRUE(PeerHas(8));
  EXPECT_EQ(Received(), std::string("xyAB\rCAB"));
  EXPECT_TRUE(Boxes().empty());

  mPeer.ClearReceived();
  TbMdigControl(mID, 5009, 0);
  TbMdigControl(mID, 5008, lToken);
  for (LONG lType : {5006, 5008, 5010}) {
    // The length goes back to 3, so that the unknown token is the only reason for nothing being
    // sent.
    TbMdigControl(mID, 5009, 3);
    TbMdigControl(mID, lType, 987654.0);  // no such token
    EXPECT_EQ(Boxes(), std::vector<Box>{Error("TbMdigControl: Parameter 3 is invalid!")}) << lType;
  }
  // A marker byte: it is sent last, so once it has arrived alone, the calls before it have sent
  // nothing.
  TbMdigControl(mID, 5005, 'E');
  ASSERT_TRUE(PeerHas(1));
  EXPECT_EQ(Received(), "E") << "length 0 and unknown tokens send nothing";
}

TEST_F(MilSerialTest, ReadsStopAtTheDelimiterTheMaximumAndTheBuffer) {
  mPeer.Preset("GA", 3);
  char lQuery[] = "GA?\r\n";
  // Five bytes are the query with its line end; the array's closing zero is left out.
  TbMdigControl(mID, 5009, 5);
  TbMdigControl(mID, 5008, Token(lQuery, 5));
  ASSERT_TRUE(AnswerWaits());
  // "GA=3\r\n" waits. Byte by byte up to the delimiter, which is stored.
  std::array<char, 16> lBuffer{};
  // The filler shows which bytes a read has touched.
  lBuffer.fill('#');
  // As with writes, 0x10000000 selects reading up to the delimiter, here with a maximum of 10 and
  // a token of 8 bytes.
  TbMdigControl(mID, 5011, 0x10000000);
  TbMdigControl(mID, 5012, 10);
  TbMdigControl(mID, 5013, '=');
  TbMdigControl(mID, 5010, Token(lBuffer.data(), 8));
  // Unlike a write, a read includes the delimiter: '=' is stored and the next byte is untouched.
  EXPECT_EQ(std::string(lBuffer.data(), 4), "GA=#");
  // At most the maximum.
  lBuffer.fill('#');
  // The maximum of 1 ends the read after "3", before any delimiter is met.
  TbMdigControl(mID, 5012, 1);
  TbMdigControl(mID, 5010, Token(lBuffer.data(), 8));
  EXPECT_EQ(std::string(lBuffer.data(), 2), "3#");
  // One character, then a fixed length cut to the token's two bytes.
  lBuffer.fill('#');
  TbMdigControl(mID, 5006, Token(lBuffer.data(), 1));
  // The single read takes the next waiting byte, which leaves only the line feed of the first
  // answer.
  EXPECT_EQ(lBuffer[0], '\r');
  lBuffer.fill('#');
  mPeer.Preset("GA", 12);
  TbMdigControl(mID, 5008, Token(lQuery, 5));
  ASSERT_TRUE(PeerHas(0));
  tbplatform::Clock::PollUntil([&] { return TbMdigInquire(mID, 5007, nullptr) == 1; }, 10 * tbplatform::kSecond);
  // Length and maximum both allow 6 bytes, so the 3-byte token below is the limit that has to
  // hold.
  TbMdigControl(mID, 5011, 6);
  TbMdigControl(mID, 5012, 6);
  TbMdigControl(mID, 5010, Token(lBuffer.data(), 3));
  EXPECT_EQ(lBuffer[3], '#') << "nothing past the token's buffer";
  // Unread bytes stay queued across queries, so the line feed left over comes ahead of the second
  // answer.
  EXPECT_EQ(lBuffer[0], '\n') << "the rest of the first answer comes first";
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace tbmiltest
