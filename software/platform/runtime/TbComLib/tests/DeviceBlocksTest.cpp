// The device's typed block operations on blocks kept in memory: which parameters each one
// writes and reads and in which order, when it loads and saves, and what a missing block or a
// refused parameter leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MemoryBlockDevice.h"

namespace {

using tbtest::BlockDevice;
using tbtest::MemoryBlock;

// Returns a copy of the message as a std::string, so the text outlives the local lInfo and two
// results compare by content rather than by address.
std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

using Writes = std::vector<std::pair<ULONG, LONGLONG>>;

// An empty type list gives a device without a single block. Each block operation must then fail at
// its missing block with the same code and text, and index 99 must answer just as index 0 does.
TEST(DeviceBlocksTest, EveryBlockOperationWithoutItsBlockGivesNotSupported) {
  BlockDevice lDevice({});
  UCHAR c[16];
  USHORT s[4];
  ULONG u[3];
  bool b = true;
  double d = 0;
  // Each entry pairs a name for the failure text with a call held back in a lambda. The lambdas
  // capture by reference and share c, s, u, b and d, so what these hold after the loop means
  // nothing. The pointer types pick the overload: ULONG pointers give the second
  // GetPulseGenerator.
  const std::vector<std::pair<const char*, std::function<ULONG()>>> kOperations = {
      {"GetPulseGenerator", [&] { return lDevice.GetPulseGenerator(99, &s[0], &s[1], &c[0], &b, &c[1]); }},
      {"GetPulseGenerator32", [&] { return lDevice.GetPulseGenerator(0, &u[0], &u[1], &u[2], &b, &c[1]); }},
      {"SetPulseGenerator", [&] { return lDevice.SetPulseGenerator(99, 1, 2, 3, true, 1); }},
      {"GetGPIOConfiguration", [&] { return lDevice.GetGPIOConfiguration(c, c, c, c, c, c, c, c); }},
      {"SetGPIOConfiguration", [&] { return lDevice.SetGPIOConfiguration(1, 2, 3, 4, 5, 6, 7, 8); }},
      {"SetGPIOLookUpTable", [&] { return lDevice.SetGPIOLookUpTable("Q0=I0\r\n"); }},
      {"SetGPIOFunction", [&] { return lDevice.SetGPIOFunction(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16); }},
      {"GetDebouncing", [&] { return lDevice.GetDebouncing(&s[0], &s[1], &s[2], &s[3]); }},
      {"SetDebouncing", [&] { return lDevice.SetDebouncing(5, 6, 7, 8); }},
      {"GetRescaler", [&] { return lDevice.GetRescaler(0, &c[0], &c[1], &u[0], &c[2], &b, &c[3], &s[0]); }},
      {"SetRescaler", [&] { return lDevice.SetRescaler(0, 1, 2, 3, 4, true, 5, 6); }},
      {"GetRescalerInputFrequency", [&] { return lDevice.GetRescalerInputFrequency(0, &d); }},
      {"GetBestRescalerSettings", [&] { return lDevice.GetBestRescalerSettings(0, 1e6, &c[0], &c[1], &u[0]); }},
      {"GetDelayer", [&] { return lDevice.GetDelayer(0, &s[0], &c[0], &c[1]); }},
      {"SetDelayer", [&] { return lDevice.SetDelayer(0, 1, 2, 3); }},
      {"GetCounter", [&] { return lDevice.GetCounter(0, &c[0], &c[1], &c[2], &c[3]); }},
      {"SetCounter", [&] { return lDevice.SetCounter(0, 1, 2, 3, 4); }},
      {"SetCounterCompareValue", [&] { return lDevice.SetCounterCompareValue(0, 7); }},
      {"GetCounterCompareValue", [&] { return lDevice.GetCounterCompareValue(0, &u[0]); }},
      {"GetCurrentCounterValue", [&] { return lDevice.GetCurrentCounterValue(0, &u[0]); }},
      {"GetTimestampCounter", [&] { return lDevice.GetTimestampCounter(c, c, c, c, c, c); }},
      {"SetTimestampCounter", [&] { return lDevice.SetTimestampCounter(1, 2, 3, 4, 5, 6, true); }},
      {"SetTimestampCounterValue", [&] { return lDevice.SetTimestampCounterValue(5, false); }},
      {"GetTimestampCounterSetValue", [&] { return lDevice.GetTimestampCounterSetValue(&u[0]); }},
      {"GetTimestampCounterCurrentValue", [&] { return lDevice.GetTimestampCounterCurrentValue(&u[0]); }},
      {"SetTimestampTrigger", [&] { return lDevice.SetTimestampTrigger(1, 2, 3); }},
      {"ClearTimestampTriggers", [&] { return lDevice.ClearTimestampTriggers(); }},
      {"WriteGPIO", [&] { return lDevice.WriteGPIO(1, 2, false); }},
      {"ReadGPIO", [&] { return lDevice.ReadGPIO(&s[0], &s[1]); }},
      {"GetGPIOInterrupts", [&] { return lDevice.GetGPIOInterrupts(&s[0]); }},
      {"SetGPIOInterrupts", [&] { return lDevice.SetGPIOInterrupts(5); }},
      {"GetInterPacketDelay", [&] { return lDevice.GetInterPacketDelay(&s[0]); }},
      {"SetInterPacketDelay", [&] { return lDevice.SetInterPacketDelay(5); }},
  };
  for (const auto& [lName, lCall] : kOperations) {
    // Without this, the "Not supported" left by one entry would still be there for the next, and
    // an operation that sets no message would pass the text check.
    lDevice.ClearErrorInfo();
    EXPECT_EQ(lCall(), TB_RESULT_NOT_SUPPORTED) << lName;
    EXPECT_EQ(ErrorText(lDevice), "Not supported") << lName;
  }
  // GPIO 8 to 11 have no parameter: they read 0 whatever else happens.
  std::memset(c, 0xAA, sizeof(c));
  // The 0xAA fill tells a written byte from an untouched one. Although the call fails, c[8] to
  // c[11] must come back 0, while c[0], which belongs to the missing block, keeps 0xAA.
  EXPECT_EQ(lDevice.GetGPIOFunction(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                                    &c[9], &c[10], &c[11], &c[12], &c[13], &c[14], &c[15]),
            TB_RESULT_NOT_SUPPORTED);
  for (int lAt = 8; lAt < 12; ++lAt) EXPECT_EQ(c[lAt], 0) << lAt;
  EXPECT_EQ(c[0], 0xAA);
  // The tests and the size report nothing.
  lDevice.ClearErrorInfo();
  // These return a plain bool or size with no room for an error code, so a missing block reads as
  // false or 0. False from both FIFO tests therefore does not prove that the FIFO holds anything.
  EXPECT_FALSE(lDevice.IsTimestampTriggerFIFOFull());
  EXPECT_FALSE(lDevice.IsTimestampTriggerFIFOEmpty());
  EXPECT_EQ(lDevice.GetRescalerSize(), 0u);
  // With a null pointer only the code comes back. It is 0 because the error was cleared above and
  // none of the three calls since then recorded a new one.
  EXPECT_EQ(lDevice.GetErrorInfo(nullptr), 0u);
}

TEST(DeviceBlocksTest, GPIOFunctionSkipsParameterEightAndZeroesTheUnusedLines) {
  BlockDevice lDevice({0x1002});
  MemoryBlock& lBlock = lDevice.At(0x1002);
  ASSERT_EQ(lDevice.SetGPIOFunction(1, 2, 3, 4, 5, 6, 7, 8, 90, 91, 92, 93, 11, 12, 13, 14), 0u);
  // Identifiers run from 0 to 7 and go on at 9, so from the thirteenth argument on the identifier
  // is not the argument's position: that argument, 11, lands in parameter 9. The values 90 to 93
  // for the unused lines appear in no write and raise no error.
  EXPECT_EQ(lBlock.mWrites, (Writes{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8},
                                    {9, 11}, {10, 12}, {11, 13}, {12, 14}}));
  EXPECT_EQ(lBlock.mSaves, 1);
  UCHAR c[16];
  std::memset(c, 0xAA, sizeof(c));
  ASSERT_EQ(lDevice.GetGPIOFunction(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                                    &c[9], &c[10], &c[11], &c[12], &c[13], &c[14], &c[15]),
            0u);
  // The set before this read saved without loading, so the read's own load is the only one
  // counted.
  EXPECT_EQ(lBlock.mLoads, 1);
  // The four zeros stand where 90 to 93 were passed in: those values are dropped by the set, not
  // kept for a later read.
  const UCHAR kExpected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 11, 12, 13, 14};
  EXPECT_EQ(std::memcmp(c, kExpected, 16), 0);
  // A block that fails to load leaves its own outputs alone, not the unused lines.
  lBlock.mFailLoad = true;
  std::memset(c, 0xAA, sizeof(c));
  // lBlock refers to the device's own block, so the switch above acts on this very call. The
  // device hands on the block's result and message instead of making up its own.
  EXPECT_EQ(lDevice.GetGPIOFunction(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                                    &c[9], &c[10], &c[11], &c[12], &c[13], &c[14], &c[15]),
            TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorText(lDevice), "load refused");
  EXPECT_EQ(c[0], 0xAA);
  EXPECT_EQ(c[8], 0);
  EXPECT_EQ(c[11], 0);
}

