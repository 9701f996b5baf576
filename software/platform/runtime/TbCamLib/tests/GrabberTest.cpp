// TbGrabber over a TbDevice connected to the device stand-in over loopback: connection,
// parameters to and from the device's grabber module, XML, extensions, monitors, and images
// grabbed singly, into image-buffer queues and continuously.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbBuffer.h"
#include "TbCameraLVDS.h"
#include "TbCameraLink.h"
#include "TbDeviceExtension.h"
#include "TbGrabberRegisters.h"
#include "VidletGpio.h"
#include "TbParameterRepositoryPage.h"
#include "TbChannel.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbEngineGrabber.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbGrabberExtension.h"
#include "TbImageBuffer.h"
#include "TbParameterAccess.h"
#include "TbPerfMonitor.h"
#include "TbResultCodes.h"
#include "TbStreamRecords.h"
#include "TbVideoControllerExtension.h"
#include "TbXMLDocument.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

namespace {

using tbhardware::VidletImageGenerator;

ULONG TestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// Whether aData holds the generator's pattern of one frame (after the block ID).
bool HoldsPattern(const UCHAR* aData, ULONG aSize) {
  for (ULONG i = 4; i < aSize; ++i) {
    if (aData[i] != VidletImageGenerator::PatternByte(i)) return false;
  }
  return true;
}

class GrabberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mSettings.mAddress = TestAddress(51);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    ASSERT_EQ(mUnit->GetGrabber().SetImageSize(64, 32, 1), 0u);
    mConfig.AddDevice();
    mConfig.SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    mConfig.SetCommandRetryCount(3);
    mConfig.SetRequestTimeout(2000);
    mConfig.SetFirstPacketTimeout(2000);
  }
  void TearDown() override {
    mGrabber.reset();
    if (mUnit != nullptr) mUnit->Disconnect();
  }
  void Connect(ULONG aFlags = 0) {
    mGrabber = std::make_unique<TbGrabber>(true, 0);
    ASSERT_EQ(mGrabber->Connect(mConfig, aFlags), 0u) << ErrorText(*mGrabber);
  }

  tbhardware::VidletSettings mSettings;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbConfig mConfig;
  std::unique_ptr<TbGrabber> mGrabber;
  TbChannel mChannel{0};
};

TEST_F(GrabberTest, UnconnectedGrabberAnswersButRefusesWork) {
  TbGrabber lGrabber(true, 0);
  EXPECT_FALSE(lGrabber.IsConnected());
  EXPECT_FALSE(lGrabber.GetDevice().IsConnected());
  EXPECT_FALSE(lGrabber.IsMulticastSlave());
  UCHAR lByte = 0;
  TbImageBuffer lBuffer(8, 8, 0x10001);
  EXPECT_EQ(lGrabber.Grab(mChannel, &lByte, 1, nullptr, nullptr, 0, nullptr), TB_RESULT_NOT_CONNECTED);
  EXPECT_EQ(lGrabber.Grab(mChannel, lBuffer, 0), TB_RESULT_NOT_CONNECTED);
  EXPECT_EQ(lBuffer.GetQueueItemCount(), 0u);
  EXPECT_EQ(lGrabber.SaveConfig(), TB_RESULT_NOT_CONNECTED);
  EXPECT_EQ(lGrabber.Trigger(mChannel, 0, 0), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lGrabber.StopGrabbing(mChannel), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(lGrabber.Disconnect(), TB_RESULT_NOT_CONNECTED);
  // One monitor per channel, the same each time.
  EXPECT_EQ(&lGrabber.GetPerformanceMonitor(TbChannel(0)), &lGrabber.GetPerformanceMonitor(TbChannel(0)));
  EXPECT_NE(&lGrabber.GetPerformanceMonitor(TbChannel(0)), &lGrabber.GetPerformanceMonitor(TbChannel(1)));
  // The image size follows the geometry and the depth.
  ASSERT_EQ(lGrabber.SetParameter(TB_GRABBER_SIZE_X, ULONG{320}, false), 0u);
  ASSERT_EQ(lGrabber.SetParameter(TB_GRABBER_SIZE_Y, ULONG{240}, false), 0u);
  ASSERT_EQ(lGrabber.SetParameter(TB_GRABBER_PIXEL_DEPTH, USHORT{10}, false), 0u);
  EXPECT_EQ(TbGetParameterValue(lGrabber, TB_GRABBER_IMAGE_SIZE), 320u * 240u * 2u);
  EXPECT_EQ(TbGetParameterValue(lGrabber, TB_GRABBER_FIRST_VIDEO_CHANNEL), 0u);
  EXPECT_TRUE(lGrabber.HasParameter(TB_GRABBER_FORCE_SINGLE_SHOT + 0));
}

// Connecting reads the device's grabber module; saving writes it, and a grabber that
// connects with FLAG_REUSE_SETTINGS writes its own values.
TEST_F(GrabberTest, ConfigTravelsToAndFromTheDevice) {
  Connect();
  EXPECT_TRUE(mGrabber->IsConnected());
  EXPECT_EQ(TbGetParameterValue(*mGrabber, TB_GRABBER_SIZE_X), 64u);
  EXPECT_EQ(TbGetParameterValue(*mGrabber, TB_GRABBER_SIZE_Y), 32u);
  EXPECT_EQ(TbGetParameterValue(*mGrabber, TB_GRABBER_IMAGE_SIZE), 64u * 32u);
  EXPECT_EQ(TbGetParameterValue(*mGrabber, TB_GRABBER_CHANNEL_COUNT), mGrabber->GetDevice().GetChannelCount());
  EXPECT_EQ(mGrabber->Connect(mConfig, 0), TB_RESULT_STATE_ERROR);

  ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_SIZE_X, ULONG{128}, false), 0u);
  ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_PIXEL_DEPTH, USHORT{16}, false), 0u);
  ASSERT_EQ(mGrabber->SaveConfig(), 0u) << ErrorText(*mGrabber);
  ULONG lRegisters[4] = {};
  ASSERT_EQ(mGrabber->GetDevice().ReadRegisters(12, lRegisters, 4), 0u);
  EXPECT_EQ(lRegisters[0], 128u * 32u * 2u);
  EXPECT_EQ(lRegisters[1], 128u);
  EXPECT_EQ(lRegisters[2], 32u);
  EXPECT_EQ(lRegisters[3], 0x400000u);
  ASSERT_EQ(mGrabber->Disconnect(), 0u);
  EXPECT_FALSE(mGrabber->IsConnected());

  TbGrabber lSecond(true, 0);
  ASSERT_EQ(lSecond.Connect(mConfig, 0), 0u) << ErrorText(lSecond);
  EXPECT_EQ(TbGetParameterValue(lSecond, TB_GRABBER_SIZE_X), 128u);
  EXPECT_EQ(TbGetParameterValue(lSecond, TB_GRABBER_PIXEL_DEPTH), 16u);
  lSecond.Disconnect();

  TbGrabber lThird(true, 0);
  lThird.SetParameter(TB_GRABBER_SIZE_X, ULONG{96}, false);
  ASSERT_EQ(lThird.Connect(mConfig, TbGrabber::FLAG_REUSE_SETTINGS), 0u) << ErrorText(lThird);
  ASSERT_EQ(lThird.GetDevice().ReadRegisters(16, lRegisters, 1), 0u);
  EXPECT_EQ(lRegisters[0], 96u);
}

