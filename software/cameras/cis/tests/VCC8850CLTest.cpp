// The VCC8850CL against its model: the commands and what the answers give, the answer forms,
// the synchronisation register, the setters, the by-name access, the XML element, the slave.
#include <gtest/gtest.h>

#include <unistd.h>

#include "CISTestSupport.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

// 999 lies above every setting's limit, so an output that was never filled cannot pass for a real
// value.
USHORT ByName(const TbVCC8850CL& aCamera, const char* aName) {
  USHORT lValue = 999;
  EXPECT_EQ(aCamera.GetParameter(TbString(aName), lValue), 0u) << aName;
  return lValue;
}

// The result of GetGain is not checked; if the call leaves the output alone, the 999 shows up in
// the caller's comparison.
USHORT GainOf(const TbVCC8850CL& aCamera, USHORT aChannel) {
  USHORT lValue = 999;
  aCamera.GetGain(aChannel, lValue);
  return lValue;
}

// Construction sets up the port, writes 1 to register 0 and then reads ten registers in rising
// order, passing over 6 and 7. The presets all differ, so two registers taken for one another
// would show. The first three stand at the upper limits their setters accept.
TEST_F(CISTest, ConstructionConfiguresThenReadsEveryRegister) {
  const std::pair<int, long> lPresets[] = {{1, 3}, {2, 16}, {3, 4}, {4, 2}, {5, 1},
                                           {8, 200}, {9, 12}, {10, 34}, {11, 56}, {12, 78}};
  for (const auto& [lRegister, lValue] : lPresets) mCamera.Preset(lRegister, lValue);
  TbVCC8850CL lCamera(&mGrabber);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(TakeCommands(), (Commands{"000000W000001", "000000R001000", "000000R002000", "000000R003000",
                                      "000000R004000", "000000R005000", "000000R008000", "000000R009000",
                                      "000000R010000", "000000R011000", "000000R012000"}));
  EXPECT_EQ(mCamera.Register(0), 1);
  EXPECT_EQ(ByName(lCamera, "GainMode"), 3);
  EXPECT_EQ(ByName(lCamera, "EShutterMode"), 16);
  EXPECT_EQ(ByName(lCamera, "WhiteBalanceMode"), 4);
  EXPECT_EQ(ByName(lCamera, "InputTriggerMode"), 1);
  EXPECT_EQ(ByName(lCamera, "ManualShutterHigh"), 12);
  EXPECT_EQ(ByName(lCamera, "ManualShutterLow"), 34);
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  // Register 4 was preset to 2 and gives mode 3, as a 1 does in the page test. An update writes
  // mode 3 as 1, so a 2 does not survive a read followed by an update.
  EXPECT_EQ(lMode, 3u);
  EXPECT_EQ(GainOf(lCamera, 1), 200);
  EXPECT_EQ(GainOf(lCamera, 2), 56);
  EXPECT_EQ(GainOf(lCamera, 3), 78);
}

// A camera value a setter refuses leaves the setting at 0 and the reading goes on.
TEST_F(CISTest, AnOddCameraValueIsLeftOut) {
  // 7 is past the gain mode's limit of 3. Register 8 is read after register 1, so its 99 proves
  // that the reading went on, and the refusal does not show in the error information.
  mCamera.Preset(1, 7);
  mCamera.Preset(8, 99);
  TbVCC8850CL lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(ByName(lCamera, "GainMode"), 0);
  EXPECT_EQ(GainOf(lCamera, 1), 99);
}

