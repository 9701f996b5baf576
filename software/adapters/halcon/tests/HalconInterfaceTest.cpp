// HFGTL4700CL as the host meets it: loaded by file name into a host session, initialised from
// the "Config.xml" of the current folder, opened on device entries of the device stand-in and
// grabbed from, with a camera model of this test (colour, interlaced, binning) registered as
// the default camera type.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HalconHostSession.h"
#include "TbBuildPath.h"
#include "TbCameraCreator.h"
#include "TbCameraInterface.h"
#include "TbCameraLimits.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbXMLDocument.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"
#include "Win32Clock.h"

namespace {

using tbhalcon::HostSession;
using tbhardware::VidletImageGenerator;

const std::string kInterface = std::string(TB_HALCON_BINARIES) + "/HFGTL4700CL.so";
// Must stay equal to the camera_type entry of TbFGDefaultValues. Open leaves camera_type as
// MakeOpenValues gave it, so the default name is what leads an open to TestCamera.
constexpr const char* kTestCamera = "Standard CameraLink Camera";

// Puts 127 in the lowest byte, two bytes of the process ID above it and aLast on top. For process
// ID 0x1234 and aLast 57 (0x39) the result is 0x3912347F, so test processes whose IDs differ in
// the low 16 bits do not share a device address.
ULONG TestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

// A camera that takes every format this interface asks for: colour and interlaced types,
// binning and decimation up to 4, two gain channels.
TbCameraLimits WideLimits() {
  // The tests lean on these bounds from both sides: a width of 100000 has to lie above 2048 and a
  // resolution of 9 above the decimation limit of 4, while a gain of -7, an exposure of 1234 and a
  // frame rate of 25 have to fit. Changing a limit can therefore turn an expected answer around.
  TbCameraLimits l;
  l.mSupportedImageTypes[0] = 1;
  l.mSupportedImageTypes[1] = 1;
  l.mMinSizeX = 1;
  l.mMaxSizeX = 2048;
  l.mMinSizeY = 1;
  l.mMaxSizeY = 2048;
  l.mMaxOffsetX = 2048;
  l.mMaxOffsetY = 2048;
  l.mMaxDecimationX = l.mMaxDecimationY = 4;
  l.mMaxDecimationBlockX = l.mMaxDecimationBlockY = 4;
  l.mMaxTapQuantity = 2;
  l.mMaxBlackLevel = 255;
  l.mGainQuantity = 2;
  l.mMinGain = -1000;
  l.mMaxGain = 1000;
  l.mMinOffset = -100;
  l.mMaxOffset = 100;
  l.mMaxDigitalShift = 4;
  // The trigger test sets synchronisation modes 0 to 4 directly, so they all have to count as
  // supported.
  for (ULONG& lMode : l.mSupportedSyncModes) lMode = 1;
  l.mMinExposureTime = 1;
  l.mMaxExposureTime = 1000000;
  l.mMinFrameRate = 1;
  l.mMaxFrameRate = 100;
  l.mTestPatternCount = 3;
  l.mImageFlipSupported = 1;
  l.AddPixelTypeInfo(TbString("Grayscale 8"), 0x10001, 1);
  return l;
}

// Bins as a camera does: the device receives lines and rows already binned.
class TestCamera : public TbCameraInterface {
 public:
  explicit TestCamera(TbGrabber* aGrabber) : TbCameraInterface(aGrabber, WideLimits()) {}
  // The base class writes the unbinned settings first; only then are the grabber's sizes replaced
  // by the binned ones and saved, since the other order would let the base overwrite them. Sizes
  // round up: 65 columns with binning 2 give (65 + 1) / 2 = 33. With both factors at 1, or after a
  // failed base update, the base result is returned as it is.
  ULONG UpdateToCamera(bool aFlag) const override {
    ULONG lResult = TbCameraInterface::UpdateToCamera(aFlag);
    // Starting at 1 keeps the divisions below valid even if a read leaves the variable untouched.
    USHORT lBinX = 1, lBinY = 1;
    ULONG lSizeX = 0, lSizeY = 0;
    GetParameter(TB_CAMERA_BINNING_X, lBinX);
    GetParameter(TB_CAMERA_BINNING_Y, lBinY);
    GetParameter(TB_CAMERA_SIZE_X, lSizeX);
    GetParameter(TB_CAMERA_SIZE_Y, lSizeY);
    if (lResult != 0 || (lBinX <= 1 && lBinY <= 1)) return lResult;
    TbGrabber& lGrabber = GetGrabber();
    lGrabber.SetParameter(TB_GRABBER_SIZE_X, (lSizeX + lBinX - 1) / lBinX, false);
    lGrabber.SetParameter(TB_GRABBER_SIZE_Y, (lSizeY + lBinY - 1) / lBinY, false);
    return lGrabber.SaveConfig();
  }
};

class TestCreator : public TbCameraCreator {
 public:
  // Registers itself by address, so the creator has to outlive every open that looks the camera
  // up. The fixture holds it as a member for that reason, declared ahead of the session.
  TestCreator() { TbCameraRegistry::AddCamera({0x0100}, TbString(kTestCamera), TbString("Test"), this, -1); }
  TbCameraInterface* Create(TbGrabber* aGrabber) override { return new TestCamera(aGrabber); }
};

// The three builders below clear the whole Hcpar first and then set one member of par with the
// matching type tag. The interface checks that tag, so Integer(25) and Real(25.0) are not
// interchangeable.
Hcpar Integer(INT aValue) {
  Hcpar lValue{};
  lValue.par.l = aValue;
  lValue.type = tbhalcon::PARAM_INTEGER;
  return lValue;
}
Hcpar Real(double aValue) {
  Hcpar lValue{};
  lValue.par.d = aValue;
  lValue.type = tbhalcon::PARAM_REAL;
  return lValue;
}
Hcpar Text(const char* aValue) {
  Hcpar lValue{};
  // par.s is a plain char pointer, so the const has to be cast away. Only the pointer is stored:
  // the text must stay alive as long as the Hcpar, which the string literals used here do.
  lValue.par.s = const_cast<char*>(aValue);
  lValue.type = tbhalcon::PARAM_TEXT;
  return lValue;
}

class HalconInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mFolder = std::filesystem::temp_directory_path() / ("halcon-" + std::to_string(getpid()));
    std::filesystem::create_directories(mFolder);
    mOldFolder = std::filesystem::current_path();
    std::filesystem::current_path(mFolder);
    setenv("VEXLOR_ROOT", (mFolder / "none").c_str(), 1);  // no plug-ins: the test's camera only
    mSettings.mAddress = TestAddress(57);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
  }
  void TearDown() override {
    mSession.reset();
    if (mUnit != nullptr) mUnit->Disconnect();
    std::filesystem::current_path(mOldFolder);
    std::filesystem::remove_all(mFolder);
  }

  // Writes "Config.xml" with one entry per name, all on the device stand-in.
  void WriteConfig(const std::vector<std::string>& aNames) {
    TbConfig lConfig;
    for (const std::string& lName : aNames) {
      // The setters take no index and work on the entry just added, so AddDevice has to come first
      // in each round. All entries share one address and differ only by name, which is enough to
      // test the bookkeeping per entry.
      lConfig.AddDevice();
      lConfig.SetName(lName.c_str());
      lConfig.SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
      lConfig.SetAccessMode(TbConfig::MODE_UDP);
      lConfig.SetAnswerTimeout(1000);
      lConfig.SetCommandRetryCount(3);
      lConfig.SetRequestTimeout(2000);
      lConfig.SetFirstPacketTimeout(2000);
    }
    TbXMLDocument lDocument(TbString("Config.xml"));
    ASSERT_EQ(lDocument.CreateDocument(TbString("Capture_Bench"), 1, 0), 0u);
    ASSERT_EQ(lConfig.SaveToXML(lDocument, false), 0u);
    ASSERT_EQ(lDocument.WriteToFile(), 0u);
  }

  // WriteConfig has to run before this, as Init fails without a configuration file. A failed
  // ASSERT leaves only this helper, not the test that called it.
  void StartSession() {
    mSession = std::make_unique<HostSession>(kInterface);
    ASSERT_TRUE(mSession->IsLoaded()) << mSession->GetLoadError();
    ASSERT_EQ(mSession->Init(), tbhalcon::HOST_OK);
  }

  // Starts from the host's own open values and replaces the device, the size and the start
  // position, which would otherwise be 1, 1. Returns null when the open fails; the host error is
  // kept in mLastError, which is also updated on success.
  FGInstance* Open(const char* aDevice, int aWidth = 64, int aHeight = 32) {
    FGInstance lValues = mSession->MakeOpenValues();
    std::snprintf(lValues.device, sizeof lValues.device, "%s", aDevice);
    lValues.image_width = aWidth;
    lValues.image_height = aHeight;
    lValues.start_row = 0;
    lValues.start_column = 0;
    Herror lError = 0;
    FGInstance* lInstance = mSession->Open(lValues, &lError);
    mLastError = lError;
    return lInstance;
  }

  // The device's block ID of the image the last grab delivered (its first four bytes).
  ULONG BlockID(int aImage = 0) const {
    const HImage& lImage = mSession->GetImage(aImage);
    ULONG lID = 0;
    // Walks from byte 3 down to byte 0, so the lowest byte comes first in memory: 01 02 00 00
    // reads as 0x201, or 513. The image must hold at least four bytes of unconverted 8-bit data,
    // and those four bytes never match the test pattern's check, which starts behind them.
    for (int i = 3; i >= 0; --i) lID = (lID << 8) | lImage.data[i];
    return lID;
  }

  // Members are built in this order and destroyed in reverse. The virtual clock is therefore in
  // place before the device and the session exist and lasts until both are gone, and the creator
  // outlives the session that uses its registration.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  std::filesystem::path mFolder;
  std::filesystem::path mOldFolder;
  tbhardware::VidletSettings mSettings;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TestCreator mCreator;
  std::unique_ptr<HostSession> mSession;
  Herror mLastError = 0;
};