TEST_F(GrabberTest, MulticastSlaveAndFlags) {
  Connect();
  EXPECT_FALSE(mGrabber->IsMulticastSlave());
  TbDevice& lDevice = mGrabber->GetDevice();
  ASSERT_EQ(lDevice.SetParameter(TbDevice::ID_TRANSMISSION_MODE, ULONG{1}, false), 0u);
  lDevice.SetParameter(TbDevice::ID_MULTICAST_MASTER, false, false);
  EXPECT_TRUE(mGrabber->IsMulticastSlave());
  lDevice.SetParameter(TbDevice::ID_MULTICAST_MASTER, true, false);
  EXPECT_FALSE(mGrabber->IsMulticastSlave());
  lDevice.SetParameter(TbDevice::ID_TRANSMISSION_MODE, ULONG{0}, false);
  EXPECT_FALSE(mGrabber->IsPacked());
  ASSERT_EQ(mGrabber->SetPacked(true), 0u);
  EXPECT_TRUE(mGrabber->IsPacked());
  EXPECT_FALSE(mGrabber->IsNormalized());
  EXPECT_FALSE(mGrabber->IsRGBEnabled());
}

// Saving twice leaves one grabber element; another grabber loads it.
TEST_F(GrabberTest, XMLRoundTrip) {
  TbGrabber lGrabber(true, 0);
  TbXMLDocument lDocument(TbString((::testing::TempDir() + "grabber-" + std::to_string(getpid()) + ".xml").c_str()));
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  lGrabber.SetParameter(TB_GRABBER_SIZE_X, ULONG{100}, false);
  ASSERT_EQ(lGrabber.SaveToXML(lDocument), 0u);
  lGrabber.SetParameter(TB_GRABBER_SIZE_X, ULONG{200}, false);
  ASSERT_EQ(lGrabber.SaveToXML(lDocument), 0u);
  ASSERT_EQ(lDocument.GotoElement("grabber"), 0u);
  ASSERT_EQ(lDocument.GotoNextElement(), TB_RESULT_NO_MORE_ITEM);
  lDocument.GotoParentElement();
  TbGrabber lOther(true, 0);
  ASSERT_EQ(lOther.LoadFromXML(lDocument), 0u) << ErrorText(lOther);
  EXPECT_EQ(TbGetParameterValue(lOther, TB_GRABBER_SIZE_X), 200u);
  TbXMLDocument lEmpty(TbString("unused.xml"));
  ASSERT_EQ(lEmpty.CreateDocument("Capture_Bench", 1, 0), 0u);
  EXPECT_EQ(lOther.LoadFromXML(lEmpty), TB_RESULT_CORRUPTED_FILE);
}