TEST(DeviceBlocksTest, GPIOInterruptMaskUsesFourBits) {
  BlockDevice lDevice({0x1006});
  MemoryBlock& lBlock = lDevice.At(0x1006);
  // The low four bits of 0xFFF5 are 0101, so parameters 0 and 2 get 1 and parameters 1 and 3 get
  // 0. The twelve higher bits are set too, but cause neither a write nor an error.
  ASSERT_EQ(lDevice.SetGPIOInterrupts(0xFFF5), 0u);
  EXPECT_EQ(lBlock.mWrites, (Writes{{0, 1}, {1, 0}, {2, 1}, {3, 0}}));
  EXPECT_EQ(lBlock.mSaves, 1);
  // Starting from all ones shows that the read builds the whole word: 0x0005 can only come back if
  // the upper twelve bits are cleared, not merely left alone.
  USHORT lMask = 0xFFFF;
  ASSERT_EQ(lDevice.GetGPIOInterrupts(&lMask), 0u);
  EXPECT_EQ(lMask, 0x0005);
  EXPECT_EQ(lBlock.mLoads, 1);
}

TEST(DeviceBlocksTest, TimestampTriggerCarriesTheWholeTimeAndSavesNothing) {
  BlockDevice lDevice({0x1004});
  MemoryBlock& lBlock = lDevice.At(0x1004);
  // 0x0102 and 1000 both need more than one byte, so a value cut to eight bits would show up in
  // the write list, for example 1000 as 232.
  ASSERT_EQ(lDevice.SetTimestampTrigger(0x0102, 3, 1000), 0u);
  ASSERT_EQ(lDevice.ClearTimestampTriggers(), 0u);
  // mWrites keeps growing from call to call, so this list holds both operations. Each one ends
  // with 1 in parameter 5, after the three values are in place; the clear differs only in writing
  // zeros to 2, 3 and 4.
  EXPECT_EQ(lBlock.mWrites, (Writes{{2, 0x0102}, {3, 3}, {4, 1000}, {5, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 1}}));
  EXPECT_EQ(lBlock.mSaves, 0);
  // Sets the block's state directly, past the device's typed operations. Parameter 1 answers the
  // empty test alone; the full test must stay false.
  ASSERT_EQ(lBlock.SetParameter(ULONG{1}, true, false), 0u);
  EXPECT_FALSE(lDevice.IsTimestampTriggerFIFOFull());
  EXPECT_TRUE(lDevice.IsTimestampTriggerFIFOEmpty());
}