// An answer is gathered to its carriage return or its thirteenth character, and taken apart
// by its size; a read takes only the answer of its own register.
TEST_F(CISTest, AnswersToARead) {
  // mResult is what construction must leave as the error, and mValue what ManualShutterHigh, read
  // from register 9, must then hold.
  struct Case {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
    USHORT mValue;
  };
  // Thirteen characters of valid answer and 1011 more make 1024, with no carriage return among
  // them.
  const std::string lLong = "000000C009123" + std::string(1011, 'x');
  // In "blanks" the field for the register skips a blank, takes 9 and stops at the next blank,
  // leaving 123 for the value. "short" lacks the third field and is refused. "split" cuts the
  // answer after twelve characters, where "000000C00912" would already parse as value 12, so 123
  // shows that the reader waited for the rest. "no end" is complete at its thirteenth character
  // without a carriage return.
  const Case lCases[] = {
      {"whole", VidletSerialFault::On("000000R009").ReplyWith("000000C009123\r"), 0, 123},
      {"blanks", VidletSerialFault::On("000000R009").ReplyWith("000000C 9 123\r"), 0, 123},
      {"short", VidletSerialFault::On("000000R009").ReplyWith("000000C009\r"), TB_RESULT_NETWORK_ERROR, 0},
      {"split", VidletSerialFault::On("000000R009").Split({12}, 120), 0, 123},
      {"no end", VidletSerialFault::On("000000R009").ReplyWith("000000C009123"), 0, 123},
      // Read by its size, the long answer gives its value; its tail, still arriving, spoils the
      // next read.
      {"1024 bytes", VidletSerialFault::On("000000R009").ReplyWith(lLong), TB_RESULT_NETWORK_ERROR, 123},
      {"other register", VidletSerialFault::On("000000R009").ReplyWith("000000C010123\r"), TB_RESULT_NETWORK_ERROR, 0},
      {"no C", VidletSerialFault::On("000000R009").ReplyWith("000000X009123\r"), TB_RESULT_NETWORK_ERROR, 0},
      {"silent", VidletSerialFault::On("000000R009").NoAnswer(), TB_RESULT_NETWORK_ERROR, 0},
  };
  // Reading happens in the constructor, so each case needs a camera of its own, and its preset and
  // fault must be in place before the camera is built. Fresh models also keep one case's leftover
  // bytes and command list out of the next.
  for (const Case& lCase : lCases) {
    tbhardware::VidletCISVCC8850CLModel lModel;
    lModel.Preset(9, 123);
    lModel.AddFault(lCase.mFault);
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbVCC8850CL lCamera(&lGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mResult) << lCase.mName << ": " << ErrorText(lCamera);
    EXPECT_EQ(ByName(lCamera, "ManualShutterHigh"), lCase.mValue) << lCase.mName;
    // Every kind of failed read ends in the same message, whether the answer was missing,
    // malformed or meant for another register.
    if (lCase.mResult != 0) {
      EXPECT_EQ(ErrorText(lCamera), "Error communicating with camera") << lCase.mName;
    }
    // Eight commands are the write to register 0 and the reads of 1, 2, 3, 4, 5, 8 and 9. The long
    // answer is not counted here, because register 9 gave its value and the failure came one read
    // later.
    if (lCase.mValue == 0) {
      // The reading ended there.
      EXPECT_EQ(lModel.GetFrameTexts(1).size(), 8u) << lCase.mName;
    }
  }
}

// A failure of the opening write has its own message, "Error configuring camera", unlike a failed
// read. Construction gives up there, so no register is read and the write is not repeated. The
// time check is a lower bound only: the camera must wait at least 500 ms before it calls the
// answer missing.
TEST_F(CISTest, ASilentCameraFailsItsFirstCommandAfterTenPolls) {
  mCamera.AddFault(VidletSerialFault::On("").NoAnswer());
  const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  TbVCC8850CL lCamera(&mGrabber);
  EXPECT_GE(tbplatform::Clock::Now() - lStart, 500 * tbplatform::kMillisecond);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Error configuring camera");
  EXPECT_EQ(TakeCommands(), Commands{"000000W000001"});
}

// An update writes the ten registers that construction reads, in the same order, and leaves
// register 0 alone. Settings that were not touched go out too, as zeros. Mode 3 is sent as 1 in
// register 4, and channel 3's gain of 17 lands in register 12.
TEST_F(CISTest, UpdateWritesTheTenRegistersAndStopsAtAFailure) {
  TbVCC8850CL lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetParameter(TbString("GainMode"), USHORT{2}), 0u);
  ASSERT_EQ(lCamera.SetParameter(TbString("ManualShutterLow"), USHORT{255}), 0u);
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  ASSERT_EQ(lCamera.SetGain(3, 17), 0u);
  // Drops the commands of construction, so that the next list holds the update alone.
  TakeCommands();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeCommands(), (Commands{"000000W001002", "000000W002000", "000000W003000", "000000W004001",
                                      "000000W005000", "000000W008000", "000000W009000", "000000W010255",
                                      "000000W011000", "000000W012017"}));
  EXPECT_EQ(mCamera.Register(4), 1);
  ASSERT_EQ(lCamera.SetSynchronizationMode(0), 0u);
  mCamera.AddFault(VidletSerialFault::On("000000W005").NoAnswer());
  // Writes made before the failure are not taken back: register 4 already holds the new 0 when
  // register 5 goes unanswered.
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Error communicating with camera");
  EXPECT_EQ(mCamera.Register(4), 0);
  // The fifth command went unanswered; none after it was sent.
  EXPECT_EQ(TakeCommands().size(), 5u);
}