// The device's hardware blocks are the grabber's extensions; written values reach the device.
TEST_F(GrabberTest, ExtensionsMirrorTheDeviceBlocks) {
  Connect();
  TbDevice& lDevice = mGrabber->GetDevice();
  ASSERT_EQ(mGrabber->GetExtensionCount(), lDevice.GetExtensionCount());
  if (mGrabber->GetExtensionCount() == 0) GTEST_SKIP() << "the device stand-in has no hardware blocks";
  TbGrabberExtension* lExtension = mGrabber->GetExtensionByIndex(0);
  ASSERT_NE(lExtension, nullptr);
  EXPECT_EQ(mGrabber->GetExtensionByIndex(mGrabber->GetExtensionCount()), nullptr);
  EXPECT_EQ(lExtension->GetParameterCount(), lDevice.GetExtensionByIndex(0).GetParameterCount());
  EXPECT_EQ(mGrabber->GetExtension(*lExtension), 0u) << ErrorText(*mGrabber);
  EXPECT_EQ(mGrabber->SetExtension(*lExtension), 0u) << ErrorText(*mGrabber);
  TbGrabberExtension lMissing(0x7777);
  EXPECT_EQ(mGrabber->GetExtension(lMissing), TB_RESULT_NOT_FOUND);
}

// The blocks by type code, as plug-ins reach them, and an extension written back by itself.
TEST_F(GrabberTest, ExtensionsByTypeAndSavedByThemselves) {
  TbGrabber lUnconnected(true, 0);
  EXPECT_FALSE(lUnconnected.HasExtension(TbDeviceExtension::TYPE_PULSE_GENERATOR));
  EXPECT_EQ(lUnconnected.GetExtensionCountByType(TbDeviceExtension::TYPE_PULSE_GENERATOR), 0u);
  // A type the grabber lacks gives an empty extension that cannot be saved.
  TbGrabberExtension& lAbsent = lUnconnected.GetExtension(0x0040);
  EXPECT_EQ(lAbsent.GetType(), 0x0040u);
  EXPECT_EQ(lAbsent.SaveToDevice(), TB_RESULT_NOT_CONNECTED);
  TbGrabberExtension lLoose(TbDeviceExtension::TYPE_PULSE_GENERATOR);
  EXPECT_EQ(lLoose.SaveToDevice(), TB_RESULT_STATE_ERROR);

  Connect();
  EXPECT_EQ(mGrabber->GetExtensionCountByType(TbDeviceExtension::TYPE_PULSE_GENERATOR),
            mGrabber->GetDevice().GetExtensionCountByType(TbDeviceExtension::TYPE_PULSE_GENERATOR));
  EXPECT_EQ(mGrabber->GetExtensionCountByType(TbDeviceExtension::TYPE_PULSE_GENERATOR),
            tbhardware::VidletGpio::PULSE_GENERATOR_COUNT);
  EXPECT_EQ(mGrabber->GetExtensionCountByType(TbDeviceExtension::TYPE_RESCALER), 0u);
  ASSERT_TRUE(mGrabber->HasExtension(TbDeviceExtension::TYPE_PULSE_GENERATOR + 2));
  EXPECT_FALSE(mGrabber->HasExtension(TbDeviceExtension::TYPE_PULSE_GENERATOR + 4));
  TbGrabberExtension& lGenerator = mGrabber->GetExtension(TbDeviceExtension::TYPE_PULSE_GENERATOR + 2);
  EXPECT_EQ(&lGenerator, &mGrabber->GetExtension(TbDeviceExtension::TYPE_PULSE_GENERATOR + 2));
  ASSERT_EQ(lGenerator.SetParameter(ULONG{0}, ULONG{123}, false), 0u) << ErrorText(lGenerator);
  ASSERT_EQ(lGenerator.SaveToDevice(), 0u) << ErrorText(lGenerator);
  EXPECT_EQ(mUnit->GetGpio().GetValue(TbDeviceExtension::TYPE_PULSE_GENERATOR + 2, 0), 123);
}