TEST(DeviceBlocksTest, PulseGeneratorStopsAtARefusedGranularity) {
  BlockDevice lDevice({0x0001});
  MemoryBlock& lBlock = lDevice.At(0x0001);
  lBlock.mRefused = 2;
  EXPECT_EQ(lDevice.SetPulseGenerator(1, 20, 10, 2, true, 1), TB_RESULT_INVALID_ARGUMENT);
  // The order is not that of the arguments: the width, 10, goes to parameter 0 before the delay,
  // 20, goes to parameter 1. The refused write to 2 is not recorded, 3 and 4 are not tried, and
  // the save is skipped, so the new width and delay stay in memory only.
  EXPECT_EQ(lBlock.mWrites, (Writes{{0, 10}, {1, 20}}));
  EXPECT_EQ(lBlock.mSaves, 0);
  EXPECT_EQ(ErrorText(lDevice), ErrorText(lBlock));
  // A read goes up to the same parameter: what came before it is given, nothing after.
  lBlock.mRefused = -1;
  // With -1 no identifier matches the refusal any more, so the same call now runs to its end and
  // gives the reads below known values.
  ASSERT_EQ(lDevice.SetPulseGenerator(1, 20, 10, 2, true, 1), 0u);
  USHORT lDelay = 0, lWidth = 0;
  UCHAR lGranularity = 0, lTrigger = 0;
  bool lPeriodic = false;
  ASSERT_EQ(lDevice.GetPulseGenerator(1, &lDelay, &lWidth, &lGranularity, &lPeriodic, &lTrigger), 0u);
  EXPECT_EQ(lDelay, 20);
  EXPECT_EQ(lWidth, 10);
  EXPECT_EQ(lGranularity, 2);
  EXPECT_TRUE(lPeriodic);
  EXPECT_EQ(lTrigger, 1);
  ULONG lDelay32 = 0, lWidth32 = 0, lGranularity32 = 0;
  // ULONG pointers select the wider overload, which must give the same three numbers from the same
  // block.
  ASSERT_EQ(lDevice.GetPulseGenerator(1, &lDelay32, &lWidth32, &lGranularity32, &lPeriodic, &lTrigger), 0u);
  EXPECT_EQ(lDelay32, 20u);
  EXPECT_EQ(lWidth32, 10u);
  EXPECT_EQ(lGranularity32, 2u);
  // One load for each of the two reads; neither the refused set nor the complete one loaded
  // anything.
  EXPECT_EQ(lBlock.mLoads, 2);
}

