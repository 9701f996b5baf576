// The SAA decoder cameras against the SAA chip models of a two-channel decoder module on the
// device stand-in: the key table of both chips, the channels and their chip addresses, the
// auto-switch mask, the reset, and the start-up size from the decoder status.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "TbCamVideoDecoderSAA.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbGrabberExtension.h"
#include "TbResultCodes.h"
#include "VidletSAADecoder.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

namespace {

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// The clock is declared first and the grabber last, so virtual time is in force before the other
// members are built and until they are gone, and the grabber is destroyed before the unit it talks
// to.
class SAATest : public ::testing::Test {
 protected:
  // A module with two SAA 7115 (module 8) or SAA 7113 (module 10) channels.
  void Start(bool aSAA7115, const tbhardware::VidletSAADecoder::Status* aStatus = nullptr, ULONG aMissing = 0) {
    // The process id fills the two middle bytes of a loopback address, so test processes running
    // side by side get devices of their own. With process id 0x1234 the word is 0x3112347F: 0x7F
    // is 127, 0x31 is the fixed 49.
    const ULONG lPid = static_cast<ULONG>(getpid());
    mSettings.mAddress = 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (49u << 24);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = aSAA7115 ? 8 : 10;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    mDecoder = std::make_unique<tbhardware::VidletSAADecoder>(*mUnit, aSAA7115, USHORT{2});
    // Status and missing blocks are set before the unit and the grabber connect, so the grabber
    // and the camera meet the module already in that state.
    if (aStatus != nullptr) mDecoder->SetStatus(0, *aStatus);
    if (aMissing != 0) mDecoder->RemoveBlock(aMissing);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    // A test may call Start repeatedly, so each call gets a new configuration; AddDevice on a kept
    // one would run again on top of the earlier device.
    mConfig = std::make_unique<TbConfig>();
    mConfig->AddDevice();
    mConfig->SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
    mConfig->SetAccessMode(TbConfig::MODE_UDP);
    mConfig->SetAnswerTimeout(1000);
    mConfig->SetCommandRetryCount(3);
    ASSERT_EQ(mGrabber.Connect(*mConfig, 0), 0u) << ErrorText(mGrabber);
    // Without this flag a camera offers one channel even though the module carries two.
    ASSERT_EQ(mGrabber.SetParameter(TB_GRABBER_VIDEO_CHANNELS, true, false), 0u);
  }
  // The grabber lets go first, while its device still exists. The decoder goes before the unit
  // because it was built on a reference to it. The null check matters because the standards test
  // calls TearDown itself and the framework then calls it again.
  void TearDown() override {
    mGrabber.Disconnect();
    if (mUnit != nullptr) mUnit->Disconnect();
    mDecoder.reset();
    mUnit.reset();
  }
  // The camera keeps working on mGrabber, so the returned pointer must be gone before TearDown. A
  // progressive camera gets the SAA 7115 limits whatever the first argument says.
  std::unique_ptr<TbCamVideoDecoderSAA> Make(bool aSAA7115, bool aProgressive = false) {
    auto lCamera = std::make_unique<TbCamVideoDecoderSAA>(
        &mGrabber, TbCamVideoDecoderSAA::Limits(aSAA7115 || aProgressive, aProgressive), aProgressive);
    // A constructor returns no code, so its outcome is read from the error record; a null argument
    // asks for the code alone.
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
    return lCamera;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletSettings mSettings;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  std::unique_ptr<tbhardware::VidletSAADecoder> mDecoder;
  std::unique_ptr<TbConfig> mConfig;
  TbGrabber mGrabber{true, 0};
};

// mBlock is the base of the block, without the channel; the two flags tell whose key table holds
// the key.
struct KeyCase {
  const char* mKey;
  ULONG mBlock;
  UCHAR mParameter;
  bool m7113;
  bool m7115;
  LONGLONG mValue;
};
// The values are all different and none is zero, so a key that lands on the wrong parameter, or on
// channel 0, shows up in the comparisons after the reset.
const KeyCase kKeys[] = {
    {"video_source", 0x10, 0, true, true, 5},
    {"auto input switching mask", 0x10, 11, true, true, 6},
    {"brightness", 0x20, 0, true, true, 7},
    {"hue", 0x20, 3, true, true, 8},
    {"chroma_gain", 0x30, 5, true, true, 9},
    {"luma_filter", 0x40, 0, false, true, 10},
    {"pal_ntsc_color_killer_level", 0x40, 7, false, true, 11},
    {"vsync_start", 0x60, 1, false, true, 12},
    {"aperture_factor", 0x50, 0, true, false, 13},
    {"automatic_color_killer", 0x50, 5, true, false, 1},
};

class SAAChipTest : public SAATest, public ::testing::WithParamInterface<bool> {};

// Each key reaches its block and parameter on channel 1; the reset writes the blocks to the
// chip. A key the chip does not have is the camera repository's (25 when it has none either).
TEST_P(SAAChipTest, KeysReachTheirExtensionsOnTheCurrentChannel) {
  const bool l7115 = GetParam();
  Start(l7115);
  auto lCamera = Make(l7115);
  ASSERT_EQ(lCamera->SetParameter(TbString("current_channel"), LONGLONG{1}, false), 0u);
  for (const KeyCase& lCase : kKeys) {
    const LONGLONG lValue = lCase.mValue;
    const bool lHas = l7115 ? lCase.m7115 : lCase.m7113;
    const ULONG lResult = lCamera->SetParameter(TbString(lCase.mKey), LONGLONG{lValue}, false);
    if (lHas) {
      EXPECT_EQ(lResult, 0u) << lCase.mKey << ": " << ErrorText(*lCamera);
      LONGLONG lBack = 0;
      EXPECT_EQ(lCamera->GetParameter(TbString(lCase.mKey), lBack), 0u) << lCase.mKey;
      EXPECT_EQ(lBack, lValue) << lCase.mKey;
    } else if (std::string(lCase.mKey) == "vsync_start") {
      EXPECT_EQ(lResult, 0u) << "a registered key the SAA 7113 lacks is kept by the camera";
    } else {
      // These keys are neither in the chip's table nor registered with the camera, so the
      // repository has nothing to store them in.
      EXPECT_EQ(lResult, TB_RESULT_NOT_FOUND) << lCase.mKey;
    }
  }
  ASSERT_EQ(lCamera->ResetCamera(), 0u) << ErrorText(*lCamera);
  for (const KeyCase& lCase : kKeys) {
    const LONGLONG lValue = lCase.mValue;
    if (l7115 ? lCase.m7115 : lCase.m7113) {
      // The channel is added to the block but not to the chip's register. For
      // pal_ntsc_color_killer_level on channel 1 the block is 0x40 + 1 = 0x41, while the chip's
      // register is 0x40 + 7 = 0x47.
      EXPECT_EQ(mDecoder->Value(lCase.mBlock + 1, lCase.mParameter), lValue) << lCase.mKey;
      EXPECT_EQ(mDecoder->Chip(1).Value(static_cast<UCHAR>(lCase.mBlock + lCase.mParameter)), lValue) << lCase.mKey;
      EXPECT_EQ(mDecoder->Value(lCase.mBlock, lCase.mParameter), 0) << lCase.mKey << " channel 0 untouched";
    }
  }
  // The standard parameters by name are the repository's on every chip.
  EXPECT_EQ(lCamera->SetParameter(TbString("SizeX"), LONGLONG{320}, false), 0u) << ErrorText(*lCamera);
  // Reading back through the typed getter shows that the named write reached the camera's real
  // width and not a separate entry of the same name.
  USHORT lWidth = 0;
  lCamera->GetSizeX(lWidth);
  EXPECT_EQ(lWidth, 320);
}

TEST_P(SAAChipTest, RawRegisterGoesToTheCurrentChannelsChip) {
  const bool l7115 = GetParam();
  Start(l7115);
  auto lCamera = Make(l7115);
  // The SAA 7115 addresses rise with the channel, the SAA 7113 addresses fall.
  const UCHAR lAddresses[2] = {static_cast<UCHAR>(l7115 ? 0x20 : 0x25), static_cast<UCHAR>(l7115 ? 0x21 : 0x24)};
  for (USHORT lChannel = 0; lChannel < 2; ++lChannel) {
    ASSERT_EQ(lCamera->SetCurrentChannel(TbChannel(lChannel)), 0u);
    EXPECT_EQ(lCamera->GetVideoSettings().GetAddress(), lAddresses[lChannel]);
    // The value packs the register in the high byte and the data in the low byte: on channel 1,
    // 0x0A81 writes 0x81 to register 0x0A.
    ASSERT_EQ(lCamera->SetParameter(TbString("saa_register"), LONGLONG{0x0A80 + lChannel}, false), 0u);
    EXPECT_EQ(mDecoder->Chip(lChannel).Value(0x0A), 0x80 + lChannel);
    // A read takes the register number from the value passed in and returns it with the data
    // filled in, so on channel 1 0x0A00 comes back as 0x0A81.
    LONGLONG lValue = 0x0A00;
    ASSERT_EQ(lCamera->GetParameter(TbString("saa_register"), lValue), 0u);
    EXPECT_EQ(lValue, 0x0A80 + lChannel);
  }
  // Channel 1 is still current after the loop, so its chip is the one that would have changed.
  EXPECT_EQ(lCamera->SetParameter(TbString("saa_register"), LONGLONG{0x0B01}, true), 0u);
  EXPECT_EQ(mDecoder->Chip(1).Value(0x0B), 0) << "nothing is sent with the trailing flag";
  EXPECT_EQ(lCamera->SetCurrentChannel(TbChannel(2)), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(*lCamera), "Channel ID is invalid");
}

INSTANTIATE_TEST_SUITE_P(Chips, SAAChipTest, ::testing::Values(false, true),
                         [](const auto& aInfo) { return aInfo.param ? "SAA7115" : "SAA7113"; });

TEST_F(SAATest, AutoSwitchMaskTakesOnlyInputsOfTheList) {
  Start(true);
  auto lCamera = Make(true);
  ASSERT_EQ(lCamera->AddAutoSwitchInput(3), 0u);
  ASSERT_EQ(lCamera->AddAutoSwitchInput(6), 0u);
  LONGLONG lMask = 0;
  ASSERT_EQ(lCamera->GetParameter(TbString("auto input switching mask"), lMask), 0u);
  // Each input is the bit of its own number: 1 << 3 is 0x08 and 1 << 6 is 0x40, together 0x48.
  EXPECT_EQ(lMask, 0x48);
  bool lOn = false;
  EXPECT_EQ(lCamera->IsAutoSwitchInput(6, lOn), 0u);
  EXPECT_TRUE(lOn);
  ASSERT_EQ(lCamera->RemoveAutoSwitchInput(3), 0u);
  lCamera->GetParameter(TbString("auto input switching mask"), lMask);
  EXPECT_EQ(lMask, 0x40);
  // Input 10 would fit a 32-bit mask but is not on the list, 32 is the first number past such a
  // mask, and 255 is the largest the argument can hold.
  for (UCHAR lInput : {UCHAR{10}, UCHAR{32}, UCHAR{255}}) {
    EXPECT_EQ(lCamera->AddAutoSwitchInput(lInput), TB_RESULT_INVALID_ARGUMENT) << int(lInput);
  }
  lCamera->GetParameter(TbString("auto input switching mask"), lMask);
  EXPECT_EQ(lMask, 0x40) << "a refused input leaves the others";
  // The argument selects nothing: input 6 is cleared although 0 is passed.
  ASSERT_EQ(lCamera->ClearAutoSwitchInputs(0), 0u);
  lCamera->GetParameter(TbString("auto input switching mask"), lMask);
  EXPECT_EQ(lMask, 0);
}

TEST_F(SAATest, ResetWritesEveryBlockAndSucceedsWhileOneChannelDoes) {
  Start(false);
  auto lCamera = Make(false);
  ASSERT_EQ(lCamera->ResetCamera(), 0u);
  // One channel is finished before the next begins, each in ascending block order. Blocks 0x40 and
  // 0x60 are absent because the SAA 7113 has no keys there.
  EXPECT_EQ(mDecoder->GetSaves(), (std::vector<ULONG>{0x10, 0x20, 0x30, 0x50, 0x70, 0x11, 0x21, 0x31, 0x51, 0x71}));
  // The pulse is shared by both channels, and building the camera sends none.
  EXPECT_EQ(mUnit->GetDecoderPort().GetResetCount(), 1u);
  mDecoder->SetFailing(0, true);
  EXPECT_EQ(lCamera->ResetCamera(), 0u) << "channel 1 still took its blocks";
  // Channel 0 is still failing from the step before, so now no channel succeeds; only that makes
  // the reset retry and finally report an error.
  mDecoder->SetFailing(1, true);
  EXPECT_EQ(lCamera->ResetCamera(), TB_RESULT_DEVICE_ERROR);
  EXPECT_EQ(ErrorText(*lCamera), "Could not initialize video controller!");
  EXPECT_EQ(mUnit->GetDecoderPort().GetResetCount(), 5u) << "one pulse, one, then three attempts";
}

TEST_F(SAATest, SyncKeysOfTheSAA7115ReachBlock0x60AndHsyncHasNoParameter) {
  Start(true);
  auto lCamera = Make(true);
  EXPECT_EQ(lCamera->SetParameter(TbString("Vsync"), LONGLONG{1}, false), 0u);
  // The hsync rows name no parameter of the block: the extension's answer.
  EXPECT_EQ(lCamera->SetParameter(TbString("hsync"), LONGLONG{1}, false), TB_RESULT_NOT_FOUND);
  // The SAA 7113 accepts vsync_start through the repository, but a key in the current chip's table
  // never falls back to it, so this refusal stands.
  EXPECT_EQ(lCamera->SetParameter(TbString("hsync_start"), LONGLONG{1}, false), TB_RESULT_NOT_FOUND);
  ASSERT_EQ(lCamera->ResetCamera(), 0u);
  EXPECT_EQ(mDecoder->Value(0x60, 0), 1);
}

// A key of the table whose block the module lacks answers 25 and records nothing.
TEST_F(SAATest, AKeyWithoutItsBlockAnswers25WithoutText) {
  // 0x21 is block 0x20 of channel 1, home of brightness and contrast; channel 0 keeps its own,
  // which is why the test moves to channel 1.
  Start(true, nullptr, 0x21);
  auto lCamera = Make(true);
  ASSERT_EQ(lCamera->SetCurrentChannel(TbChannel(1)), 0u);
  // Starting from an empty record makes the empty text below proof that the refused write left
  // nothing there.
  lCamera->ClearErrorInfo();
  EXPECT_EQ(lCamera->SetParameter(TbString("brightness"), LONGLONG{1}, false), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(ErrorText(*lCamera), "");
  // The 7 is a marker: a failed read must leave the caller's variable alone.
  LONGLONG lValue = 7;
  EXPECT_EQ(lCamera->GetParameter(TbString("contrast"), lValue), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(lValue, 7);
  EXPECT_EQ(lCamera->ResetCamera(), 0u) << "the channel's other blocks are written";
}

TEST_F(SAATest, StartsWithTheSizeAndPixelTypeOfTheDetectedStandard) {
  // Standards 1 to 3 start with type 0x40001, the others with 0x10001 at 640 x 480. Interlacing
  // adds 0x200000 to either: 0x40001 becomes 0x240001 and 0x10001 becomes 0x210001.
  const struct {
    UCHAR mStandard;
    bool mInterlaced;
    USHORT mWidth, mHeight;
    LONGLONG mType;
  } kCases[] = {{1, false, 640, 480, 0x40001}, {1, true, 640, 480, 0x240001}, {2, true, 720, 576, 0x240001},
                {3, false, 720, 576, 0x40001}, {0, false, 640, 480, 0x10001}, {4, true, 640, 480, 0x210001}};
  for (const auto& lCase : kCases) {
    tbhardware::VidletSAADecoder::Status lStatus;
    lStatus.mStandard = lCase.mStandard;
    lStatus.mFlags[7] = lCase.mInterlaced;
    // The camera picks its size and type while it is constructed, so each case needs a device that
    // has the status from the start.
    Start(true, &lStatus);
    {
      auto lCamera = Make(true);
      USHORT lWidth = 0, lHeight = 0;
      LONGLONG lType = 0;
      lCamera->GetSizeX(lWidth);
      lCamera->GetSizeY(lHeight);
      lCamera->GetPixelType(lType);
      EXPECT_EQ(lWidth, lCase.mWidth) << int(lCase.mStandard);
      EXPECT_EQ(lHeight, lCase.mHeight) << int(lCase.mStandard);
      EXPECT_EQ(lType, lCase.mType) << int(lCase.mStandard);
    }
    // The inner block has already destroyed the camera, so the grabber can be disconnected and
    // reused for the next case.
    TearDown();
  }
}

TEST_F(SAATest, ProgressiveModelStartsInGrayscale8) {
  Start(true);
  auto lCamera = Make(true, true);
  EXPECT_TRUE(lCamera->IsBWProgressive());
  LONGLONG lType = 0;
  lCamera->GetPixelType(lType);
  EXPECT_EQ(lType, 0x10001);
  EXPECT_EQ(lCamera->GetLimits().GetPixelTypeCount(), 2u);
  bool lProgressive = false;
  // lProgressive starts false, so a read that left it untouched would fail the next check.
  EXPECT_EQ(mGrabber.GetExtension(0x10).GetParameter(ULONG{1}, lProgressive), 0u);
  EXPECT_TRUE(lProgressive);
}

// One channel unless the grabber has several; a channel past the four chip addresses and a
// device without channels are refused.
TEST_F(SAATest, ChannelsComeFromTheDeviceAndStayWithinTheAddressTable) {
  Start(true);
  ASSERT_EQ(mGrabber.SetParameter(TB_GRABBER_VIDEO_CHANNELS, false, false), 0u);
  EXPECT_EQ(Make(true)->GetChannelCount(), 1);
  ASSERT_EQ(mGrabber.SetParameter(TB_GRABBER_VIDEO_CHANNELS, true, false), 0u);
  EXPECT_EQ(Make(true)->GetChannelCount(), 2);
  // The decoder number is this parameter plus the channel, and the table has entries 0 to 3:
  // channel 0 becomes 3 and fits, channel 1 becomes 4 and does not.
  ASSERT_EQ(mGrabber.SetParameter(TB_GRABBER_FIRST_VIDEO_CHANNEL, ULONG{3}, false), 0u);
  // Built directly because Make expects a camera without errors.
  TbCamVideoDecoderSAA lPast(&mGrabber, TbCamVideoDecoderSAA::Limits(true, false), false);
  EXPECT_EQ(lPast.GetErrorInfo(nullptr), TB_RESULT_DEVICE_ERROR) << "channel 1 would be decoder 4";
  // Back to 0, so that the next refusal can come only from the missing channels.
  ASSERT_EQ(mGrabber.SetParameter(TB_GRABBER_FIRST_VIDEO_CHANNEL, ULONG{0}, false), 0u);
  ASSERT_EQ(mGrabber.GetDevice().SetParameter(ULONG{TbDevice::ID_CHANNEL_COUNT}, USHORT{0}, false), 0u);
  TbCamVideoDecoderSAA lNone(&mGrabber, TbCamVideoDecoderSAA::Limits(true, false), false);
  EXPECT_EQ(lNone.GetErrorInfo(nullptr), TB_RESULT_DEVICE_ERROR);
}

}  // namespace