// Everything the grabber knows of how pixels are taken reaches the device's registers, and a
// second grabber reads it back.
TEST_F(GrabberTest, SaveConfigCarriesEveryStandardParameter) {
  Connect();
  struct Value {
    ULONG mIdentifier;
    LONGLONG mValue;
  };
  const Value lValues[] = {
      {TB_GRABBER_SIZE_X, 48},          {TB_GRABBER_SIZE_Y, 16},
      {TB_GRABBER_OFFSET_X, 8},         {TB_GRABBER_OFFSET_Y, 4},
      {TB_GRABBER_DECIMATION_X, 2},     {TB_GRABBER_DECIMATION_Y, 3},
      {TB_GRABBER_DECIMATION_BLOCK_X, 4}, {TB_GRABBER_DECIMATION_BLOCK_Y, 5},
      {TB_GRABBER_PIXEL_DEPTH, 16},     {TB_GRABBER_TAP_QUANTITY, 2},
      {TB_GRABBER_NORMALIZED, 1},       {TB_GRABBER_PACKED, 1},
      {TB_GRABBER_LINE_SCAN, 1},        {TB_GRABBER_PIXEL_INVERSION, 1},
      {TB_GRABBER_PIXEL_SHIFTING, 2},
  };
  for (const Value& lValue : lValues) {
    ASSERT_EQ(mGrabber->SetParameter(lValue.mIdentifier, lValue.mValue, false), 0u) << lValue.mIdentifier;
  }
  ASSERT_EQ(mGrabber->SaveConfig(), 0u) << ErrorText(*mGrabber);
  const ULONG lRegisterValues[][2] = {
      {TB_REGISTER_IMAGE_SIZE, 48 * 16 * 2}, {TB_REGISTER_WIDTH, 48}, {TB_REGISTER_HEIGHT, 16},
      {TB_REGISTER_DEPTH, 0x400000},         {TB_REGISTER_OFFSET_X, 8}, {TB_REGISTER_OFFSET_Y, 4},
      {TB_REGISTER_DECIMATION, 0x30002},     {TB_REGISTER_DECIMATION_BLOCK, 0x50004},
      {TB_REGISTER_TAPS, 2},
      {TB_REGISTER_FORMAT, TB_FORMAT_NORMALIZED | TB_FORMAT_PACKED | TB_FORMAT_LINE_SCAN | TB_FORMAT_PIXEL_INVERSION},
      {TB_REGISTER_PIXEL_SHIFT, 2},
  };
  for (const auto& lRegister : lRegisterValues) {
    ULONG lRead = 0;
    ASSERT_EQ(mGrabber->GetDevice().ReadRegisters(lRegister[0], &lRead, 1), 0u);
    EXPECT_EQ(lRead, lRegister[1]) << "register " << lRegister[0];
  }
  TbGrabber lSecond(true, 0);
  ASSERT_EQ(lSecond.Connect(mConfig, 0), 0u) << ErrorText(lSecond);
  for (const Value& lValue : lValues) {
    LONGLONG lRead = -1;
    lSecond.GetParameter(lValue.mIdentifier, lRead);
    EXPECT_EQ(lRead, lValue.mValue) << lValue.mIdentifier;
  }
}

// The device runs the look-up program it is given: outputs follow the inputs or stay constant,
// and a program it cannot run is refused whole.
TEST_F(GrabberTest, DeviceRunsTheLookUpProgram) {
  Connect();
  TbDevice& lDevice = mGrabber->GetDevice();
  tbhardware::VidletGpio& lGpio = mUnit->GetGpio();
  ASSERT_EQ(lDevice.SetGPIOLookUpTable(TbString("Q4=I7\r\nQ5=1\r\n")), 0u) << ErrorText(lDevice);
  EXPECT_EQ(lGpio.GetLookUpOutputs(), 0x0020);
  lGpio.SetInputs(0x0080);
  EXPECT_EQ(lGpio.GetLookUpOutputs(), 0x0030);
  lGpio.SetInputs(0x0001);
  EXPECT_EQ(lGpio.GetLookUpOutputs(), 0x0020);
  const char* const lRefused[] = {"Q16=1\r\n", "Q4=I7", "Q4=2\r\n", "R4=1\r\n", "Q4=I\r\n", "Q=1\r\n"};
  for (const char* lProgram : lRefused) {
    EXPECT_EQ(lDevice.SetGPIOLookUpTable(TbString(lProgram)), TB_RESULT_INVALID_ARGUMENT) << lProgram;
  }
  lGpio.SetInputs(0x0080);
  EXPECT_EQ(lGpio.GetLookUpOutputs(), 0x0030);  // the accepted program still runs
  ASSERT_EQ(lDevice.SetGPIOLookUpTable(TbString("Q0=I4\nQ5=0\r\n\r\n")), 0u);
  EXPECT_EQ(lGpio.GetLookUpOutputs(), 0x0000);
  lGpio.SetInputs(0x0010);
  EXPECT_EQ(lGpio.GetLookUpOutputs(), 0x0001);
}