// The first Init runs in an empty folder and has to fail; the second, on the same session, has to
// succeed once the file exists. A failed Init must therefore leave nothing behind that blocks a
// retry.
TEST_F(HalconInterfaceTest, InitNeedsTheConfigurationFileAndFillsTheClassRecord) {
  mSession = std::make_unique<HostSession>(kInterface);
  ASSERT_TRUE(mSession->IsLoaded()) << mSession->GetLoadError();
  EXPECT_EQ(mSession->Init(), tbhalcon::ERROR_NO_CONFIGURATION);

  WriteConfig({"Left", "Right", "Third"});
  ASSERT_EQ(mSession->Init(), tbhalcon::HOST_OK);
  const FGClass& lClass = mSession->GetClass();
  // The limit follows the configuration: three entries allow three instances, none of them open
  // yet. The values below repeat those of TbFGDefaultValues, so a change there has to be made here
  // too.
  EXPECT_EQ(lClass.num_instances_max, 3);
  EXPECT_EQ(lClass.num_instances, 0);
  EXPECT_EQ(lClass.interface_version, 2);
  EXPECT_EQ(lClass.reentrant, 1);
  EXPECT_EQ(lClass.image_width, 640);
  EXPECT_EQ(lClass.image_height, 480);
  EXPECT_EQ(lClass.start_row, 1);
  EXPECT_EQ(lClass.start_column, 1);
  EXPECT_EQ(lClass.field, 4);
  EXPECT_EQ(lClass.bits_per_channel, 8);
  EXPECT_STREQ(lClass.color_space, "gray");
  EXPECT_DOUBLE_EQ(lClass.gain, 1.0);
  EXPECT_STREQ(lClass.camera_type, kTestCamera);
  EXPECT_STREQ(lClass.device, "Default");
}

