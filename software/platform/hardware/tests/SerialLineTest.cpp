// The serial line as a UART carries it: wire time in both directions, the camera's line
// settings, the receive buffer and its reset, on a virtual clock that only the test moves.
#include <gtest/gtest.h>

#include <string>

#include "VidletSerialLine.h"
#include "VidletUnitOptions.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletLineOf;
using tbhardware::VidletScriptedPeer;
using tbhardware::VidletSerialLine;
using tbplatform::Clock;
using tbplatform::kMicrosecond;
using tbplatform::kMillisecond;

VidletBytes Text(const std::string& aText) { return VidletBytes(aText.begin(), aText.end()); }

class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mLine.SetPeer(&mPeer);
    mLine.Configure(VidletLineOf("8N1-9600"));
  }
  void Send(const std::string& aText) { mLine.Write(reinterpret_cast<const UCHAR*>(aText.data()), static_cast<ULONG>(aText.size())); }
  std::string Arrived() {
    const VidletBytes lBytes = mLine.PeekArrived(VidletSerialLine::RECEIVE_CAPACITY);
    return std::string(lBytes.begin(), lBytes.end());
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
  VidletScriptedPeer mPeer;
  VidletSerialLine mLine;
};

TEST(SerialLineTimeTest, ByteTimeCountsEveryBitOfTheFrame) {
  EXPECT_EQ(VidletSerialLine::ByteTime(VidletLineOf("8N1-9600")), 1041667);  // 10 bits, rounded up
  EXPECT_EQ(VidletSerialLine::ByteTime(VidletLineOf("8E2-57600")), 208334);  // 12 bits
  EXPECT_EQ(VidletSerialLine::ByteTime(VidletLineOf("7O1-115200")), 86806);  // 10 bits
  EXPECT_EQ(VidletSerialLine::ByteTime(VidletLineOf("8N1-1000000")), 10000);
}

// A 70-byte report at 9600 baud takes 73 ms after the command's last byte has crossed: a read
// window shorter than that sees only part of it.
TEST_F(SerialLineTest, BytesTakeTheirWireTime) {
  const std::string lReport(70, 'r');
  mPeer.Expect(Text("R\r"), {{Text(lReport), 0}});
  Send("R\r");
  EXPECT_EQ(mPeer.GetFrames().size(), 1u);  // judged at once, answered at the wire's pace
  Clock::Advance(2 * 1041667 - 1);
  EXPECT_EQ(mLine.CountArrived(), 0u);
  Clock::Advance(1041667 + 1);  // the command's two bytes, then the report's first
  EXPECT_EQ(mLine.CountArrived(), 1u);
  Clock::Advance(50 * kMillisecond);
  EXPECT_EQ(mLine.CountArrived(), 48u);
  Clock::Advance(23 * kMillisecond);
  EXPECT_EQ(mLine.CountArrived(), 70u);
  EXPECT_EQ(Arrived(), lReport);
}

// Answers queue behind one another on the wire, in the order the camera gives them, and a
// chunk's delay counts from the end of the chunk before it.
TEST_F(SerialLineTest, ChunksAndAnswersFollowOneAnother) {
  mLine.Configure(VidletLineOf("8N1-1000000"));  // 10 µs a byte
  mPeer.Expect(Text("a"), {{Text("12"), 0}});
  mPeer.Expect(Text("b"), {{Text("x"), 0}});
  mPeer.Expect(Text("c"), {{Text("3"), 0}, {Text("4"), 1}});
  // a arrives at 10 µs, "12" at 20 and 30 µs; b arrives at 20 µs and its x waits for the wire.
  Send("ab");
  Clock::Advance(30 * kMicrosecond);
  EXPECT_EQ(Arrived(), "12");
  Clock::Advance(10 * kMicrosecond);
  EXPECT_EQ(Arrived(), "12x");
  // c arrives at 50 µs, "3" at 60 µs, "4" 1 ms after that and its own 10 µs.
  Send("c");
  Clock::Advance(20 * kMicrosecond);
  EXPECT_EQ(Arrived(), "12x3");
  Clock::Advance(kMillisecond);
  EXPECT_EQ(Arrived(), "12x3");
  Clock::Advance(10 * kMicrosecond);
  EXPECT_EQ(Arrived(), "12x34");
}

// The camera hears only its own line settings; other settings are noise that breaks any frame
// begun, and it answers nothing.
TEST_F(SerialLineTest, OtherLineSettingsAreNoise) {
  mPeer.SetCameraLine(VidletLineOf("8N1-9600"));
  mPeer.Expect(Text("?V\r"), {{Text("V1"), 0}});
  for (const char* lOther : {"8N1-19200", "8E1-9600", "7N1-9600", "8N2-9600"}) {
    mLine.Configure(VidletLineOf(lOther));
    Send("?V\r");
    Clock::Advance(100 * kMillisecond);
    EXPECT_EQ(mLine.CountArrived(), 0u) << lOther;
  }
  EXPECT_TRUE(mPeer.GetReceived().empty());
  // Half a command with the right settings, the rest with wrong ones, then a whole one.
  mLine.Configure(VidletLineOf("8N1-9600"));
  Send("?V");
  mLine.Configure(VidletLineOf("8N1-4800"));
  Send("\r");
  mLine.Configure(VidletLineOf("8N1-9600"));
  Send("\r?V\r");
  Clock::Advance(100 * kMillisecond);
  EXPECT_EQ(Arrived(), "V1");
  EXPECT_EQ(mPeer.GetFrames(), std::vector<VidletBytes>{Text("?V\r")});
}

// A reset drops what has arrived and keeps what is still on its way: a late answer is read
// after the reset, as from a real UART.
TEST_F(SerialLineTest, ResetKeepsBytesStillOnTheirWay) {
  mPeer.Expect(Text("!"), {{Text("early"), 0}, {Text("late"), 50}});
  Send("!");
  Clock::Advance(10 * kMillisecond);
  EXPECT_EQ(Arrived(), "early");
  const ULONG lNext = mLine.Reset();
  EXPECT_EQ(lNext, 5u);
  EXPECT_EQ(mLine.CountArrived(), 0u);
  Clock::Advance(60 * kMillisecond);
  EXPECT_EQ(Arrived(), "late");
  EXPECT_EQ(mLine.GetBase(), 5u);
  mLine.Consume(100);  // no more than arrived
  EXPECT_EQ(mLine.GetBase(), 9u);
  EXPECT_EQ(mLine.Reset(), 9u);
}

// The receive side keeps the newest RECEIVE_CAPACITY bytes; the base moves past the dropped.
TEST_F(SerialLineTest, ReceiveSideDropsTheOldestBeyondItsCapacity) {
  mLine.SetPeer(nullptr);
  tbhardware::VidletEchoPeer lEcho;
  mLine.SetPeer(&lEcho);
  mLine.Configure(VidletLineOf("8N1-1000000"));
  const VidletBytes lBytes(VidletSerialLine::RECEIVE_CAPACITY + 10, 0x55);
  mLine.Write(lBytes.data(), static_cast<ULONG>(lBytes.size()));
  Clock::Advance(tbplatform::kSecond);
  EXPECT_EQ(mLine.CountArrived(), VidletSerialLine::RECEIVE_CAPACITY);
  EXPECT_EQ(mLine.GetBase(), 10u);
}

}  // namespace