// An LVDS camera's update tells the device whether its GPIO lines are outputs.
TEST_F(GrabberTest, LvdsCameraSwitchesTheGpioOutputs) {
  Connect();
  class TbPlainLVDS : public TbCameraLVDS {
   public:
    explicit TbPlainLVDS(TbGrabber* aGrabber) : TbCameraLVDS(aGrabber, Limits()) {}
    static TbCameraLimits Limits() {
      TbCameraLimits lLimits;
      lLimits.mSupportedImageTypes[1] = 1;
      lLimits.mMinSizeX = lLimits.mMinSizeY = 1;
      lLimits.mMaxSizeX = lLimits.mMaxSizeY = 64;
      lLimits.mSupportedSyncModes[0] = 1;
      return lLimits;
    }
  } lCamera(mGrabber.get());
  tbhardware::VidletGpio& lGpio = mUnit->GetGpio();
  ASSERT_EQ(mGrabber->GetDevice().WriteGPIO(0x0003, 0, false), 0u);
  EXPECT_EQ(lGpio.GetDrivenOutputs(), 0x0003);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);  // off by default
  EXPECT_FALSE(lGpio.AreOutputsEnabled());
  EXPECT_EQ(lGpio.GetDrivenOutputs(), 0u);
  EXPECT_EQ(lGpio.GetOutputs(), 0x0003);
  ASSERT_EQ(lCamera.SetGPIOOutputEnabled(true), 0u);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(lGpio.AreOutputsEnabled());
  EXPECT_EQ(lGpio.GetDrivenOutputs(), 0x0003);
}

// Register transfers of the video controller: a written data byte is read back, and a transfer
// needs a connected grabber and a register the controller has.
TEST_F(GrabberTest, VideoControllerTransfers) {
  TbGrabber lUnconnected(true, 0);
  TbVideoControllerExtension lWrite;
  EXPECT_EQ(lWrite.SetAddress(16), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lWrite.Save(lUnconnected), TB_RESULT_STATE_ERROR);  // neither a read nor a write
  ASSERT_EQ(lWrite.SetAddress(TbVideoControllerExtension::REGISTER_DATA), 0u);
  ASSERT_EQ(lWrite.SetData(0x5A), 0u);
  ASSERT_EQ(lWrite.SetWrite(true), 0u);
  EXPECT_EQ(lWrite.Save(lUnconnected), TB_RESULT_NOT_CONNECTED);

  Connect();
  ASSERT_EQ(lWrite.Save(*mGrabber), 0u) << ErrorText(lWrite);
  ULONG lRegister = 0;
  ASSERT_EQ(mGrabber->GetDevice().ReadRegisters(TB_REGISTER_VIDEO_CONTROLLER + 4, &lRegister, 1), 0u);
  EXPECT_EQ(lRegister, 0x5Au);
  TbVideoControllerExtension lRead;
  EXPECT_EQ(lRead.Load(*mGrabber), TB_RESULT_STATE_ERROR);  // not a read
  ASSERT_EQ(lRead.SetRead(true), 0u);
  ASSERT_EQ(lRead.SetAddress(TbVideoControllerExtension::REGISTER_DATA), 0u);
  ASSERT_EQ(lRead.Save(*mGrabber), 0u);
  ASSERT_EQ(lRead.Load(*mGrabber), 0u) << ErrorText(lRead);
  UCHAR lData = 0;
  ASSERT_EQ(lRead.GetData(lData), 0u);
  EXPECT_EQ(lData, 0x5A);
}

// A camera grabs through its grabber.
TEST_F(GrabberTest, CameraForwardsAcquisitionToItsGrabber) {
  Connect();
  TbCameraLink lCamera(mGrabber.get());
  TbImageBuffer lBuffer(64, 32, 0x10001);
  ASSERT_EQ(lBuffer.SetQueueSize(4), 0u);
  ASSERT_EQ(lCamera.Grab(mChannel, lBuffer, 0), 0u) << ErrorText(*mGrabber);
  EXPECT_EQ(lBuffer.GetQueueItemCount(), 1u);
  EXPECT_FALSE(lCamera.IsStarted(mChannel));
  ASSERT_EQ(lCamera.StartGrabbing(mChannel, lBuffer, 0), 0u);
  EXPECT_TRUE(lCamera.IsStarted(mChannel));
  EXPECT_TRUE(mGrabber->IsStarted(mChannel));
  ASSERT_EQ(lCamera.StopGrabbing(mChannel), 0u);
  EXPECT_FALSE(lCamera.IsStarted(mChannel));
  EXPECT_EQ(lCamera.StopGrabbing(mChannel), TB_RESULT_STATE_ERROR);
}