TEST_F(HalconInterfaceTest, OneOpenPerDeviceEntryUntilClosed) {
  WriteConfig({"Left", "Right"});
  StartSession();
  EXPECT_EQ(Open("Nowhere"), nullptr);
  EXPECT_EQ(mLastError, tbhalcon::ERROR_OPEN_FAILED);
  FGInstance* lLeft = Open("Left");
  ASSERT_NE(lLeft, nullptr) << mLastError;
  EXPECT_EQ(mSession->GetClass().num_instances, 1);
  // The second open of a name in use fails with the same error as an unknown name. After Close the
  // count drops back to 0 and the name can be opened again, so the entry itself must be released
  // and not just the counter.
  EXPECT_EQ(Open("Left"), nullptr);
  EXPECT_EQ(mLastError, tbhalcon::ERROR_OPEN_FAILED);
  EXPECT_EQ(mSession->Close(lLeft), tbhalcon::HOST_OK);
  EXPECT_EQ(mSession->GetClass().num_instances, 0);
  lLeft = Open("Left");
  ASSERT_NE(lLeft, nullptr) << mLastError;
  EXPECT_EQ(mSession->Close(lLeft), tbhalcon::HOST_OK);
}

TEST_F(HalconInterfaceTest, AnUnknownCameraTypeFailsTheOpenAndFreesTheEntry) {
  WriteConfig({"Left"});
  StartSession();
  FGInstance lValues = mSession->MakeOpenValues();
  std::snprintf(lValues.device, sizeof lValues.device, "Left");
  std::snprintf(lValues.camera_type, sizeof lValues.camera_type, "No Such Camera");
  Herror lError = 0;
  EXPECT_EQ(mSession->Open(lValues, &lError), nullptr);
  EXPECT_EQ(lError, tbhalcon::ERROR_OPEN_FAILED);
  // The failed open had already named this entry. A second open with the valid default camera type
  // succeeds only if the failure path gave the entry back.
  EXPECT_NE(Open("Left"), nullptr) << mLastError;
}

