/*
 * Checks the engine's answers to raw request packets byte by byte. A test hands a packet to a
 * TestEngine with Deliver, naming the port and sender where they matter, then collects what the
 * engine sent with TakeSent and compares bytes, addresses and ports. What an answer cannot show is
 * read back from the register and configuration spaces, or from the log of a RecordingExtension,
 * which sees hooks only after its Connect. Silence is a result too: dropped requests and actions
 * without a built-in answer are told apart by the state, counters or hooks they leave.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CommandPacket.h"
#include "TbDiscoveryPackets.h"
#include "TbEngineExtension.h"
#include "TestEngine.h"
#include "Win32Trace.h"

namespace {

using Bytes = std::vector<UCHAR>;

// Records every hook with the value the engine held when it ran.
class RecordingExtension : public TbEngineExtension {
 public:
  // Storing the reference does not attach the extension; the test still calls Connect. The tests
  // declare the engine first, so the extension is destroyed before the engine it refers to.
  explicit RecordingExtension(TbEngine& aEngine) : mEngine(aEngine) {}

  // The result decides what happens next: true claims the action and the engine sends no answer of
  // its own, false lets the built-in handling or OnUnknownAction follow.
  bool OnAction(const UCHAR* aData, ULONG aSize, ULONG, USHORT) override {
    mLog.push_back("action " + std::to_string(aSize));
    // The bytes are copied so that a test can look at them after Deliver has returned.
    if (mTakeActions) mLastAction.assign(aData, aData + aSize);
    return mTakeActions;
  }
  void OnRegisterRead(ULONG aAddress) override {
    mLog.push_back("register read " + std::to_string(aAddress));
    // A read hook may refresh the register in time for the read that follows.
    if (mRefresh) mEngine.WriteRegister(aAddress, 0xCAFEF00Du);
  }
  // Reading the register back inside the hook shows that the new value is already stored when the
  // hook runs. Addresses and values are logged in decimal, so 0x100 appears as 256.
  void OnRegisterWrite(ULONG aAddress) override {
    ULONG lValue = 0;
    mEngine.ReadRegister(aAddress, &lValue);
    mLog.push_back("register write " + std::to_string(aAddress) + "=" + std::to_string(lValue));
  }
  void OnConfigRead(ULONG aAddress) override {
    mLog.push_back("config read " + std::to_string(aAddress));
  }
  void OnConfigWrite(ULONG aAddress) override {
    mLog.push_back("config write " + std::to_string(aAddress));
  }
  void OnModuleReset() override { mLog.push_back("reset"); }
  // The action code is the low 16 bits of the header's last word, bytes 6 and 7 in little-endian
  // order. The second number is the size of the whole packet, header included.
  void OnUnknownAction(const UCHAR* aData, ULONG aSize, ULONG, USHORT) override {
    mLog.push_back("unknown " + std::to_string(TbGetLE16(aData + 6)) + " " + std::to_string(aSize));
  }

  TbEngine& mEngine;
  std::vector<std::string> mLog;
  // False by default, so a recording extension only watches and the engine's own handling goes on.
  bool mTakeActions = false;
  bool mRefresh = false;
  Bytes mLastAction;
};

TEST(EngineCommandTest, DiscoveryRequestGetsTheIdentifyAnswer) {
  TestEngine lEngine;
  lEngine.SetModuleID(7);
  lEngine.SetSubID(3);
  lEngine.Deliver({0x09, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                  TB_ENGINE_CMD_PORT, 0x0101A8C0, 40000);
  auto lSent = lEngine.TakeSent();
  ASSERT_EQ(lSent.size(), 1u);
  // The length field 0x14 is 20 and covers bytes 10 to 29 only. The 32 name bytes that follow are
  // not counted in it, although they are sent: 10 + 20 + 32 = 62.
  Bytes lExpected = {0x09, 0x00, 0x01, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0xFF, 0x07, 0x03, 0x00, 0x01, 0x02,                  // ids, version 2.1
                     0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 10, 0, 0, 2,     // MAC, IP
                     0x00, 0x00, 0x01, 0x00};                             // no group, 2 ch
  lExpected.resize(62, 0);  // no name
  EXPECT_EQ(lSent[0].mData, lExpected);
  EXPECT_EQ(lSent[0].mDstAddr, 0x0101A8C0u);
  EXPECT_EQ(lSent[0].mDstPort, 40000);
  EXPECT_EQ(lSent[0].mSrcPort, TB_ENGINE_CMD_PORT);
}

// What the engine writes is what the device finder reads, field by field: a full answer (a
// group, three channels, a 32-character name without a NUL) comes back unchanged.
TEST(EngineCommandTest, FinderReadsEveryFieldOfTheIdentifyAnswer) {
  // Neighbouring numbers differ, so two swapped fields would show. The minor version is stored
  // before the major one, while the string compared below lists the major first. The device number
  // 255 is not set here and comes from the structure's default.
  TbIdentifyAnswer lAnswer;
  lAnswer.mRequestID = 1;
  lAnswer.mModuleID = 9;
  lAnswer.mSubID = 4;
  lAnswer.mVendorID = 3;
  lAnswer.mVersionMinor = 7;
  lAnswer.mVersionMajor = 5;
  const UCHAR lMAC[6] = {0x02, 0xAB, 0xCD, 0x01, 0x02, 0x03};
  std::memcpy(lAnswer.mEthernet, lMAC, 6);
  const UCHAR lIP[4] = {192, 168, 7, 21};
  std::memcpy(lAnswer.mIP, lIP, 4);
  // These two bytes are the last two numbers of the group address, so 12 and 34 read back as
  // 224.64.12.34.
  lAnswer.mMulticast[0] = 12;
  lAnswer.mMulticast[1] = 34;
  lAnswer.mChannelsMinusOne = 2;
  lAnswer.mTransmissionMode = 2;
  // The name fills its field completely, so the reader has to stop at the field's size and cannot
  // count on a terminating NUL.
  const std::string lName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  ASSERT_EQ(lName.size(), TB_IDENTIFY_NAME_SIZE);
  std::memcpy(lAnswer.mName, lName.data(), lName.size());
  UCHAR lBytes[TB_IDENTIFY_ANSWER_SIZE];
  TbWriteIdentifyAnswer(lAnswer, lBytes);

  TbDeviceFinder::DeviceEntry lEntry;
  ASSERT_TRUE(TbReadDiscoveryAnswer(lBytes, sizeof(lBytes), lEntry));
  const auto lNumber = [](ULONG aValue) { return std::to_string(aValue) + " "; };
  // Joining the fields into one string lets a single comparison show them all when one is wrong.
  // The stored channel value 2 has to come back as 3.
  const std::string lRead =
      lNumber(lEntry.mDeviceID) + lNumber(lEntry.mModuleID) + lNumber(lEntry.mSubID) +
      lNumber(lEntry.mVendorID) + lNumber(lEntry.mSoftVerMaj) + lNumber(lEntry.mSoftVerMin) +
      lEntry.mAddressMAC.c_str_ascii() + " " + lEntry.mAddressIP.c_str_ascii() + " " +
      lEntry.mMulticastAddress.c_str_ascii() + " " + lNumber(lEntry.mChannelCount) +
      lNumber(lEntry.mTransmissionMode) + lEntry.mName.c_str_ascii();
  EXPECT_EQ(lRead, "255 9 4 3 5 7 02-AB-CD-01-02-03 [192.168.7.21] [224.64.12.34] 3 2 " + lName);
}

// The answer carries the adapter's MAC and IP, so when these cannot be read the engine sends
// nothing rather than an answer with made-up addresses.
TEST(EngineCommandTest, IdentifyIsSilentWithoutTheAdapterAddresses) {
  TestEngine lEngine;
  lEngine.mAddressesReadable = false;
  lEngine.Deliver({0x09, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(lEngine.TakeSent().empty());
}

TEST(EngineCommandTest, RegisterReadRepeatsTheOneRegister) {
  TestEngine lEngine;
  // A length of 8 asks for two 4-byte values at register 8. Both come back as 0x05A0, the default
  // packet size 1440, so the second value is register 8 again and not the one at 12.
  lEngine.Deliver(Command(4, 1, 0x1234, 8, 8));
  auto lSent = lEngine.TakeSent();
  ASSERT_EQ(lSent.size(), 1u);
  EXPECT_EQ(lSent[0].mData, (Bytes{4, 0, 0x34, 0x12, 8, 0, 8, 0, 0, 0,  //
                                   0xA0, 0x05, 0, 0, 0xA0, 0x05, 0, 0}));
  EXPECT_EQ(lSent[0].mSrcPort, TB_ENGINE_CMD_PORT);
}

// A read answer holds at most 64 bytes of values: a longer request is answered with 64 and
// says so in its length field. Lengths that are not whole values leave their tail zero.
TEST(EngineCommandTest, ReadAnswersAreClippedToSixtyFourBytesOfValues) {
  struct Case {
    UCHAR mType;
    USHORT mLength;
    ULONG mAnswerLength;
  };
  // 64 and 65 stand on either side of the limit, and 0xFFFF is the largest length the field can
  // hold. 6 and 3 end in part of a value, and 0 gives a bare header.
  const Case lCases[] = {{4, 64, 64}, {4, 65, 64}, {4, 0xFFFF, 64}, {6, 200, 64},
                         {4, 6, 6},   {6, 3, 3},   {4, 0, 0}};
  for (const Case& lCase : lCases) {
    TestEngine lEngine;
    // Both spaces hold a different pattern at the same address, so an answer taken from the wrong
    // space would be noticed.
    lEngine.WriteRegister(0x20, 0x11223344u);
    lEngine.WriteConfig(0x20, static_cast<USHORT>(0xA1B2));
    lEngine.Deliver(Command(lCase.mType, 1, 9, lCase.mLength, 0x20));
    auto lSent = lEngine.TakeSent();
    ASSERT_EQ(lSent.size(), 1u);
    const Bytes& lAnswer = lSent[0].mData;
    ASSERT_EQ(lAnswer.size(), 10 + lCase.mAnswerLength) << lCase.mLength;
    EXPECT_EQ(TbGetLE16(&lAnswer[4]), lCase.mAnswerLength);
    ULONG lWidth = lCase.mType == 4 ? 4 : 2;
    for (ULONG lOffset = 0; lOffset < lCase.mAnswerLength; ++lOffset) {
      UCHAR lExpected = 0;
      // Only values that fit whole are expected. For a register read of 6 bytes, offset 3 belongs
      // to the value ending at 4 and is filled, while offset 4 belongs to one ending at 8 and
      // stays zero. For a configuration read of 3 bytes, offset 2 stays zero in the same way.
      if (lOffset / lWidth * lWidth + lWidth <= lCase.mAnswerLength) {
        // Values are little-endian: offset 1 of a register value is 0x11223344 >> 8, cut to 0x33.
        lExpected = lCase.mType == 4 ? static_cast<UCHAR>(0x11223344u >> (8 * (lOffset % 4)))
                                     : static_cast<UCHAR>(0xA1B2u >> (8 * (lOffset % 2)));
      }
      EXPECT_EQ(lAnswer[10 + lOffset], lExpected) << lCase.mLength << " at " << lOffset;
    }
  }
}

TEST(EngineCommandTest, RegisterWriteKeepsTheLastValueAndRunsTheHooksInOrder) {
  TestEngine lEngine;
  RecordingExtension lExtension(lEngine);
  ASSERT_EQ(lExtension.Connect(&lEngine), 0u);
  // The two values 5 and 7 both go to register 0x100, not to 0x100 and 0x104. The hook runs once,
  // after the last value is in place, which is why the log has a single entry with 7.
  lEngine.Deliver(Command(5, 1, 2, 8, 0x100, {5, 0, 0, 0, 7, 0, 0, 0}));
  ULONG lValue = 0;
  lEngine.ReadRegister(0x100, &lValue);
  EXPECT_EQ(lValue, 7u);
  auto lSent = lEngine.TakeSent();
  ASSERT_EQ(lSent.size(), 1u);
  // A write is answered with the header alone: flags and length are zero, the request identifier
  // and the address are repeated.
  EXPECT_EQ(lSent[0].mData, (Bytes{5, 0, 2, 0, 0, 0, 0x00, 0x01, 0, 0}));
  EXPECT_EQ(lEngine.mOwnWrites, (std::vector<ULONG>{0x100}));
  EXPECT_EQ(lExtension.mLog, (std::vector<std::string>{"register write 256=7"}));
}

TEST(EngineCommandTest, WritesTakeWhatTheLengthAnnouncesAndThePacketHolds) {
  TestEngine lEngine;
  // The length announces 8 bytes, the packet holds 4: one value.
  lEngine.Deliver(Command(5, 1, 1, 8, 0x40, {9, 0, 0, 0}));
  // The packet holds 8, the length announces 4: only the first value.
  lEngine.Deliver(Command(5, 1, 1, 4, 0x44, {1, 0, 0, 0, 2, 0, 0, 0}));
  // Had the second value of the last packet been taken as well, it would have gone to the same
  // register and 0x44 would hold 2.
  ULONG l40 = 0, l44 = 0;
  lEngine.ReadRegister(0x40, &l40);
  lEngine.ReadRegister(0x44, &l44);
  EXPECT_EQ(l40, 9u);
  EXPECT_EQ(l44, 1u);
  // Writes beyond the space are ignored but answered all the same.
  lEngine.Deliver(Command(5, 1, 1, 4, 0x7FFC, {1, 2, 3, 4}));
  EXPECT_EQ(lEngine.TakeSent().size(), 3u);
}

TEST(EngineCommandTest, ConfigWriteThenReadGivesTheMulticastGroup) {
  TestEngine lEngine;
  RecordingExtension lExtension(lEngine);
  ASSERT_EQ(lExtension.Connect(&lEngine), 0u);
  lEngine.Deliver(Command(7, 1, 3, 2, 6, {0x02, 0x01}));
  // The payload bytes 0x02, 0x01 form the little-endian word 0x0102, and the read answer below
  // gives them back in the same order.
  EXPECT_EQ(lEngine.GetMulticastGroup(), 0x0102);
  lEngine.Deliver(Command(6, 1, 4, 2, 6));
  auto lSent = lEngine.TakeSent();
  ASSERT_EQ(lSent.size(), 2u);
  EXPECT_EQ(lSent[0].mData, (Bytes{7, 0, 3, 0, 0, 0, 6, 0, 0, 0}));
  EXPECT_EQ(lSent[1].mData, (Bytes{6, 0, 4, 0, 2, 0, 6, 0, 0, 0, 0x02, 0x01}));
  EXPECT_EQ(lExtension.mLog, (std::vector<std::string>{"config write 6", "config read 6"}));
}

TEST(EngineCommandTest, ReadHooksRunBeforeTheRead) {
  TestEngine lEngine;
  RecordingExtension lExtension(lEngine);
  lExtension.mRefresh = true;
  ASSERT_EQ(lExtension.Connect(&lEngine), 0u);
  // Nothing but the hook writes register 0x30, so the answer can hold 0xCAFEF00D only if the hook
  // ran before the value was fetched.
  lEngine.Deliver(Command(4, 1, 1, 4, 0x30));
  auto lSent = lEngine.TakeSent();
  ASSERT_EQ(lSent.size(), 1u);
  EXPECT_EQ(TbGetLE32(&lSent[0].mData[10]), 0xCAFEF00Du);
}

// Every request the device does not take is dropped without an answer and changes nothing.
TEST(EngineCommandTest, MalformedRequestsAreDroppedSilently) {
  struct Case {
    const char* mWhat;
    Bytes mPacket;
    USHORT mPort;
  };
  // A read request is taken only at exactly 10 bytes, so one trailing byte is enough to have it
  // dropped.
  Bytes lReadPlusOne = Command(4, 1, 1, 4, 8);
  lReadPlusOne.push_back(0);
  Bytes lConfigReadPlusOne = Command(6, 1, 1, 2, 6);
  lConfigReadPlusOne.push_back(0);
  // The writes aim at register 8 and configuration word 6, which are checked afterwards. The bytes
  // {0, 8, 0, 0} would turn the packet size into 2048. Payloads of 3 bytes and 1 byte are one
  // short of a whole value, and 33 bytes are one more than the 32 announced.
  const Case lCases[] = {
      {"register read of 11 bytes", lReadPlusOne, TB_ENGINE_CMD_PORT},
      {"configuration read of 11 bytes", lConfigReadPlusOne, TB_ENGINE_CMD_PORT},
      {"register read with flags 0", Command(4, 0, 1, 4, 8), TB_ENGINE_CMD_PORT},
      {"register write with flags 0", Command(5, 0, 1, 4, 8, {0, 8, 0, 0}), TB_ENGINE_CMD_PORT},
      {"identify with flags 2", Command(9, 2, 1, 0, 0), TB_ENGINE_CMD_PORT},
      {"9 bytes", Bytes{4, 1, 1, 0, 4, 0, 8, 0, 0}, TB_ENGINE_CMD_PORT},
      {"empty", Bytes{}, TB_ENGINE_CMD_PORT},
      {"unknown type 8", Command(8, 1, 1, 4, 8), TB_ENGINE_CMD_PORT},
      {"register write of 13 bytes", Command(5, 1, 1, 4, 8, {0, 8, 0}), TB_ENGINE_CMD_PORT},
      {"register write of 43 bytes", Command(5, 1, 1, 32, 8, Bytes(33, 1)), TB_ENGINE_CMD_PORT},
      {"configuration write of 11 bytes", Command(7, 1, 1, 2, 6, {1}), TB_ENGINE_CMD_PORT},
      {"configuration write of 43 bytes", Command(7, 1, 1, 32, 6, Bytes(33, 1)),
       TB_ENGINE_CMD_PORT},
      {"interrupt of 13 bytes", Bytes(13, 1), TB_ENGINE_IRQ_PORT},
      {"data port register read", Command(4, 1, 1, 4, 8), TB_ENGINE_DATA_PORT},
      {"data port 9 bytes", Bytes{9, 1, 1, 0, 0, 0, 0, 0, 0}, TB_ENGINE_DATA_PORT},
      {"other port", Command(9, 1, 1, 0, 0), 20203},
  };
  for (const Case& lCase : lCases) {
    // A new engine for each case keeps one packet's effect from hiding or causing another's.
    TestEngine lEngine;
    lEngine.Deliver(lCase.mPacket, lCase.mPort);
    EXPECT_TRUE(lEngine.TakeSent().empty()) << lCase.mWhat;
    ULONG lPacketSize = 0;
    USHORT lGroup = 0;
    lEngine.ReadRegister(8, &lPacketSize);
    lEngine.ReadConfig(6, &lGroup);
    EXPECT_EQ(lPacketSize, 1440u) << lCase.mWhat;
    EXPECT_EQ(lGroup, 0) << lCase.mWhat;
  }
}

TEST(EngineCommandTest, ModuleResetIsAnsweredWithOrWithoutExtensions) {
  TestEngine lEngine;
  // The upper half of the action word is filled with 0x7777 to show that it plays no part in
  // choosing the action. The answer carries the code alone, with zeros in that half.
  Bytes lReset = Command(9, 1, 0x55, 0, TB_ACTION_MODULE_RESET | (0x7777u << 16));
  lEngine.Deliver(lReset);
  RecordingExtension lExtension(lEngine);
  ASSERT_EQ(lExtension.Connect(&lEngine), 0u);
  lEngine.Deliver(lReset);
  auto lSent = lEngine.TakeSent();
  ASSERT_EQ(lSent.size(), 2u);
  const Bytes lExpected = {9, 0, 0x55, 0, 0, 0, 0x04, 0x20, 0, 0};
  EXPECT_EQ(lSent[0].mData, lExpected);
  EXPECT_EQ(lSent[1].mData, lExpected);
  // The first reset came before the extension was connected, so only the second is logged: it is
  // offered to OnAction first and then announced by OnModuleReset.
  EXPECT_EQ(lExtension.mLog, (std::vector<std::string>{"action 10", "reset"}));
}

TEST(EngineCommandTest, AnExtensionTakingTheActionReplacesTheBuiltInAnswer) {
  TestEngine lEngine;
  RecordingExtension lExtension(lEngine);
  lExtension.mTakeActions = true;
  ASSERT_EQ(lExtension.Connect(&lEngine), 0u);
  // This is the identify request that normally gets a 62-byte answer. Silence therefore comes from
  // the extension's claim, and the extension receives the whole packet with its header.
  lEngine.Deliver({0x09, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(lEngine.TakeSent().empty());
  EXPECT_EQ(lExtension.mLastAction.size(), 10u);
}

TEST(EngineCommandTest, ActionsWithoutBuiltInHandlingReachTheExtensionsUnanswered) {
  TestEngine lEngine;
  RecordingExtension lFirst(lEngine);
  RecordingExtension lSecond(lEngine);
  ASSERT_EQ(lFirst.Connect(&lEngine), 0u);
  ASSERT_EQ(lSecond.Connect(&lEngine), 0u);
  // An action is first offered through OnAction, and once no extension takes it, OnUnknownAction
  // follows. The size 14 is the 10-byte header plus 4 bytes of payload. Both extensions see both
  // calls, so an extension that declines does not end the round.
  lEngine.Deliver(Command(9, 1, 1, 4, TB_ACTION_TRIGGER, {3, 0, 0, 0}));
  EXPECT_TRUE(lEngine.TakeSent().empty());
  const std::vector<std::string> lExpected = {"action 14", "unknown 28 14"};
  EXPECT_EQ(lFirst.mLog, lExpected);
  EXPECT_EQ(lSecond.mLog, lExpected);
}

TEST(EngineCommandTest, ActionsOnTheDataPortAreAnsweredFromTheCommandPort) {
  TestEngine lEngine;
  // The data port does not look at the flags byte.
  lEngine.Deliver(Command(9, 0, 7, 0, 0), TB_ENGINE_DATA_PORT);
  lEngine.Deliver(Command(9, 0, 8, 0, TB_ACTION_MODULE_RESET), TB_ENGINE_DATA_PORT);
  auto lSent = lEngine.TakeSent();
  ASSERT_EQ(lSent.size(), 2u);
  EXPECT_EQ(lSent[0].mData.size(), 62u);
  // The request came in on the data port, yet the answer leaves from the command port, so a host
  // has to listen for it there.
  EXPECT_EQ(lSent[0].mSrcPort, TB_ENGINE_CMD_PORT);
  EXPECT_EQ(lSent[1].mData.size(), 10u);
  EXPECT_EQ(lSent[1].mSrcPort, TB_ENGINE_CMD_PORT);
}

TEST(EngineCommandTest, InterruptPacketsAreAcknowledgedFromTheInterruptPort) {
  TestEngine lEngine;
  std::vector<std::string> lTrace;
  // The trace sink is shared by the process and this one refers to the local lTrace, so the
  // previous sink is kept to be put back.
  auto lPrevious =
      tbplatform::SetTraceSink([&](const std::string& aText) { lTrace.push_back(aText); });
  // Of the 15 bytes, the acknowledgement repeats the request identifier, bytes 6 and 7, and the
  // four bytes from 10 on. Bytes 8 and 9 come back as zero and the trailing 0xEE is left out. Its
  // length field is 14, the size of the whole packet, unlike command answers, which count only
  // what follows the header.
  lEngine.Deliver({3, 1, 0x21, 0x43, 0x99, 0x99, 0xCD, 0xAB, 0x77, 0x77, 1, 2, 3, 4, 0xEE},
                  TB_ENGINE_IRQ_PORT, 0x0200000A, 6000);
  lEngine.Deliver(Command(4, 1, 1, 4, 0x10));
  lEngine.Deliver(Command(5, 1, 1, 4, 0x10, {0x78, 0x56, 0x34, 0x12}));
  // The sink is restored before the first ASSERT, which may leave the test early and would
  // otherwise leave a sink pointing at a destroyed vector.
  tbplatform::SetTraceSink(lPrevious);
  auto lSent = lEngine.TakeSent();
  ASSERT_EQ(lSent.size(), 3u);
  EXPECT_EQ(lSent[0].mData, (Bytes{11, 0, 0x21, 0x43, 14, 0, 0xCD, 0xAB, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(lSent[0].mDstAddr, 0x0200000Au);
  EXPECT_EQ(lSent[0].mDstPort, 6000);
  EXPECT_EQ(lSent[0].mSrcPort, TB_ENGINE_IRQ_PORT);
  const std::vector<std::string> lExpected = {
      "ProcessIrqPacket: 0x03 0xabcd\n", "ProcessCmdRegisterRead: 0x00000010\n",
      "ProcessCmdRegisterWrite: 0x00000010 = 0x12345678\n"};
  EXPECT_EQ(lTrace, lExpected);
}

}  // namespace

namespace {

// The identify answer's group bytes (26, 27) and transmission mode (29).
TEST(EngineCommandTest, IdentifyCarriesTheMulticastGroupOfConfigurationWordSix) {
  // The low byte of the group goes first, so 0x0201 becomes 0x01, 0x02. The mode is 1 for a group
  // other than zero, and 0x00FF shows that one zero byte does not make it count as none.
  struct Case {
    USHORT mGroup;
    UCHAR mByte26, mByte27, mMode;
  } kCases[] = {{0, 0, 0, 0}, {0x0201, 0x01, 0x02, 1}, {0x00FF, 0xFF, 0x00, 1}};
  for (const Case& lCase : kCases) {
    TestEngine lEngine;
    lEngine.WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, lCase.mGroup);
    lEngine.Deliver(Command(9, 1, 1, 0, 0));
    auto lSent = lEngine.TakeSent();
    ASSERT_EQ(lSent.size(), 1u);
    ASSERT_EQ(lSent[0].mData.size(), 62u);
    EXPECT_EQ(lSent[0].mData[26], lCase.mByte26) << lCase.mGroup;
    EXPECT_EQ(lSent[0].mData[27], lCase.mByte27) << lCase.mGroup;
    EXPECT_EQ(lSent[0].mData[28], 1) << lCase.mGroup;
    EXPECT_EQ(lSent[0].mData[29], lCase.mMode) << lCase.mGroup;
  }
}

// With the guard on, the first host to write keeps control; others' writes and triggers are
// dropped unanswered and counted, their reads and identify still answered.
TEST(EngineCommandTest, TheControlGuardKeepsWritesAndTriggersForTheControllingHost) {
  constexpr ULONG kFirst = 0x0102A8C0, kSecond = 0x0202A8C0, kListed = 0x0302A8C0;
  TestEngine lEngine;
  RecordingExtension lExtension(lEngine);
  ASSERT_EQ(lExtension.Connect(&lEngine), 0u);
  EXPECT_FALSE(lEngine.GetControlGuard());
  lEngine.SetControlGuard(true);
  // The two writes carry different values for the same register, so its content tells whose write
  // was taken.
  const Bytes kWrite5 = Command(5, 1, 1, 4, 0x100, {5, 0, 0, 0});
  const Bytes kWrite6 = Command(5, 1, 2, 4, 0x100, {6, 0, 0, 0});
  const Bytes kConfig = Command(7, 1, 3, 2, 0x10, {9, 0});
  const Bytes kTrigger = Command(9, 1, 4, 4, TB_ACTION_TRIGGER, {1, 0, 0, 0});
  // The steps share one engine and build on each other, so their order matters: the first write
  // decides who has control, and mDropped is the running total, not the count for one step.
  struct Step {
    const char* mWhat;
    Bytes mPacket;
    USHORT mPort;
    ULONG mFrom;
    std::size_t mAnswers;
    ULONG mDropped;
  } kSteps[] = {
      {"the first write claims control", kWrite5, TB_ENGINE_CMD_PORT, kFirst, 1, 0},
      {"another host's write", kWrite6, TB_ENGINE_CMD_PORT, kSecond, 0, 1},
      {"another host's configuration write", kConfig, TB_ENGINE_CMD_PORT, kSecond, 0, 2},
      {"another host's trigger", kTrigger, TB_ENGINE_DATA_PORT, kSecond, 0, 3},
      {"another host's read", Command(4, 1, 5, 4, 0x100), TB_ENGINE_CMD_PORT, kSecond, 1, 3},
      {"another host's identify", Command(9, 1, 6, 0, 0), TB_ENGINE_CMD_PORT, kSecond, 1, 3},
      {"the controlling host's trigger", kTrigger, TB_ENGINE_DATA_PORT, kFirst, 0, 3},
  };
  // A trigger gets no answer from either host, so the number of answers cannot tell a dropped one
  // from a delivered one. The drop count and the extension's log do.
  for (const Step& lStep : kSteps) {
    lEngine.Deliver(lStep.mPacket, lStep.mPort, lStep.mFrom);
    EXPECT_EQ(lEngine.TakeSent().size(), lStep.mAnswers) << lStep.mWhat;
    EXPECT_EQ(lEngine.GetDroppedCommands(), lStep.mDropped) << lStep.mWhat;
  }
  ULONG lValue = 0;
  lEngine.ReadRegister(0x100, &lValue);
  EXPECT_EQ(lValue, 5u);
  EXPECT_EQ(lEngine.GetControlHost(), kFirst);
  // Only the controlling host's trigger reached the extension.
  EXPECT_EQ(std::count(lExtension.mLog.begin(), lExtension.mLog.end(), "unknown 28 14"), 1);

  // A listed host may write too.
  const ULONG kHosts[] = {kListed, kSecond};
  // The second host's write, refused above, is now taken although the first host claimed control.
  // The drop count stays at 3 because the new list does not reset it.
  lEngine.SetControlHosts(kHosts, 2);
  lEngine.Deliver(kWrite6, TB_ENGINE_CMD_PORT, kSecond);
  EXPECT_EQ(lEngine.TakeSent().size(), 1u);
  lEngine.ReadRegister(0x100, &lValue);
  EXPECT_EQ(lValue, 6u);
  EXPECT_EQ(lEngine.GetDroppedCommands(), 3u);

  // Without the guard every host may.
  lEngine.SetControlHosts(nullptr, 0);
  // The list was emptied first, so the write from kListed can succeed only because the guard is
  // off, not because that host was once listed.
  lEngine.SetControlGuard(false);
  lEngine.Deliver(kWrite5, TB_ENGINE_CMD_PORT, kListed);
  EXPECT_EQ(lEngine.TakeSent().size(), 1u);
  EXPECT_EQ(lEngine.GetDroppedCommands(), 3u);
}

}  // namespace