// The camera base programs the grabber from the pixel type the library knows, and refuses one
// it does not know instead of guessing a depth.
TEST_F(GrabberTest, CameraUpdateTakesTheDepthOfKnownPixelTypes) {
  Connect();
  TbCameraLink lCamera(mGrabber.get());
  ASSERT_EQ(lCamera.SetSizeX(64), 0u);
  ASSERT_EQ(lCamera.SetSizeY(32), 0u);
  const struct {
    LONGLONG mPixelType;
    ULONG mResult;
    USHORT mDepth;
  } lCases[] = {
      {0x10001, 0, 8},     {0x10003, 0, 12},   {0x2000A, 0, 24}, {0x42000A, 0, 24},
      {0x20008, 0, 48},    {0x2000C, 0, 48},   {0x20009, 0, 64},
      {0x2000B, TB_RESULT_STATE_ERROR, 64},  // unknown: the grabber keeps what it had
  };
  for (const auto& lCase : lCases) {
    ASSERT_EQ(lCamera.SetPixelType(lCase.mPixelType), 0u);
    EXPECT_EQ(lCamera.UpdateToCamera(false), lCase.mResult) << std::hex << lCase.mPixelType;
    USHORT lDepth = 0;
    mGrabber->GetParameter(TB_GRABBER_PIXEL_DEPTH, lDepth);
    EXPECT_EQ(lDepth, lCase.mDepth) << std::hex << lCase.mPixelType;
  }
  EXPECT_EQ(ErrorText(lCamera), "Unknown pixel type 0x2000B");
  ASSERT_EQ(lCamera.SetPixelType(0x2000C), 0u);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u);
  EXPECT_EQ(TbGetParameterValue(*mGrabber, TB_GRABBER_IMAGE_SIZE), 64u * 32u * 6u);
  TbImageBuffer lBuffer(1, 1, 0x10001);
  ASSERT_EQ(lCamera.SetupBuffer(lBuffer), 0u);
  EXPECT_EQ(lBuffer.GetBufferSize(), 64u * 32u * 6u);
}

// Single images into a flat buffer (waiting and not), into an image-buffer queue, then a
// worker grabbing until stopped, and a continuous stream.
TEST_F(GrabberTest, GrabsImages) {
  Connect();
  const ULONG lSize = 64 * 32;
  std::vector<UCHAR> lFlat(lSize);
  DriverSharedMemory lStatus{};
  ASSERT_EQ(mGrabber->Grab(mChannel, lFlat.data(), lSize, nullptr, &lStatus, 0, nullptr), 0u) << ErrorText(*mGrabber);
  EXPECT_TRUE(HoldsPattern(lFlat.data(), lSize));
  EXPECT_EQ(lStatus.mSize, lSize);

  TbResultEvent lEvent(true, false);
  std::fill(lFlat.begin(), lFlat.end(), 0);
  ASSERT_EQ(mGrabber->Grab(mChannel, lFlat.data(), lSize, &lEvent, &lStatus, TbGrabber::FLAG_NO_WAIT, nullptr), 0u);
  EXPECT_EQ(lEvent.WaitUntilSignaled(INFINITE), 0u);
  EXPECT_TRUE(HoldsPattern(lFlat.data(), lSize));
  EXPECT_EQ(mGrabber->Grab(mChannel, lFlat.data(), lSize, nullptr, nullptr, TbGrabber::FLAG_NO_WAIT, nullptr),
            TB_RESULT_INVALID_ARGUMENT);

  TbImageBuffer lBuffer(64, 32, 0x10001);
  ASSERT_EQ(lBuffer.SetQueueSize(4), 0u);
  ASSERT_EQ(mGrabber->Grab(mChannel, lBuffer, 0), 0u) << ErrorText(*mGrabber);
  const UCHAR* lData = nullptr;
  ULONG lRead = 0;
  ASSERT_EQ(lBuffer.LockForRead(&lData, &lRead, TbImageBuffer::FLAG_NO_WAIT), 0u);
  EXPECT_EQ(lRead, lSize);
  EXPECT_TRUE(HoldsPattern(lData, lRead));
  lBuffer.SignalReadEnd();
  EXPECT_EQ(mGrabber->GetPerformanceMonitor(mChannel).GetImageCount(), 1u);

  ASSERT_EQ(mGrabber->StartGrabbing(mChannel, lBuffer, 0), 0u);
  EXPECT_TRUE(mGrabber->IsGrabbing(mChannel));
  EXPECT_EQ(mGrabber->StartGrabbing(mChannel, lBuffer, 0), TB_RESULT_STATE_ERROR);
  for (int lImage = 0; lImage < 3; ++lImage) {
    ASSERT_EQ(lBuffer.LockForRead(&lData, &lRead, 0), 0u);
    EXPECT_TRUE(HoldsPattern(lData, lRead));
    lBuffer.SignalReadEnd();
  }
  ASSERT_EQ(mGrabber->StopGrabbing(mChannel), 0u);
  EXPECT_FALSE(mGrabber->IsGrabbing(mChannel));
  // Every image the worker took is counted, good or bad: a loaded machine may lose packets.
  const TbPerfMonitor& lMonitor = mGrabber->GetPerformanceMonitor(mChannel);
  EXPECT_GE(lMonitor.GetImageCount() + lMonitor.GetBadImageCount(), 3u);

  // The stream runs whether the start asks to trigger at once or not (the diagnosis passes
  // false): grabs take its images and trigger nothing themselves.
  for (bool lTriggerNow : {true, false}) {
    lBuffer.ClearQueue();
    ASSERT_EQ(mGrabber->StartContinuous(mChannel, lTriggerNow, 0), 0u) << ErrorText(*mGrabber);
    for (int lImage = 0; lImage < 3; ++lImage) {
      ASSERT_EQ(mGrabber->Grab(mChannel, lBuffer, 0), 0u) << ErrorText(*mGrabber);
    }
    EXPECT_EQ(lBuffer.GetQueueItemCount(), 3u);
    ASSERT_EQ(mGrabber->StopContinuous(mChannel), 0u) << lTriggerNow;
    EXPECT_EQ(mGrabber->StopContinuous(mChannel), TB_RESULT_STATE_ERROR);
  }
}