TEST_F(HalconInterfaceTest, SynchronousGrabsDeliverTheDevicesPatternAtTheBuffersSize) {
  WriteConfig({"Left"});
  StartSession();
  FGInstance* lInstance = Open("Left", 64, 32);
  ASSERT_NE(lInstance, nullptr) << mLastError;
  ASSERT_EQ(mSession->Grab(lInstance), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->GetImageCount(), 1);
  const HImage& lImage = mSession->GetImage(0);
  EXPECT_EQ(lImage.kind, tbhalcon::IMAGE_BYTE);
  EXPECT_EQ(lImage.width, 64);
  EXPECT_EQ(lImage.height, 32);
  // Bytes 0 to 3 hold the block ID, which changes with each frame, so the comparison starts at 4
  // and runs to the last of the 2048 bytes.
  for (ULONG i = 4; i < 64 * 32; ++i) ASSERT_EQ(lImage.data[i], VidletImageGenerator::PatternByte(i)) << i;
  const ULONG lFirst = BlockID();
  ASSERT_EQ(mSession->Grab(lInstance), tbhalcon::HOST_OK);
  // Only the order is checked here, because a synchronous grab need not deliver the very next
  // block.
  EXPECT_GT(BlockID(), lFirst);

  // A size set after the open reaches the camera and the buffer: the image follows the buffer,
  // whatever the open asked for.
  ASSERT_EQ(mSession->SetParam(lInstance, "image_width", Integer(48)), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->Grab(lInstance), tbhalcon::HOST_OK);
  EXPECT_EQ(mSession->GetImage(0).width, 48);
  EXPECT_EQ(mSession->GetImage(0).height, 32);
  // The pattern depends on the byte's index in the buffer, not on row and column. Had the device
  // kept sending 64 columns, byte positions alone would still match, which is why width and height
  // are checked separately above.
  for (ULONG i = 4; i < 48 * 32; ++i) ASSERT_EQ(mSession->GetImage(0).data[i], VidletImageGenerator::PatternByte(i)) << i;
}

// Within the largest delay the frame started before is delivered and one new frame started;
// past it a new frame is grabbed first.
TEST_F(HalconInterfaceTest, AsynchronousGrabsKeepOrRenewTheStartedFrameByItsAge) {
  WriteConfig({"Left"});
  StartSession();
  FGInstance* lInstance = Open("Left", 64, 32);
  ASSERT_NE(lInstance, nullptr) << mLastError;
  // Call the first started frame n. The first GrabAsync delivers n and starts n + 1, the second
  // delivers n + 1 and starts n + 2. The delay of 1e9 ms is large enough that neither frame counts
  // as too old.
  ASSERT_EQ(mSession->GrabStartAsync(lInstance, 1e9), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->GrabAsync(lInstance, 1e9), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->GetImageCount(), 1);
  const ULONG lWithin = BlockID();
  ASSERT_EQ(mSession->GrabAsync(lInstance, 1e9), tbhalcon::HOST_OK);
  const ULONG lNext = BlockID();
  EXPECT_EQ(lNext, lWithin + 1);
  // Moves the virtual clock on by 5 ms, given in nanoseconds. With a largest delay of 0 the
  // pending frame n + 2 is now too old, so it is dropped and n + 3 is grabbed. As lNext is n + 1,
  // the delivered ID is lNext + 2.
  tbplatform::Clock::Advance(5 * 1000000);
  ASSERT_EQ(mSession->GrabAsync(lInstance, 0.0), tbhalcon::HOST_OK);
  EXPECT_EQ(BlockID(), lNext + 2);
  // A plain grab drops the pending frame and grabs its own.
  ASSERT_EQ(mSession->Grab(lInstance), tbhalcon::HOST_OK);
  EXPECT_EQ(lInstance->async_grab, 0);
}

