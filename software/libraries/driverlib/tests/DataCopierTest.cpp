/*
 * Runs small copy programs through the byte copier and the default setting through the direct
 * copier, then checks where packet bytes land, that nothing outside the buffer changes and that
 * bad programs are refused. A program is a list of code and operand pairs placed in a receiver
 * setting, and Reset() is the step that accepts or refuses it. The tests that copy call
 * SetSetting(), Reset() and SetBuffer() in that order, then hand CopyPacket() a packet with its
 * offset in the input. Counting input bytes show where an output byte came from, and a 0xEE fill
 * shows what was never written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "DataCopier.h"

namespace {

DataReceiverSetting Program(std::initializer_list<DataCopyOp> aOps) {
  // Everything but the operation list keeps its default value. The copy below has no bound of its
  // own, so a list must fit into mCopyOps.
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mCopyOpCount = static_cast<ULONG>(aOps.size());
  std::copy(aOps.begin(), aOps.end(), lSetting.mCopyOps);
  return lSetting;
}

std::vector<UCHAR> Input(ULONG aSize) {
  std::vector<UCHAR> lBytes(aSize);
  // Byte i holds i + 1 and wraps after 255, so in a 300-byte input index 255 holds 0.
  std::iota(lBytes.begin(), lBytes.end(), 1);
  return lBytes;
}

// The buffer sits inside guard bytes that no copy may touch.
struct GuardedBuffer {
  // Guards and payload get the same fill, 32 guard bytes on each side, so gaps a program leaves
  // inside the payload can be checked too.
  explicit GuardedBuffer(ULONG aSize) : mBytes(aSize + 64, 0xEE), mSize(aSize) {}
  UCHAR* Data() { return mBytes.data() + 32; }
  bool GuardsIntact() const {
    return std::all_of(mBytes.begin(), mBytes.begin() + 32, [](UCHAR b) { return b == 0xEE; }) &&
           std::all_of(mBytes.end() - 32, mBytes.end(), [](UCHAR b) { return b == 0xEE; });
  }
  std::vector<UCHAR> Content() const { return std::vector<UCHAR>(mBytes.begin() + 32, mBytes.end() - 32); }
  std::vector<UCHAR> mBytes;
  ULONG mSize;
};

}  // namespace

TEST(DataCopierTest, PassArithmeticOfTheWorkedPrograms) {
  struct Case {
    DataReceiverSetting mSetting;
    ULONG mInputPerPass, mOutputPerPass;
  };
  // Program two moves 4 forward, copies 4 bytes backwards and moves 4 forward again: 4 in, 4 out.
  // In program three the loop runs twice over one copied and one skipped byte: 2 in, 4 out.
  Case lCases[] = {
      {Program({{0, 3}, {6, 1}}), 3, 4},
      {Program({{6, 4}, {4, 4}, {6, 4}}), 4, 4},
      {Program({{7, 2}, {0, 1}, {6, 1}, {8, 0}}), 2, 4},
      {Program({{1, 1}, {2, 2}, {3, 4}}), 7, 7},
  };
  for (Case& lCase : lCases) {
    DataCopierByte lCopier;
    lCopier.SetSetting(&lCase.mSetting);
    ASSERT_TRUE(lCopier.Reset());
    EXPECT_EQ(lCopier.GetInputPerPass(), lCase.mInputPerPass);
    EXPECT_EQ(lCopier.GetOutputPerPass(), lCase.mOutputPerPass);
  }

  DataReceiverSetting lPixels = Program({{0, 3}, {6, 1}});
  DataCopierByte lCopier;
  lCopier.SetSetting(&lPixels);
  ASSERT_TRUE(lCopier.Reset());
  GuardedBuffer lBuffer(400);
  lCopier.SetBuffer(lBuffer.Data(), 400, 400);
  // 400 output bytes hold 100 passes of 4, and each pass takes 3 input bytes. The output size
  // below is the same sum the other way round.
  EXPECT_EQ(lCopier.GetInputSize(), 300u);
  lCopier.SetInputSize(300);
  EXPECT_EQ(lCopier.GetOutputSize(), 400u);
  // Input offset 30 is the start of pass 10, so the packet lands at output 10 * 4 = 40. It ends
  // far before input byte 300, hence the false result.
  auto lInput = Input(30);
  EXPECT_FALSE(lCopier.CopyPacket(lInput.data(), 6, 30));
  EXPECT_EQ(lBuffer.Data()[40], 1);
  EXPECT_EQ(lBuffer.Data()[42], 3);
  EXPECT_EQ(lBuffer.Data()[43], 0xEE);  // the spread byte is left alone
  EXPECT_EQ(lBuffer.Data()[44], 4);
}

TEST(DataCopierTest, ByteSwapAndGapPrograms) {
  DataReceiverSetting lSwap = Program({{6, 4}, {4, 4}, {6, 4}});
  DataCopierByte lCopier;
  lCopier.SetSetting(&lSwap);
  ASSERT_TRUE(lCopier.Reset());
  GuardedBuffer lBuffer(8);
  lCopier.SetBuffer(lBuffer.Data(), 8, 8);
  const UCHAR lWords[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(lCopier.CopyPacket(lWords, 8, 0));
  EXPECT_EQ(lBuffer.Content(), std::vector<UCHAR>({4, 3, 2, 1, 8, 7, 6, 5}));
  EXPECT_TRUE(lBuffer.GuardsIntact());

  DataReceiverSetting lGaps = Program({{7, 2}, {0, 1}, {6, 1}, {8, 0}});
  DataCopierByte lGapCopier;
  lGapCopier.SetSetting(&lGaps);
  ASSERT_TRUE(lGapCopier.Reset());
  GuardedBuffer lGapBuffer(8);
  lGapCopier.SetBuffer(lGapBuffer.Data(), 8, 8);
  // Four input bytes make two passes, which span all 8 output bytes.
  lGapCopier.CopyPacket(lWords, 4, 0);
  EXPECT_EQ(lGapBuffer.Content(), std::vector<UCHAR>({1, 0xEE, 2, 0xEE, 3, 0xEE, 4, 0xEE}));
}

TEST(DataCopierTest, InvalidProgramsAreRefused) {
  // The last program shows why checking one loop round is not enough: the output position goes
  // from 2 to 1, then to 0, and the third round steps back from 1 to -1.
  DataReceiverSetting lCases[] = {
      Program({{5, 1}, {0, 1}}),              // back from the start
      Program({{8, 0}, {0, 1}}),              // loop end outside a loop
      Program({{7, 2}, {0, 1}}),              // loop left open
      Program({{9, 1}}),                      // unknown code
      Program({{0, 0}}),                      // empty copy
      Program({{1, 2}}),                      // byte copy with another operand
      Program({{7, 2}, {7, 2}, {0, 1}, {8, 0}, {8, 0}}),  // nested loops
      Program({{7, 2}, {0, 1}, {8, 1}}),      // loop end with an operand
      Program({{6, 4}}),                      // takes no input
      Program({{0, 4}, {5, 4}}),              // output never moves forward
      Program({{7, 1000}, {6, 1}, {8, 0}, {0, 1}}),  // loop body without input
      Program({{0, 2}, {7, 3}, {0, 1}, {5, 2}, {8, 0}}),  // moves below the start on iteration 2
  };
  for (DataReceiverSetting& lSetting : lCases) {
    DataCopierByte lCopier;
    lCopier.SetSetting(&lSetting);
    EXPECT_FALSE(lCopier.Reset()) << lSetting.mCopyOps[0].mCode << "," << lSetting.mCopyOps[1].mCode;
  }
  DataReceiverSetting lTooLong = Program({{0, 1}});
  // Only the count is raised, so nothing is written past the array here. The direct copier has to
  // refuse the count as well.
  lTooLong.mCopyOpCount = 33;
  DataCopierByte lCopier;
  lCopier.SetSetting(&lTooLong);
  EXPECT_FALSE(lCopier.Reset());
  DataCopierDirect lDirect;
  lDirect.SetSetting(&lTooLong);
  EXPECT_FALSE(lDirect.Reset());
}

TEST(DataCopierTest, DirectCopierStopsAtTheBufferAndComputesTheLastPacket) {
  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  DataCopierDirect lCopier;
  lCopier.SetSetting(&lSetting);
  ASSERT_TRUE(lCopier.Reset());
  GuardedBuffer lBuffer(990);
  lCopier.SetBuffer(lBuffer.Data(), 990, 990);
  lCopier.SetPacketSize(100);
  EXPECT_EQ(lCopier.GetLastPacketId(), 10u);  // ceil(1022 / 100) - 1
  auto lPacket = Input(100);
  // This packet starts behind the 990-byte buffer, so none of it is stored, yet it reports the end
  // as reached.
  EXPECT_TRUE(lCopier.CopyPacket(lPacket.data(), 100, 1000));
  EXPECT_TRUE(lCopier.CopyPacket(lPacket.data(), 100, 900));  // 90 bytes fit
  EXPECT_EQ(lBuffer.Data()[989], 90);
  EXPECT_FALSE(lCopier.CopyPacket(lPacket.data(), 100, 0));
  // The device's last packet names a larger image than the buffer: still nothing outside.
  lCopier.SetInputSize(5000);
  // Only 40 bytes fit. The packet ends at 1050, short of the claimed 5000, so the true result
  // shows that the buffer still sets the end.
  EXPECT_TRUE(lCopier.CopyPacket(lPacket.data(), 100, 950));
  EXPECT_TRUE(lBuffer.GuardsIntact());

  GuardedBuffer lThousand(1000);
  // The packet size of 100 stays in force. 1000 + 32 bytes need 11 packets, last ID 10, while 968
  // + 32 fill exactly 10, last ID 9.
  lCopier.SetBuffer(lThousand.Data(), 1000, 1000);
  EXPECT_EQ(lCopier.GetLastPacketId(), 10u);
  lCopier.SetBuffer(lThousand.Data(), 968, 968);
  EXPECT_EQ(lCopier.GetLastPacketId(), 9u);
}

TEST(DataCopierTest, ByteCopierOutputSizeFromTheDeviceIsClampedToTheBuffer) {
  // Without the clamp a device-sized output lets every packet write past the buffer.
  DataReceiverSetting lPixels = Program({{0, 3}, {6, 1}});
  DataCopierByte lCopier;
  lCopier.SetSetting(&lPixels);
  ASSERT_TRUE(lCopier.Reset());
  GuardedBuffer lBuffer(400);
  lCopier.SetBuffer(lBuffer.Data(), 400, 400);
  lCopier.SetInputSize(3000000);  // the device claims a far larger image
  auto lPacket = Input(300);
  // The buffer takes 300 input bytes. Offsets 270, 297 and 299 cross that limit with 30, 3 and 1
  // bytes left, 300 starts right on it, and 2999700 is the last packet of the claimed image.
  for (ULONG lOffset : {0u, 270u, 297u, 299u, 300u, 600u, 2999700u}) {
    lCopier.CopyPacket(lPacket.data(), 300, lOffset);
  }
  EXPECT_TRUE(lBuffer.GuardsIntact());
  DataReceiverSetting lSwap = Program({{6, 4}, {4, 4}, {6, 4}});
  lCopier.SetSetting(&lSwap);
  ASSERT_TRUE(lCopier.Reset());
  // 99 words fill 396 bytes. The word at 396 would be written backwards from byte 399, outside the
  // buffer, although its last two bytes would fall inside.
  lCopier.SetBuffer(lBuffer.Data(), 398, 398);  // not a whole number of words
  lCopier.SetInputSize(4000);
  for (ULONG lOffset : {392u, 396u, 400u, 3996u}) lCopier.CopyPacket(lPacket.data(), 8, lOffset);
  EXPECT_TRUE(lBuffer.GuardsIntact());
}

TEST(DataCopierTest, PacketsInAnyOrderLandWhereOnePassPutsThem) {
  const DataReceiverSetting lPrograms[] = {
      Program({{0, 3}, {6, 1}}),
      Program({{6, 4}, {4, 4}, {6, 4}}),
      Program({{7, 5}, {0, 1}, {6, 1}, {8, 0}, {6, 3}}),
      Program({{6, 2}, {4, 2}, {6, 2}, {7, 100}, {0, 2}, {6, 2}, {8, 0}}),
      Program({{0, 7}, {7, 1000}, {1, 1}, {6, 1}, {8, 0}}),
  };
  // A fixed seed lets a failing packet order be repeated.
  std::mt19937 lRandom(7);
  for (DataReceiverSetting lSetting : lPrograms) {
    DataCopierByte lCopier;
    lCopier.SetSetting(&lSetting);
    ASSERT_TRUE(lCopier.Reset());
    // With 3 input bytes per pass this gives 26 bytes: eight passes and two bytes of a ninth.
    ULONG lInputSize = lCopier.GetInputPerPass() * 7 + 5;
    ULONG lOutputSize = lCopier.ComputeOutputSize(lInputSize) + 8;
    auto lInput = Input(lInputSize);

    // The reference comes from the copier itself, so this test proves only that the split does not
    // matter; the tests above pin the byte values.
    GuardedBuffer lWhole(lOutputSize);
    lCopier.SetBuffer(lWhole.Data(), lOutputSize, lOutputSize);
    lCopier.CopyPacket(lInput.data(), lInputSize, 0);

    // These sizes cut passes, swapped words and loops in the middle. As the order is shuffled, a
    // packet's place has to follow from its offset alone, not from the packet before it.
    for (ULONG lPacketSize : {1u, 2u, 13u, 64u}) {
      GuardedBuffer lPieces(lOutputSize);
      lCopier.SetBuffer(lPieces.Data(), lOutputSize, lOutputSize);
      std::vector<ULONG> lOffsets;
      for (ULONG lOffset = 0; lOffset < lInputSize; lOffset += lPacketSize) lOffsets.push_back(lOffset);
      std::shuffle(lOffsets.begin(), lOffsets.end(), lRandom);
      for (ULONG lOffset : lOffsets) {
        lCopier.CopyPacket(lInput.data() + lOffset, std::min(lPacketSize, lInputSize - lOffset), lOffset);
      }
      EXPECT_EQ(lPieces.Content(), lWhole.Content()) << lSetting.mCopyOpCount << "/" << lPacketSize;
      EXPECT_TRUE(lPieces.GuardsIntact());
    }
  }
}