// Recording keeps the device's images in its own memory until stopped; playback grabs take
// them back one after the other and start over after the last.
TEST_F(GrabberTest, RecordsOnTheDeviceAndPlaysBack) {
  Connect();
  const ULONG lSize = 64 * 32;
  TbImageBuffer lBuffer(64, 32, 0x10001);
  ASSERT_EQ(lBuffer.SetQueueSize(16), 0u);
  std::vector<UCHAR> lFlat(lSize);
  EXPECT_EQ(mGrabber->Grab(mChannel, lBuffer, TbGrabber::FLAG_GRAB_RECORDING), TB_RESULT_NO_AVAILABLE_DATA);
  EXPECT_EQ(mGrabber->Grab(mChannel, lFlat.data(), lSize, nullptr, nullptr, TbGrabber::FLAG_GRAB_RECORDING, nullptr),
            TB_RESULT_NO_AVAILABLE_DATA);
  EXPECT_EQ(mGrabber->StopRecording(mChannel), TB_RESULT_STATE_ERROR);

  const ULONGLONG lPackets = mUnit->GetImageSender().GetCounters().mPackets;
  ASSERT_EQ(mGrabber->StartRecording(mChannel, 0), 0u) << ErrorText(*mGrabber);
  EXPECT_TRUE(mGrabber->IsRecording(mChannel));
  EXPECT_EQ(mGrabber->StartRecording(mChannel, 0), TB_RESULT_STATE_ERROR);
  TbDevice& lDevice = mGrabber->GetDevice();
  ULONG lRecorded = 0;
  for (int lTry = 0; lTry < 2000 && lRecorded < 3; ++lTry) {
    ASSERT_EQ(lDevice.ReadRegisters(TB_REGISTER_RECORDED, &lRecorded, 1), 0u);
    tbplatform::Clock::SleepFor(tbplatform::kMillisecond);
  }
  ASSERT_EQ(mGrabber->StopRecording(mChannel), 0u) << ErrorText(*mGrabber);
  EXPECT_FALSE(mGrabber->IsRecording(mChannel));
  // The stop travels on the data port, past the register reads, and an image under way when
  // it comes is still kept: however slow the machine, the count settles, and then stays.
  ULONG lAfter = 0;
  for (int lTry = 0; lTry < 200; ++lTry) {
    ASSERT_EQ(lDevice.ReadRegisters(TB_REGISTER_RECORDED, &lRecorded, 1), 0u);
    tbplatform::Clock::SleepFor(50 * tbplatform::kMillisecond);
    ASSERT_EQ(lDevice.ReadRegisters(TB_REGISTER_RECORDED, &lAfter, 1), 0u);
    if (lAfter == lRecorded && mUnit->GetGrabber().GetTriggerWord() == 0) break;
  }
  EXPECT_EQ(lAfter, lRecorded) << "the recording went on after its stop";
  ASSERT_GE(lRecorded, 3u);
  // The recorded images stayed on the device.
  EXPECT_EQ(mUnit->GetImageSender().GetCounters().mPackets, lPackets);

  // Every recorded image once, then the first again.
  ASSERT_EQ(mGrabber->Grab(mChannel, lBuffer, TbGrabber::FLAG_GRAB_RECORDING), 0u) << ErrorText(*mGrabber);
  const UCHAR* lData = nullptr;
  ULONG lRead = 0;
  ASSERT_EQ(lBuffer.LockForRead(&lData, &lRead, TbImageBuffer::FLAG_NO_WAIT), 0u);
  ASSERT_EQ(lRead, lSize);
  EXPECT_TRUE(HoldsPattern(lData, lRead));
  const std::vector<UCHAR> lFirst(lData, lData + lRead);
  lBuffer.SignalReadEnd();
  for (ULONG lImage = 1; lImage <= lRecorded; ++lImage) {
    ASSERT_EQ(mGrabber->Grab(mChannel, lFlat.data(), lSize, nullptr, nullptr, TbGrabber::FLAG_GRAB_RECORDING, nullptr),
              0u) << ErrorText(*mGrabber);
    ASSERT_TRUE(HoldsPattern(lFlat.data(), lSize));
  }
  EXPECT_EQ(lFlat, lFirst);
}

// The caller's receive setting rules the request. Over a lossy stream a setting without resends
// that skips gaps and accepts image errors asks the device for nothing and takes the damaged
// image; the default setting asks for the missing packets and gets the image whole. Packet
// time-outs run on the virtual clock.
// The device stand-in runs on the clock too, so the virtual clock spans the whole test.
class GrabberClockTest : public GrabberTest {
 protected:
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
};