TEST(DeviceBlocksTest, RescalerWritesBackupInputBeforeItsWindowAndReportsItsSize) {
  // The index is added to the first rescaler's type: index 1 means 0x0010 + 1 = 0x0011. Both
  // blocks exist here, so a wrong sum would leave this block's write list empty.
  BlockDevice lDevice({0x0010, 0x0011});
  MemoryBlock& lBlock = lDevice.At(0x0011);
  ASSERT_EQ(lDevice.SetRescaler(1, 1, 2, 60000, 4, true, 6, 500), 0u);
  // The values follow the argument order, but the last two identifiers are swapped: the backup
  // input 6 goes to parameter 6 first, then the window 500 to parameter 5. Sorting the writes by
  // identifier would break this.
  EXPECT_EQ(lBlock.mWrites, (Writes{{0, 1}, {1, 2}, {2, 60000}, {3, 4}, {4, 1}, {6, 6}, {5, 500}}));
  EXPECT_EQ(lBlock.mSaves, 1);
  UCHAR lGranularity = 0, lMultiplicator = 0, lInput = 0, lBackupInput = 0;
  ULONG lDivider = 0;
  bool lBackup = false;
  USHORT lWindow = 0;
  ASSERT_EQ(lDevice.GetRescaler(1, &lGranularity, &lMultiplicator, &lDivider, &lInput, &lBackup,
                                &lBackupInput, &lWindow),
            0u);
  EXPECT_EQ(lDivider, 60000u);
  EXPECT_EQ(lBackupInput, 6);
  EXPECT_EQ(lWindow, 500);
  EXPECT_TRUE(lBackup);
  EXPECT_EQ(lBlock.mLoads, 1);
  // The best settings are the block's: written target, three reads, no transfer.
  double lTarget = 0;
  ASSERT_EQ(lDevice.GetBestRescalerSettings(1, 2.5e6, &lGranularity, &lMultiplicator, &lDivider), 0u);
  // Reads parameter 9 straight from the block to show that the wanted frequency was stored there
  // before the settings were fetched.
  ASSERT_EQ(lBlock.GetParameter(ULONG{9}, lTarget), 0u);
  EXPECT_EQ(lTarget, 2.5e6);
  // Both counts still stand at 1 from the set and get above, so the search for settings moved
  // nothing to or from the device.
  EXPECT_EQ(lBlock.mLoads, 1);
  EXPECT_EQ(lBlock.mSaves, 1);
  LONGLONG lMinimum = 0, lMaximum = 0;
  // The size is compared with the upper limit of parameter 2, the divider, as the block itself
  // states it. A changed range in the block therefore needs no change here.
  ASSERT_EQ(lDevice.At(0x0010).GetParameterRange(ULONG{2}, lMinimum, lMaximum), 0u);
  EXPECT_EQ(lDevice.GetRescalerSize(), static_cast<ULONG>(lMaximum));
}

