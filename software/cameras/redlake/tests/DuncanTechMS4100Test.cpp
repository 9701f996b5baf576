// The MS4100 against its camera model: the reading at construction, the setters' data as the
// camera gets it, the update, a multicast slave, access by name and the XML element.
#include <unistd.h>

#include <string>

#include "RedLakeTestSupport.h"
#include "TbDuncanTechProtocol.h"
#include "TbParameterTypes.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

using tbredlake::Command;

class TbMS4100Probe : public TbDuncanTechMS4100 {
 public:
  using TbDuncanTechMS4100::InternalUpdate;
  using TbDuncanTechMS4100::TbDuncanTechMS4100;
};

// A camera whose every setting differs from the object's starting values.
Model::State OddState() {
  Model::State lState;
  lState.mGains = {101, 202, 303};
  lState.mOffsets = {11, 22, 33};
  // Counts of 101 µs: 1087 is the longest time (109787 µs), 256 needs the high byte and would read
  // as 0 without it, and 1 is the shortest.
  lState.mIntegrations = {1087, 256, 1};
  lState.mTrigger = 0x01;  // edge-controlled, not CC, negative
  // The first byte holds port 0 in its low three bits (6) and port 1 in the next three (5). The
  // second holds port 2 in its low three bits (4). The third has two bits for each channel's
  // shift, here 1, 0 and 2.
  lState.mOutputs = {static_cast<UCHAR>(0x80 | 6 | (5 << 3)), 0x3C, static_cast<UCHAR>(1 | (2 << 4))};
  // 0x0B is on (1), integration-controlled (2) and the camera type (8), with the ganged bit (4)
  // clear. The range 50 to 200 follows, then 10 counts and a gain of 0x01F4 = 500, low byte first.
  lState.mAutoExposure = {0x0B, 50, 200, 0x0A, 0x00, 0xF4, 0x01};
  lState.mWhiteBalance = 0x0E;
  lState.mCrosshairs = 1;
  return lState;
}

class MS4100CameraTest : public MS4100Test {};

// The reading takes gains, offsets and integrations channel by channel, then the trigger, outputs,
// crosshairs, automatic exposure and white balance. The single write among them, identifier 26,
// comes right after the outputs are read.
TEST_F(MS4100CameraTest, ConstructionReadsTheCamera) {
  mCamera.SetState(OddState());
  TbMS4100Probe lCamera(&mGrabber);
  // A constructor returns no code, so a failed reading shows only in the object's error record.
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // Bit 7 of the outputs answer: port 1 gets port 0's selection at once.
  EXPECT_EQ(TakeIDs(), (std::vector<int>{3, 3, 3, 5, 5, 5, 21, 21, 21, 23, 27, 26, 64, 45, 47}));
  SHORT lValue = 0;
  lCamera.GetGain(2, lValue);
  EXPECT_EQ(lValue, 202);
  lCamera.GetOffset(3, lValue);
  EXPECT_EQ(lValue, 33);
  ULONG lTime = 0;
  lCamera.GetIntegrationTime(1, lTime);
  EXPECT_EQ(lTime, 109787u);
  lCamera.GetIntegrationTime(2, lTime);
  EXPECT_EQ(lTime, 25856u);
  // The starting value 9 is no mode, so a getter that wrote nothing would fail the check. The
  // flags further down start opposite to what is expected for the same reason.
  ULONG lMode = 9;
  lCamera.GetSynchronizationMode(lMode);
  // The trigger byte 0x01 has code 1 in its low two bits, which is mode 4, and neither the CC bit
  // (0x08) nor the polarity bit (0x10).
  EXPECT_EQ(lMode, 4u);
  bool lFlag = true;
  lCamera.GetTriggerSource(lFlag);
  EXPECT_FALSE(lFlag);
  UCHAR lByte = 0;
  lCamera.GetOutputMux(0, lByte);
  EXPECT_EQ(lByte, 6);
  lCamera.GetOutputMux(1, lByte);
  EXPECT_EQ(lByte, 6);
  lCamera.GetOutputMux(2, lByte);
  EXPECT_EQ(lByte, 4);
  lCamera.GetDigitalShift(3, lByte);
  EXPECT_EQ(lByte, 2);
  // The camera itself has been changed too: its port 1 went from 5 to 6, which makes the six
  // selection bits 0x36.
  EXPECT_EQ(mCamera.GetState().mOutputs[0] & 0x3F, 6 | (6 << 3));
  bool lOn = false;
  lCamera.GetCrosshairs(lOn);
  EXPECT_TRUE(lOn);
  bool lEnabled = false, lIntegration = false, lGanged = true, lType = false;
  UCHAR lMin = 0, lMax = 0;
  ULONG lMaxIntegration = 0;
  USHORT lMaxGain = 0;
  lCamera.GetAutoExposure(lEnabled, lIntegration, lGanged, lType, lMin, lMax, lMaxIntegration, lMaxGain);
  EXPECT_TRUE(lEnabled);
  EXPECT_TRUE(lIntegration);
  EXPECT_FALSE(lGanged);
  EXPECT_TRUE(lType);
  EXPECT_EQ(lMin, 50);
  EXPECT_EQ(lMax, 200);
  EXPECT_EQ(lMaxIntegration, 10u * 101u);
  EXPECT_EQ(lMaxGain, 500);
  lCamera.GetWhiteBalance(lEnabled, lIntegration, lType);
  EXPECT_TRUE(lEnabled);
  EXPECT_TRUE(lIntegration);
  EXPECT_TRUE(lType);
}