TEST_F(GrabberClockTest, GrabAppliesTheCallersReceiveSetting) {
  ASSERT_EQ(mUnit->GetGrabber().SetImageSize(256, 64, 1), 0u);
  mConfig.SetPacketSize(512);
  mConfig.SetPacketTimeout(200);
  Connect();
  // The seed loses packets of the first image but not its trailer.
  tbhardware::VidletImpairments lLossy;
  lLossy.mLoss = 0.2;
  lLossy.mSeed = 1;
  mUnit->GetImageSender().SetImpairments(lLossy);
  const ULONG lSize = 256 * 64;
  std::vector<UCHAR> lFlat(lSize);
  DriverSharedMemory lStatus{};

  DataReceiverSetting lSetting = TbDefaultReceiverSetting();
  lSetting.mFlags = DataReceiverSetting::FLAG_ACCEPT_IMAGE_ERRORS | DataReceiverSetting::FLAG_SKIP_MISSING_PACKETS;
  ASSERT_EQ(mGrabber->Grab(mChannel, lFlat.data(), lSize, nullptr, &lStatus, 0, &lSetting), 0u) << ErrorText(*mGrabber);
  EXPECT_EQ(mUnit->GetImageSender().GetCounters().mResends, 0u);
  EXPECT_EQ(lStatus.mResendRequestCount, 0u);
  EXPECT_GT(lStatus.mLostPacketCount, 0u);
  EXPECT_FALSE(HoldsPattern(lFlat.data(), lSize));

  lStatus = {};
  ASSERT_EQ(mGrabber->Grab(mChannel, lFlat.data(), lSize, nullptr, &lStatus, 0, nullptr), 0u) << ErrorText(*mGrabber);
  EXPECT_TRUE(HoldsPattern(lFlat.data(), lSize));
  EXPECT_GT(mUnit->GetImageSender().GetCounters().mResends, 0u);
}

// A grab waiting for an image that never comes ends when aborted, with 1 on its event.
TEST_F(GrabberTest, AbortEndsAPendingGrab) {
  Connect();
  std::vector<UCHAR> lFlat(64 * 32);
  TbResultEvent lEvent(true, false);
  DriverSharedMemory lStatus{};
  // The grabber takes the channel as streaming, but the device loses every packet from before
  // its stream starts (no image can be on its way or waiting in the receive buffer), and the
  // stream is stopped behind the grabber's back: the grab waits for an image that does not come.
  tbhardware::VidletImpairments lSilent;
  lSilent.mLoss = 1.0;
  mUnit->GetImageSender().SetImpairments(lSilent);
  ASSERT_EQ(mGrabber->StartContinuous(mChannel, true, 0), 0u);
  ASSERT_EQ(mGrabber->GetDevice().Trigger(mChannel, 0), 0u);
  ASSERT_EQ(mGrabber->Grab(mChannel, lFlat.data(), static_cast<ULONG>(lFlat.size()), &lEvent, &lStatus,
                           TbGrabber::FLAG_NO_WAIT, nullptr),
            0u);
  EXPECT_FALSE(lEvent.IsSignaled());
  ASSERT_EQ(mGrabber->AbortGrab(mChannel), 0u);
  EXPECT_EQ(lEvent.WaitUntilSignaled(INFINITE), TB_RESULT_ABORTED);
  ASSERT_EQ(mGrabber->StopContinuous(mChannel), 0u);
  TbGrabber lIdle(true, 0);
  EXPECT_EQ(lIdle.AbortGrab(mChannel), TB_RESULT_NOT_CONNECTED);
}

// The grabber's sheet: one page over its parameters; OK writes them, Cancel leaves them.
TEST_F(GrabberTest, SheetEditsTheParameters) {
  TbGrabber lGrabber(true, 0);
  const auto lEdit = [](const char* aValue, bool aAccept) {
    TbUi::Script().OnDialog([=](TbDialogDriver& aSheet) {
      EXPECT_EQ(aSheet.PageTitles(), std::vector<std::string>{"Grabber"});
      TbDialogDriver lPage = aSheet.Page();
      ASSERT_TRUE(lPage.SelectRow(TbParameterRepositoryPage::IDC_PARAMETERS, 0));  // SizeX
      ASSERT_TRUE(lPage.Type(TbParameterRepositoryPage::IDC_VALUE, aValue));
      aAccept ? aSheet.Ok() : aSheet.Cancel();
    });
  };
  lEdit("320", true);
  EXPECT_EQ(lGrabber.ShowDialog(nullptr), 0u);
  EXPECT_EQ(TbGetParameterValue(lGrabber, TB_GRABBER_SIZE_X), 320u);
  lEdit("100", false);
  EXPECT_EQ(lGrabber.ShowDialog(nullptr), TB_RESULT_ABORTED);
  EXPECT_EQ(TbGetParameterValue(lGrabber, TB_GRABBER_SIZE_X), 320u);
  TbUi::Reset();
}

}  // namespace