TEST_F(HalconInterfaceTest, InterlacedGreyFramesGoFirstFieldToTheEvenRows) {
  WriteConfig({"Left"});
  StartSession();
  FGInstance* lInstance = Open("Left", 64, 480);
  ASSERT_NE(lInstance, nullptr) << mLastError;
  ASSERT_EQ(mSession->SetParam(lInstance, "interlaced", Integer(1)), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->Grab(lInstance), tbhalcon::HOST_OK);
  const HImage& lImage = mSession->GetImage(0);
  ASSERT_EQ(lImage.height, 480);
  ASSERT_EQ(lImage.width, 64);
  // Row 0 is left out because its first four bytes are the block ID. The device sends 240 rows of
  // the first field and then 240 of the second: image row 1 comes from source row 240, row 2 from
  // source row 1 and row 479 from source row 479.
  for (ULONG lRow = 1; lRow < 480; ++lRow) {
    const ULONG lSource = lRow % 2 == 0 ? lRow / 2 : 240 + lRow / 2;
    for (ULONG x = 0; x < 64; ++x) {
      ASSERT_EQ(lImage.data[lRow * 64 + x], VidletImageGenerator::PatternByte(lSource * 64 + x)) << lRow << "," << x;
    }
  }
}

TEST_F(HalconInterfaceTest, ColourSpacesPickThePixelTypeAndColourComesAsThreePlanes) {
  WriteConfig({"Left"});
  StartSession();
  FGInstance* lInstance = Open("Left", 32, 16);
  ASSERT_NE(lInstance, nullptr) << mLastError;
  // A fresh open uses the default colour space, gray, and so has one channel.
  EXPECT_EQ(lInstance->num_channels, 1);
  // Colour space names are case-sensitive: the upper-case form is refused with its own error code,
  // and the lower-case one is accepted on the next line.
  EXPECT_EQ(mSession->SetParam(lInstance, "color_space", Text("RGB")), tbhalcon::ERROR_WRONG_COLOR_SPACE);
  ASSERT_EQ(mSession->SetParam(lInstance, "color_space", Text("rgb")), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->SetParam(lInstance, "bits_per_channel", Integer(12)), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->Grab(lInstance), tbhalcon::HOST_OK);
  // The channel count is checked after the grab, when the new format has been applied. Colour
  // arrives as three byte images even though 12 bits per channel were asked for, so the depth
  // shows only in the pixel type read below.
  EXPECT_EQ(lInstance->num_channels, 3);
  ASSERT_EQ(mSession->GetImageCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mSession->GetImage(i).kind, tbhalcon::IMAGE_BYTE);
    EXPECT_EQ(mSession->GetImage(i).width, 32);
    EXPECT_EQ(mSession->GetImage(i).height, 16);
  }
  Hcpar lValue{};
  INT lCount = 0;
  ASSERT_EQ(mSession->GetParam(lInstance, "PixelType", &lValue, &lCount), tbhalcon::HOST_OK);
  EXPECT_EQ(lValue.par.l, 0x20012);
  // Grey of 16 bits comes as one image of 16-bit samples.
  ASSERT_EQ(mSession->SetParam(lInstance, "color_space", Text("gray")), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->SetParam(lInstance, "bits_per_channel", Integer(16)), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->Grab(lInstance), tbhalcon::HOST_OK);
  // Going back to grey must also bring the image count back from 3 to 1, so nothing of the colour
  // format may survive the change.
  ASSERT_EQ(mSession->GetImageCount(), 1);
  EXPECT_EQ(mSession->GetImage(0).kind, tbhalcon::IMAGE_UINT2);
  ASSERT_EQ(mSession->GetParam(lInstance, "PixelType", &lValue, &lCount), tbhalcon::HOST_OK);
  EXPECT_EQ(lValue.par.l, 0x10005);
}

// Binning reaches the camera, so the buffer is sized after binning and decimation both.
TEST_F(HalconInterfaceTest, BinningAndDecimationBothShrinkTheImage) {
  WriteConfig({"Left"});
  StartSession();
  FGInstance* lInstance = Open("Left", 65, 33);
  ASSERT_NE(lInstance, nullptr) << mLastError;
  ASSERT_EQ(mSession->SetParam(lInstance, "horizontal_binning", Integer(2)), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->SetParam(lInstance, "horizontal_resolution", Integer(2)), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->SetParam(lInstance, "vertical_binning", Integer(1)), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->Grab(lInstance), tbhalcon::HOST_OK) << mSession->TakeProcessedErrors().size();
  // Binning takes 65 columns to 33 and decimation takes 33 to 17. Rounding down would give 32 and
  // then 16, so the odd width catches truncation at either step. The height stays 33, as neither
  // vertical factor is above 1.
  EXPECT_EQ(mSession->GetImage(0).width, 17);  // ceil(ceil(65 / 2) / 2)
  EXPECT_EQ(mSession->GetImage(0).height, 33);
}