// A wrong channel echo ends the reading there; what was not read keeps its starting value.
TEST_F(MS4100CameraTest, EchoMismatchStopsConstruction) {
  mCamera.SetState(OddState());
  // The prefix includes the channel, so only the gain request for channel 2 gets the false answer.
  // That answer is a sound frame with status 0 that names channel 1, so the transaction accepts it
  // and only the comparison of the channel can refuse it.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0x02, 0x00, 0x03, 0x02})
                       .ReplyWith(Model::AnswerFrame(3, {1, 0x10, 0x01}, 0)));
  TbMS4100Probe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera");
  EXPECT_EQ(TakeIDs(), (std::vector<int>{3, 3}));
  SHORT lValue = 0;
  // Channel 1 was read before the mismatch and keeps the camera's 101. The integration and
  // crosshairs were never reached, so they show the object's starting values.
  lCamera.GetGain(1, lValue);
  EXPECT_EQ(lValue, 101);
  ULONG lTime = 0;
  lCamera.GetIntegrationTime(1, lTime);
  EXPECT_EQ(lTime, 541u);
  bool lOn = true;
  lCamera.GetCrosshairs(lOn);
  EXPECT_FALSE(lOn);
}

// Each setter's request data as the camera receives it, and the camera holding it.
TEST_F(MS4100CameraTest, SetterDataLayouts) {
  TbMS4100Probe lCamera(&mGrabber);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  struct Case {
    const char* mName;
    std::function<ULONG()> mSet;
    int mID;
    VidletBytes mData;
  };
  // The cases share one camera object and depend on their order, since a request carries the whole
  // block with what earlier cases stored. Port 1 set to 6 gives 1 | (6 << 3) = 0x31 and still
  // shows the 0x20 of channel 3's shift, and the last maximum integration still carries the gain
  // 500 (0xF4, 0x01).
  const Case lCases[] = {
      {"integration 25856 µs is 256 counts", [&] { return lCamera.SetIntegrationTime(2, 25856); }, 20, {2, 0, 1}},
      {"integration 109787 µs", [&] { return lCamera.SetIntegrationTime(1, 109787); }, 20, {1, 0x3F, 0x04}},
      {"trigger mode 4, CC, positive",
       [&] {
         // Mode 4 is code 1, CC adds 0x08 and the positive polarity 0x10, together 0x19. The
         // polarity is not set here but is already on in the object.
         lCamera.SetSynchronizationMode(4);
         return lCamera.SetTriggerSource(true);
       },
       22, {0x19, 0x00}},
      {"trigger mode 0, no flags",
       [&] {
         // All three parts of the byte are cleared, which the next case needs: without the
         // polarity bit, mode 3 with CC is 3 | 0x08 = 0x0B.
         lCamera.SetSynchronizationMode(0);
         lCamera.SetTriggerSource(false);
         return lCamera.SetTriggerPolarity(false);
       },
       22, {0x00, 0x00}},
      {"trigger mode 3, CC", [&] {
         lCamera.SetSynchronizationMode(3);
         return lCamera.SetTriggerSource(true);
       },
       22, {0x0B, 0x00}},
      {"shift of channel 3", [&] { return lCamera.SetDigitalShift(3, 2); }, 26, {0x01, 0x3A, 0x20}},
      {"port 1 processed mono", [&] { return lCamera.SetOutputMux(1, 6); }, 26, {0x31, 0x3A, 0x20}},
      {"crosshairs", [&] { return lCamera.SetCrosshairs(true); }, 63, {1}},
      {"maximum gain by name",
       [&] { return lCamera.SetParameter(TbString("auto_exposure_max_gain"), static_cast<USHORT>(500)); }, 44,
       {0x04, 90, 110, 0x3F, 0x04, 0xF4, 0x01, 0}},
      {"maximum integration in counts",
       [&] { return lCamera.SetParameter(TbString("auto_exposure_max_integration"), static_cast<ULONG>(10100)); }, 44,
       {0x04, 90, 110, 100, 0, 0xF4, 0x01, 0}},
      {"white balance started", [&] { return lCamera.SetWhiteBalance(true, true, false, true); }, 46,
       {0x85, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    // Frames left from the case before are dropped, so an empty list below means that this setter
    // sent nothing.
    TakeFrames();
    ASSERT_EQ(lCase.mSet(), 0u) << ErrorText(lCamera);
    const std::vector<VidletBytes> lFrames = TakeFrames();
    // A case may call several setters that each send, so only the last frame, which holds the
    // complete setting, is compared.
    ASSERT_FALSE(lFrames.empty());
    EXPECT_EQ(lFrames.back()[3], lCase.mID);
    EXPECT_EQ(DataOf(lFrames.back()), lCase.mData);
  }
  EXPECT_EQ(mCamera.GetState().mIntegrations[1], 256);
  // Element 3 is the low byte of the longest integration: 10100 µs / 101 = 100 counts.
  EXPECT_EQ(mCamera.GetState().mAutoExposure[3], 100);
  // Mode 1, which the limits refuse, would go as free run.
  EXPECT_EQ(TbDuncanTechMS4100::TriggerByteOf(1, false, false), 0x00);
  // The function builds the byte without a camera object: code 2 for mode 2 plus 0x10 for the
  // positive polarity.
  EXPECT_EQ(TbDuncanTechMS4100::TriggerByteOf(2, false, true), 0x12);
}

TEST_F(MS4100CameraTest, RefusedArgumentsSendNothing) {
  TbMS4100Probe lCamera(&mGrabber);
  TakeFrames();
  struct Case {
    const char* mName;
    std::function<ULONG()> mSet;
    const char* mText;
  };
  // The times lie just outside 101 to 109787, and the channel cases use a valid time so that only
  // the channel is at fault. Port 3 with selection 9 breaks two rules, and the port is the one
  // reported. The last case raises the maximum integration to the permitted 101 so that the gain
  // check is reached.
  const Case lCases[] = {
      {"time 100", [&] { return lCamera.SetIntegrationTime(1, 100); }, "Invalid integration time"},
      {"time 109788", [&] { return lCamera.SetIntegrationTime(1, 109788); }, "Invalid integration time"},
      {"channel 0", [&] { return lCamera.SetIntegrationTime(0, 541); }, "Invalid channel, must be 1, 2 or 3."},
      {"channel 4", [&] { return lCamera.SetIntegrationTime(4, 541); }, "Invalid channel, must be 1, 2 or 3."},
      {"port 3 first", [&] { return lCamera.SetOutputMux(3, 9); }, "Invalid port index, must be 0, 1 or 2."},
      {"selection 8", [&] { return lCamera.SetOutputMux(2, 8); }, "Invalid array selection, must be from 0 to 7."},
      {"shift channel", [&] { return lCamera.SetDigitalShift(0, 1); }, "Invalid channel, must be 1, 2 or 3."},
      {"maximum integration", [&] { return lCamera.SetAutoExposure(true, true, true, true, 1, 2, 100, 2000); },
       "Invalid maximum integration time"},
      {"maximum gain", [&] { return lCamera.SetAutoExposure(true, true, true, true, 1, 2, 101, 94); },
       "Invalid maximum gain"},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    EXPECT_EQ(lCase.mSet(), TB_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(ErrorText(lCamera), lCase.mText);
  }
  // The frames were last taken before the loop, so this one check covers all the cases.
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

// The update: gains unless the automatic exposure or white balance owns them, offsets, then
// the trigger, whose failure is the update's.
TEST_F(MS4100CameraTest, UpdateSendsGainsOffsetsAndTrigger) {
  TbMS4100Probe lCamera(&mGrabber);
  lCamera.SetGain(1, 500);
  lCamera.SetOffset(2, 7);
  // Whatever the two setters sent is dropped here, so the identifiers below belong to the update
  // alone.
  TakeFrames();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeIDs(), (std::vector<int>{2, 2, 2, 4, 4, 4, 22}));
  EXPECT_EQ(mCamera.GetState().mGains[0], 500);
  EXPECT_EQ(mCamera.GetState().mOffsets[1], 7);
  // On and gain-controlled, since the second flag is false: the camera now sets the gains itself,
  // and the next update must leave them out.
  lCamera.SetAutoExposure(true, false, true, false, 90, 110, 109787, 1023);
  TakeFrames();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(TakeIDs(), (std::vector<int>{4, 4, 4, 22}));
  // LEN 3 and identifier 0x16 (22) match the trigger request, the last step of the update. The
  // gains or offsets before it are not affected, so the code returned is the trigger's own.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0x03, 0x00, 0x16}).Refuse());
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Camera could not execute command");
}

// A slave stores: construction, update, setters and loading a file send nothing.
TEST_F(MS4100CameraTest, MulticastSlaveSendsNothing) {
  // The process number in the name keeps test runs that share the temporary directory from writing
  // the same file.
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "ms4100-slave-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  {
    // The master lives only in this block, while the device is not yet a slave, so the document
    // gets its 5050 µs in the usual way.
    TbMS4100Probe lMaster(&mGrabber);
    lMaster.SetIntegrationTime(3, 5050);
    ASSERT_EQ(lMaster.SaveToXML(lDocument), 0u) << ErrorText(lMaster);
  }
  // The device becomes a slave before the second object is built, so that construction is covered
  // as well.
  mDevice.SetMulticastSlave(true);
  TakeFrames();
  TbMS4100Probe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(lCamera.SetIntegrationTime(1, 1010), 0u);
  EXPECT_EQ(lCamera.SetCrosshairs(true), 0u);
  EXPECT_EQ(lCamera.SetOutputMux(0, 3), 0u);
  EXPECT_EQ(lCamera.LoadFromXML(lDocument), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  // The slave never set channel 3 itself, so 5050 shows that loading stored the document's value
  // although nothing was sent.
  ULONG lTime = 0;
  lCamera.GetIntegrationTime(3, lTime);
  EXPECT_EQ(lTime, 5050u);
}

// Saved and loaded again: the twelve applied settings come back (and are sent), the
// automatic-exposure and white-balance children are written but not applied.
TEST_F(MS4100CameraTest, XMLRoundTrip) {
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "ms4100-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  mCamera.SetState(OddState());
  TbMS4100Probe lSaved(&mGrabber);
  ASSERT_EQ(lSaved.SaveToXML(lDocument), 0u) << ErrorText(lSaved);
  // Saving again into the same document must leave it loadable with one set of values: the count
  // of three integration requests below would show repeated ones.
  ASSERT_EQ(lSaved.SaveToXML(lDocument), 0u) << ErrorText(lSaved);
  // The model goes back to its default state before the second object reads it, so the unusual
  // values found afterwards can only come from the document.
  mCamera.SetState(Model::State{});
  TbMS4100Probe lLoaded(&mGrabber);
  TakeFrames();
  ASSERT_EQ(lLoaded.LoadFromXML(lDocument), 0u) << ErrorText(lLoaded);
  // The identifiers are taken once and counted afterwards, because taking them empties the list.
  const std::vector<int> lIDs = TakeIDs();
  EXPECT_EQ(std::count(lIDs.begin(), lIDs.end(), 20), 3);
  EXPECT_EQ(std::count(lIDs.begin(), lIDs.end(), 44), 0);
  EXPECT_EQ(std::count(lIDs.begin(), lIDs.end(), 46), 0);
  ULONG lTime = 0;
  lLoaded.GetIntegrationTime(1, lTime);
  EXPECT_EQ(lTime, 109787u);
  UCHAR lByte = 0;
  lLoaded.GetOutputMux(2, lByte);
  EXPECT_EQ(lByte, 4);
  lLoaded.GetDigitalShift(1, lByte);
  EXPECT_EQ(lByte, 1);
  bool lFlag = false;
  lLoaded.GetCrosshairs(lFlag);
  EXPECT_TRUE(lFlag);
  lLoaded.GetTriggerSource(lFlag);
  EXPECT_FALSE(lFlag);
  // The camera holds the count, 109787 / 101 = 1087, so the loaded value was sent and not only
  // stored.
  EXPECT_EQ(mCamera.GetState().mIntegrations[0], 1087);
  EXPECT_EQ(mCamera.GetState().mCrosshairs, 1);
  bool lEnabled = true, lIntegration = true, lType = true;
  lLoaded.GetWhiteBalance(lEnabled, lIntegration, lType);
  // The saved camera had its white balance on. It is still off here because loading does not apply
  // that child.
  EXPECT_FALSE(lEnabled);
}

// The white-balance flags are bool settings: set by their advertised type they reach the
// camera object and the camera.
TEST_F(MS4100CameraTest, WhiteBalanceFlagsAreBoolSettings) {
  TbMS4100Probe lCamera(&mGrabber);
  for (const char* lName : {"semi_auto_white_balance_enabled", "white_balance_int_controlled",
                            "white_balance_camera_type", "crosshairs", "auto_exposure_ganged"}) {
    EXPECT_EQ(lCamera.GetParameterType(TbString(lName)), TB_PARAMETER_BOOL) << lName;
  }
  TakeFrames();
  // The literal true passes a bool, the type the loop above found advertised for this setting.
  ASSERT_EQ(lCamera.SetParameter(TbString("white_balance_int_controlled"), true), 0u) << ErrorText(lCamera);
  bool lEnabled = true, lIntegration = false, lType = true;
  lCamera.GetWhiteBalance(lEnabled, lIntegration, lType);
  EXPECT_TRUE(lIntegration);
  EXPECT_FALSE(lEnabled);
  const std::vector<VidletBytes> lFrames = TakeFrames();
  ASSERT_EQ(lFrames.size(), 1u);
  // The byte shares 0x80 and the integration bit 0x04 with the started request of the setter test
  // (0x85), but lacks its lowest bit because the white balance stays off.
  EXPECT_EQ(DataOf(lFrames[0]), (VidletBytes{0x84, 0, 0, 0, 0, 0, 0}));
  bool lRead = false;
  EXPECT_EQ(lCamera.GetParameter(TbString("white_balance_int_controlled"), lRead), 0u);
  EXPECT_TRUE(lRead);
}

TEST_F(MS4100CameraTest, AveragesAndReadBack) {
  TbMS4100Probe lCamera(&mGrabber);
  UCHAR lA[6] = {};
  ASSERT_EQ(lCamera.GetAverages(lA[0], lA[1], lA[2], lA[3], lA[4], lA[5]), 0u);
  EXPECT_EQ(lA[0], 10);
  EXPECT_EQ(lA[5], 60);
  // The state is changed behind the object, which goes on returning its stored values until the
  // two read calls fetch the new ones.
  auto lState = mCamera.GetState();
  lState.mIntegrations = {1087, 2, 3};
  lState.mGains = {96, 97, 98};
  mCamera.SetState(lState);
  ASSERT_EQ(lCamera.ReadIntegrations(), 0u);
  ASSERT_EQ(lCamera.ReadGains(), 0u);
  ULONG lTime = 0;
  lCamera.GetIntegrationTime(1, lTime);
  EXPECT_EQ(lTime, 109787u);
  SHORT lGain = 0;
  lCamera.GetGain(3, lGain);
  EXPECT_EQ(lGain, 98);
  mCamera.AddFault(VidletSerialFault::On("").NoAnswer());
  // 77 is none of the averages the model gave above, so finding it unchanged after the time-out
  // shows that a failed call leaves the caller's value alone.
  lA[0] = 77;
  EXPECT_EQ(lCamera.GetAverages(lA[0], lA[1], lA[2], lA[3], lA[4], lA[5]), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lA[0], 77);
}

}  // namespace