// The other blocks: each operation's writes, in order, and its transfers.
TEST(DeviceBlocksTest, BlocksWriteTheirParametersInTableOrder) {
  struct Case {
    const char* mName;
    // Used twice: to build a device with just this block and to find the block again. An index in
    // mCall must lead to it, as SetDelayer with index 2 leads to 0x0030 + 2 = 0x0032.
    ULONG mType;
    std::function<ULONG(TbDevice&)> mCall;
    Writes mWrites;
    int mSaves;
  };
  // SetTimestampCounter jumps from parameter 5 to 7, and SetTimestampCounterValue writes 7 before
  // 8. WriteGPIO makes four writes from three arguments. The look-up table's text is listed as {8,
  // 0}, so that row proves which parameter is written, not its content. Rows with 0 saves only set
  // parameters.
  const std::vector<Case> kCases = {
      {"SetGPIOConfiguration", 0x1000, [](TbDevice& d) { return d.SetGPIOConfiguration(1, 2, 3, 4, 5, 6, 7, 8); },
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}}, 1},
      {"SetDebouncing", 0x1001, [](TbDevice& d) { return d.SetDebouncing(5, 6, 700, 8); },
       {{0, 5}, {1, 6}, {2, 700}, {3, 8}}, 1},
      {"SetDelayer", 0x0032, [](TbDevice& d) { return d.SetDelayer(2, 300, 2, 3); }, {{0, 300}, {1, 2}, {2, 3}}, 1},
      {"SetCounter", 0x0020, [](TbDevice& d) { return d.SetCounter(0, 1, 2, 3, 4); },
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, 1},
      {"SetCounterCompareValue", 0x0020, [](TbDevice& d) { return d.SetCounterCompareValue(0, 70000); }, {{4, 70000}}, 0},
      {"SetTimestampCounter", 0x1003, [](TbDevice& d) { return d.SetTimestampCounter(1, 2, 3, 4, 5, 6, true); },
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {7, 1}}, 1},
      {"SetTimestampCounterValue", 0x1003, [](TbDevice& d) { return d.SetTimestampCounterValue(123456, false); },
       {{7, 0}, {8, 123456}}, 0},
      {"WriteGPIO", 0x1005, [](TbDevice& d) { return d.WriteGPIO(5, 2, true); }, {{0, 5}, {1, 2}, {2, 1}, {3, 0}}, 0},
      {"SetInterPacketDelay", 0x1007, [](TbDevice& d) { return d.SetInterPacketDelay(900); }, {{0, 900}}, 0},
      {"SetGPIOLookUpTable", 0x1000, [](TbDevice& d) { return d.SetGPIOLookUpTable("Q4=I7\r\n"); }, {{8, 0}}, 1},
  };
  for (const Case& lCase : kCases) {
    // A new device for each case starts with an empty write list and counts of 0, so the rows
    // cannot affect each other.
    BlockDevice lDevice({lCase.mType});
    EXPECT_EQ(lCase.mCall(lDevice), 0u) << lCase.mName << ": " << ErrorText(lDevice);
    EXPECT_EQ(lDevice.At(lCase.mType).mWrites, lCase.mWrites) << lCase.mName;
    EXPECT_EQ(lDevice.At(lCase.mType).mSaves, lCase.mSaves) << lCase.mName;
    // A set must not load first: it writes its parameters without fetching the device's present
    // values.
    EXPECT_EQ(lDevice.At(lCase.mType).mLoads, 0) << lCase.mName;
  }
}