TEST_F(HalconInterfaceTest, SetAndGetFollowTheVocabulary) {
  WriteConfig({"Left"});
  StartSession();
  FGInstance* lInstance = Open("Left");
  ASSERT_NE(lInstance, nullptr) << mLastError;
  struct Case {
    const char* mName;
    Hcpar mValue;
    Herror mSet;
    INT mReadBack;  // -1: not read back
  };
  // The rows run in order on one instance and build on each other. A refused value must leave the
  // earlier one in place, as with granularity 0 and 257, which both read back 256. Granularity is
  // stored minus one in a byte, which gives the range 1 to 256. The gain index has to be set to 2
  // before camera_gain, since it selects the channel that receives -7.
  const Case kCases[] = {
      {"pulse_gen_granularity", Integer(256), tbhalcon::HOST_OK, 256},
      {"pulse_gen_granularity", Integer(0), tbhalcon::ERROR_WRONG_PARAMETER, 256},
      {"pulse_gen_granularity", Integer(257), tbhalcon::ERROR_WRONG_PARAMETER, 256},
      {"pulse_gen_delay", Integer(65535), tbhalcon::HOST_OK, 65535},
      {"pulse_gen_delay", Integer(65536), tbhalcon::ERROR_WRONG_PARAMETER, 65535},
      {"pulse_gen_periodic", Integer(2), tbhalcon::ERROR_WRONG_PARAMETER, 0},
      {"gpio_config_i5", Integer(1), tbhalcon::HOST_OK, 1},
      {"gpio_config_i6", Integer(1), tbhalcon::ERROR_WRONG_PARAMETER, 0},
      {"gpio_function_select3", Integer(1), tbhalcon::HOST_OK, 1},
      {"camera_gain_index", Integer(2), tbhalcon::HOST_OK, 2},
      {"camera_gain", Integer(-7), tbhalcon::HOST_OK, -7},
      {"camera_pattern", Integer(2), tbhalcon::HOST_OK, 2},
      {"image_flip", Integer(1), tbhalcon::HOST_OK, 1},
      {"frame_skip", Integer(3), tbhalcon::HOST_OK, 3},
      {"exposure_time", Integer(1234), tbhalcon::HOST_OK, 1234},
      {"exposure_time", Real(12.0), tbhalcon::ERROR_WRONG_PARAMETER, 1234},
      {"image_width", Integer(100000), tbhalcon::ERROR_WRONG_SIZE, -1},
      {"horizontal_resolution", Integer(9), tbhalcon::ERROR_WRONG_RESOLUTION, -1},
      {"name", Text("x"), tbhalcon::ERROR_WRONG_PARAMETER, -1},
      {"pulse_gen_count", Integer(1), tbhalcon::ERROR_WRONG_PARAMETER, -1},
      {"no_such_name", Integer(1), tbhalcon::ERROR_WRONG_PARAMETER, -1},
      {"external_trigger_type", Text("sideways"), tbhalcon::ERROR_WRONG_PARAMETER, -1},
  };
  for (const Case& lCase : kCases) {
    EXPECT_EQ(mSession->SetParam(lInstance, lCase.mName, lCase.mValue), lCase.mSet) << lCase.mName;
    // Names that cannot be read, or whose value does not matter after a refusal, carry -1 and end
    // their check here.
    if (lCase.mReadBack < 0) continue;
    Hcpar lValue{};
    INT lCount = 0;
    ASSERT_EQ(mSession->GetParam(lInstance, lCase.mName, &lValue, &lCount), tbhalcon::HOST_OK) << lCase.mName;
    EXPECT_EQ(lCount, 1) << lCase.mName;
    EXPECT_EQ(lValue.par.l, lCase.mReadBack) << lCase.mName;
  }
  Hcpar lValue{};
  INT lCount = 0;
  // camera_gain with index 2 is the camera's 0x42, its "GainB".
  ASSERT_EQ(mSession->GetParam(lInstance, "GainB", &lValue, &lCount), tbhalcon::HOST_OK);
  EXPECT_EQ(lValue.par.l, -7);
  // Being settable does not make a name readable: image_width and the pulse_gen_set command both
  // answer a get with an error.
  EXPECT_EQ(mSession->GetParam(lInstance, "image_width", &lValue, &lCount), tbhalcon::ERROR_WRONG_PARAMETER);
  EXPECT_EQ(mSession->GetParam(lInstance, "pulse_gen_set", &lValue, &lCount), tbhalcon::ERROR_WRONG_PARAMETER);
  ASSERT_EQ(mSession->GetParam(lInstance, "pulse_gen_count", &lValue, &lCount), tbhalcon::HOST_OK);
  const INT lGenerators = lValue.par.l;
  // Generators are numbered from 0, so the count itself is the first invalid index. This holds for
  // a count of 0 as well.
  EXPECT_EQ(mSession->SetParam(lInstance, "pulse_gen_get", Integer(lGenerators)), tbhalcon::ERROR_WRONG_PARAMETER);
  if (lGenerators > 0) {
    // Saves the pulse settings to generator 0 and loads them back. The delay of 65535 set by the
    // table above has to survive the round trip, which also covers the top of its 16-bit range.
    EXPECT_EQ(mSession->SetParam(lInstance, "pulse_gen_set", Integer(0)), tbhalcon::HOST_OK);
    EXPECT_EQ(mSession->SetParam(lInstance, "pulse_gen_get", Integer(0)), tbhalcon::HOST_OK);
    ASSERT_EQ(mSession->GetParam(lInstance, "pulse_gen_delay", &lValue, &lCount), tbhalcon::HOST_OK);
    EXPECT_EQ(lValue.par.l, 65535);
  }
  // Pass-through by the camera parameter's own type.
  ASSERT_EQ(mSession->SetParam(lInstance, "FrameRate", Real(25.0)), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->GetParam(lInstance, "frame_rate", &lValue, &lCount), tbhalcon::HOST_OK);
  // FrameRate and frame_rate reach the same value: one is the camera's own name, the other the
  // interface's.
  EXPECT_DOUBLE_EQ(lValue.par.d, 25.0);
  // There is no conversion between types: a whole number is refused for a real parameter, just as
  // a text is for ImageFlip.
  EXPECT_EQ(mSession->SetParam(lInstance, "FrameRate", Integer(25)), tbhalcon::ERROR_WRONG_PARAMETER);
  EXPECT_EQ(mSession->SetParam(lInstance, "ImageFlip", Text("yes")), tbhalcon::ERROR_WRONG_PARAMETER);
  ASSERT_EQ(mSession->GetParam(lInstance, "Vendor", &lValue, &lCount), tbhalcon::HOST_OK);
  EXPECT_EQ(lValue.type, tbhalcon::PARAM_TEXT);
  // The text is the one TestCreator passed along when it registered the camera.
  EXPECT_STREQ(lValue.par.s, "Test");
  // Continuous acquisition.
  ASSERT_EQ(mSession->SetParam(lInstance, "continuous", Integer(1)), tbhalcon::HOST_OK);
  ASSERT_EQ(mSession->GetParam(lInstance, "continuous", &lValue, &lCount), tbhalcon::HOST_OK);
  EXPECT_EQ(lValue.par.l, 1);
  ASSERT_EQ(mSession->SetParam(lInstance, "continuous", Integer(0)), tbhalcon::HOST_OK);
}