// Each setting is tried at its highest accepted value and then above it, in that order, so a
// refusal must leave the accepted value standing. GainMode, for example, takes 3, refuses 4 and
// still reads 3.
TEST_F(CISTest, SettersRefuseOutOfRangeValues) {
  TbVCC8850CL lCamera(&mGrabber);
  struct Case {
    const char* mName;
    USHORT mValue;
    const char* mRefusal;  // null: taken
  };
  const Case lCases[] = {
      {"GainMode", 3, nullptr},           {"GainMode", 4, "Invalid Gain Mode"},
      {"EShutterMode", 16, nullptr},      {"EShutterMode", 17, "Invalid E-Shutter Mode"},
      {"WhiteBalanceMode", 4, nullptr},   {"WhiteBalanceMode", 5, "Invalid White balance mode"},
      {"InputTriggerMode", 1, nullptr},   {"InputTriggerMode", 2, "Invalid Input Trigger Mode"},
      {"ManualShutterHigh", 255, nullptr}, {"ManualShutterHigh", 256, "Invalid Manual Shutter High"},
      {"ManualShutterLow", 255, nullptr}, {"ManualShutterLow", 300, "Invalid Manual Shutter Low"},
  };
  for (const Case& lCase : lCases) {
    const USHORT lBefore = ByName(lCamera, lCase.mName);
    const ULONG lResult = lCamera.SetParameter(TbString(lCase.mName), lCase.mValue);
    if (lCase.mRefusal == nullptr) {
      EXPECT_EQ(lResult, 0u) << lCase.mName;
      EXPECT_EQ(ByName(lCamera, lCase.mName), lCase.mValue) << lCase.mName;
    } else {
      EXPECT_EQ(lResult, TB_RESULT_INVALID_ARGUMENT) << lCase.mName;
      EXPECT_EQ(ErrorText(lCamera), lCase.mRefusal);
      EXPECT_EQ(ByName(lCamera, lCase.mName), lBefore) << lCase.mName;
    }
  }
  // The names are the members': the repository's own stored value is not read.
  ASSERT_EQ(lCamera.TbCameraLink::SetParameter(TbString("WhiteBalanceMode"), UCHAR{2}, false), 0u);
  // The 4 is the last value the table got accepted; the 2 just stored in the repository under the
  // same name must not show through.
  EXPECT_EQ(ByName(lCamera, "WhiteBalanceMode"), 4);
  // Other names go to the repository.
  EXPECT_EQ(lCamera.SetParameter(TbString("NoSuchName"), USHORT{1}), TB_RESULT_NOT_FOUND);
}

// Gives every test a new document whose file name carries the process number, so that test
// processes running at once do not share a file.
class CISElementTest : public CISTest {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "cis-" + std::to_string(getpid()) + ".xml").c_str())};
};

// Saving twice must work on an element that already exists. A setting refused while loading is
// passed over: the load still returns 0 and takes the settings that remain, and only the error
// text tells of the refusal.
TEST_F(CISElementTest, SavesAndLoadsItsElementAndPassesOverARefusedValue) {
  TbVCC8850CL lFirst(&mGrabber);
  lFirst.SetParameter(TbString("GainMode"), USHORT{2});
  lFirst.SetParameter(TbString("EShutterMode"), USHORT{9});
  lFirst.SetParameter(TbString("ManualShutterLow"), USHORT{200});
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  TbVCC8850CL lSecond(&mGrabber);
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  EXPECT_EQ(ByName(lSecond, "GainMode"), 2);
  EXPECT_EQ(ByName(lSecond, "EShutterMode"), 9);
  EXPECT_EQ(ByName(lSecond, "ManualShutterLow"), 200);

  // Goes down to the stored gain mode and replaces it with 7, which is above the limit of 3. The
  // steps back up matter, because the next load has to find the "camera" element from the
  // document's current position.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("CIS_VCC8850CL"), 0u);
  ASSERT_EQ(mDocument.GotoElement("GainMode"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  ASSERT_EQ(mDocument.CreateElement(TbString("GainMode"), INT{7}), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  TbVCC8850CL lThird(&mGrabber);
  // Set to 1 beforehand, so that keeping the old value can be told from falling back to 0.
  lThird.SetParameter(TbString("GainMode"), USHORT{1});
  EXPECT_EQ(lThird.LoadFromXML(mDocument), 0u) << ErrorText(lThird);
  EXPECT_EQ(ByName(lThird, "GainMode"), 1);
  EXPECT_EQ(ByName(lThird, "EShutterMode"), 9);
  EXPECT_EQ(ErrorText(lThird), "Invalid Gain Mode");
}

// For a slave, construction and update both report success without a command, so a result of 0
// does not mean that the camera was reached.
TEST_F(CISTest, AMulticastSlaveSendsNothing) {
  mDevice.SetMulticastSlave(true);
  TbVCC8850CL lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(TakeCommands().empty());
}

}  // namespace

namespace {

// The camera's answer delay from a few ms to past the ten polls.
TEST_F(CISTest, AnswerDelaySweep) {
  // 300 ms falls within the 500 ms or more that the camera waits for an answer, and 700 ms is
  // expected to fall outside it. Each delay gets a new model, as construction alone makes the
  // exchange.
  for (const auto& [lDelay, lResult] : {std::pair<ULONG, ULONG>{5, 0}, {300, 0}, {700, TB_RESULT_NETWORK_ERROR}}) {
    tbhardware::VidletCISVCC8850CLModel lModel;
    lModel.SetAnswerDelay(lDelay);
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbVCC8850CL lCamera(&lGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lResult) << lDelay << ": " << ErrorText(lCamera);
  }
}

}  // namespace