TEST(DeviceBlocksTest, BlocksReadBackWhatWasWritten) {
  // The indexes used below must fit these types: delayer 0 is 0x0030 and counter 1 is 0x0021.
  BlockDevice lDevice({0x1000, 0x1001, 0x0030, 0x0021, 0x1003, 0x1007});
  ASSERT_EQ(lDevice.SetGPIOConfiguration(1, 2, 3, 4, 5, 6, 7, 8), 0u);
  UCHAR c[8] = {};
  ASSERT_EQ(lDevice.GetGPIOConfiguration(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]), 0u);
  EXPECT_EQ(c[7], 8);
  ASSERT_EQ(lDevice.SetDebouncing(5, 6, 700, 8), 0u);
  USHORT s[4] = {};
  ASSERT_EQ(lDevice.GetDebouncing(&s[0], &s[1], &s[2], &s[3]), 0u);
  // c and s are reused by later reads, so each check has to follow its own read. 700 does not fit
  // in a byte, which would show a narrowed value.
  EXPECT_EQ(s[2], 700);
  ASSERT_EQ(lDevice.SetDelayer(0, 300, 2, 3), 0u);
  ASSERT_EQ(lDevice.GetDelayer(0, &s[0], &c[0], &c[1]), 0u);
  EXPECT_EQ(s[0], 300);
  EXPECT_EQ(c[1], 3);
  ASSERT_EQ(lDevice.SetCounter(1, 1, 2, 3, 4), 0u);
  ASSERT_EQ(lDevice.SetCounterCompareValue(1, 70000), 0u);
  ASSERT_EQ(lDevice.GetCounter(1, &c[0], &c[1], &c[2], &c[3]), 0u);
  EXPECT_EQ(c[3], 4);
  ULONG lValue = 0;
  ASSERT_EQ(lDevice.GetCounterCompareValue(1, &lValue), 0u);
  // GetCounter ran between this value's write and its read and must not disturb it. Cut to 16
  // bits, 70000 would come back as 4464.
  EXPECT_EQ(lValue, 70000u);
  ASSERT_EQ(lDevice.SetTimestampCounterValue(123456, true), 0u);
  ASSERT_EQ(lDevice.GetTimestampCounterSetValue(&lValue), 0u);
  EXPECT_EQ(lValue, 123456u);
  ASSERT_EQ(lDevice.SetTimestampCounter(1, 2, 3, 4, 5, 6, true), 0u);
  ASSERT_EQ(lDevice.GetTimestampCounter(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]), 0u);
  EXPECT_EQ(c[5], 6);
  ASSERT_EQ(lDevice.SetInterPacketDelay(900), 0u);
  ASSERT_EQ(lDevice.GetInterPacketDelay(&s[0]), 0u);
  EXPECT_EQ(s[0], 900);
}

TEST(DeviceBlocksTest, DeviceParameterReadersRefuseNull) {
  // No block is needed here: these readers work on parameters of the device itself, so an empty
  // list does not make them answer "not supported".
  BlockDevice lDevice({});
  EXPECT_EQ(lDevice.GetPacketSize(nullptr), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lDevice), "aVal can not be NULL!");
  EXPECT_EQ(lDevice.IsDataGeneratorEnabled(nullptr), TB_RESULT_INVALID_ARGUMENT);
  ULONG lSize = 7;
  // The same call with a real pointer succeeds, so the refusal above came from the null pointer
  // and not from the device being without blocks.
  EXPECT_EQ(lDevice.GetPacketSize(&lSize), 0u);
}

}  // namespace