TEST_F(HalconInterfaceTest, TriggerNamesMoveTheSynchronisationMode) {
  WriteConfig({"Left"});
  StartSession();
  FGInstance* lInstance = Open("Left");
  ASSERT_NE(lInstance, nullptr) << mLastError;
  struct Case {
    INT mMode;
    const char* mName;
    Hcpar mValue;
    INT mExpected;
  };
  // Read together, the cases give 0 and 1 as the modes without trigger and 2, 3 and 4 as those
  // with it. external_trigger keeps the kind of control where it can, and external_trigger_type
  // keeps the trigger on or off. The mapping is not symmetric: mode 2 switched off becomes 1, but
  // 1 switched on becomes 4.
  const Case kCases[] = {
      {2, "external_trigger", Integer(0), 1}, {0, "external_trigger", Integer(1), 3},
      {1, "external_trigger", Integer(1), 4}, {4, "external_trigger", Integer(0), 1},
      {2, "external_trigger", Integer(1), 2}, {3, "external_trigger", Integer(0), 0},
      {3, "external_trigger_type", Text("edge_controlled"), 4},
      {0, "external_trigger_type", Text("level_controlled"), 1},
      {4, "external_trigger_type", Text("level_controlled"), 2},
      {1, "external_trigger_type", Text("programmable"), 0},
      {2, "external_trigger_type", Text("programmable"), 3},
  };
  for (const Case& lCase : kCases) {
    // Setting the mode directly first makes every case independent of the one before it.
    ASSERT_EQ(mSession->SetParam(lInstance, "SynchronizationMode", Integer(lCase.mMode)), tbhalcon::HOST_OK);
    ASSERT_EQ(mSession->SetParam(lInstance, lCase.mName, lCase.mValue), tbhalcon::HOST_OK) << lCase.mName;
    Hcpar lValue{};
    INT lCount = 0;
    ASSERT_EQ(mSession->GetParam(lInstance, "SynchronizationMode", &lValue, &lCount), tbhalcon::HOST_OK);
    EXPECT_EQ(lValue.par.l, lCase.mExpected) << lCase.mMode << " " << lCase.mName;
  }
  Hcpar lValue{};
  INT lCount = 0;
  ASSERT_EQ(mSession->GetParam(lInstance, "external_trigger_type", &lValue, &lCount), tbhalcon::HOST_OK);
  // The last case left the camera in mode 3, which reads back as programmable.
  EXPECT_STREQ(lValue.par.s, "programmable");
}

TEST_F(HalconInterfaceTest, InfoQueriesAnswerTheirTextsAndLists) {
  WriteConfig({"Left"});
  StartSession();
  std::string lText;
  std::vector<std::string> lValues;
  INT lCount = 0;
  ASSERT_EQ(mSession->Info(0, &lText, &lValues, &lCount), tbhalcon::HOST_OK);
  EXPECT_EQ(lText, "No ports to set on this frame grabber");
  EXPECT_EQ(lCount, 0);
  ASSERT_EQ(mSession->Info(1, &lText, &lValues, &lCount), tbhalcon::HOST_OK);
  EXPECT_EQ(lText, "Supported camera types");
  // The list holds just the test's camera because SetUp points VEXLOR_ROOT at a folder that does
  // not exist, so no plug-in adds a type.
  EXPECT_EQ(lValues, (std::vector<std::string>{kTestCamera}));
  ASSERT_EQ(mSession->Info(2, &lText, &lValues, &lCount), tbhalcon::HOST_OK);
  EXPECT_EQ(lText, "Vexlor Systems TL4700-CL(tm) Grabber");
  ASSERT_EQ(mSession->Info(3, &lText, &lValues, &lCount), tbhalcon::HOST_OK);
  // This and the 51 below are the sizes of the two tables in TbFGTables.cpp, so adding a parameter
  // there means changing the number here.
  EXPECT_EQ(lCount, 15);
  ASSERT_EQ(mSession->Info(4, &lText, &lValues, &lCount), tbhalcon::HOST_OK);
  EXPECT_EQ(lCount, 51);
  // The names come in the map's sorted order, not in the order they are written in the table.
  EXPECT_EQ(lValues.front(), "black_level");
  FGInstance* lInstance = Open("Left");
  ASSERT_NE(lInstance, nullptr) << mLastError;
  ASSERT_EQ(mSession->Info(4, &lText, &lValues, &lCount), tbhalcon::HOST_OK);
  // With an instance open, the same query also lists the camera's own parameter names, such as
  // SizeX.
  EXPECT_GT(lCount, 51);
  EXPECT_NE(std::find(lValues.begin(), lValues.end(), "SizeX"), lValues.end());
  ASSERT_EQ(mSession->Info(6, &lText, &lValues, &lCount), tbhalcon::HOST_OK);
  EXPECT_EQ(lCount, 1);
  ASSERT_EQ(mSession->Info(99, &lText, &lValues, &lCount), tbhalcon::HOST_OK);
  // An unknown query number is not an error: the call succeeds and says so in its text.
  EXPECT_EQ(lText, "Unsupported query!");
}

TEST_F(HalconInterfaceTest, TracedCallsReachTheHostWhenBothSwitchesAreOn) {
  WriteConfig({"Left"});
  StartSession();
  FGInstance* lInstance = Open("Left");
  ASSERT_NE(lInstance, nullptr) << mLastError;
  // Drops whatever was traced up to the open, so the comparison below sees the grab alone.
  HostSession::TakeTraces();
  HROInfo.trace_calls = 1;
  HROInfo.trace_interfaces = 1;
  ASSERT_EQ(mSession->GrabAsync(lInstance, 1e9), tbhalcon::HOST_OK);
  // HROInfo is global and outlives this test, so both switches go off before the result is
  // compared. The outer call is traced ahead of the GrabImg it runs, so the order of the two texts
  // matters.
  HROInfo = {0, 0};
  EXPECT_EQ(HostSession::TakeTraces(), (std::vector<std::string>{"FGGrab( aProcID, aFGInstance, aImage, aNumImage )",
                                                                  "GrabImg( aProcID, aFGInstance, aImage, aNumImage )"}));
}

}  // namespace
