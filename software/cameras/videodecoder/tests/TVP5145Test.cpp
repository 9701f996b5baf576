// The TVP5145 camera against its chip model on a decoder module of the device stand-in, on
// both register paths: the start-up, the update's registers, the source registers and the
// reset.
#include <utility>
#include <vector>

#include "DecoderTestSupport.h"
#include "TbCamVideoDecoder.h"
#include "TbResultCodes.h"

namespace {

using Writes = std::vector<tbhardware::VidletTVP5145Chip::Transfer>;

// The expected register and value pairs in the order sent. Only the value for 0x0D depends on the
// register path, so the caller passes it in. Both the first start-up and a later reset are
// compared with this list, so a change in the sequence has to be made here as well.
Writes StartWrites(UCHAR aOutputControl) {
  return {{0x7F, 0x00}, {0xC2, 0x05}, {0xC0, 0xFF}, {0x0D, aOutputControl},
          {0x03, 0x9B}, {0x01, 0x15}, {0x1A, 0x08}, {0x25, 0x01}};
}

// Both paths: on the I2C bus (third init value 0x84) and behind the controller (0x80).
class TVP5145Test : public DecoderTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter picks the path for the whole test: false is the I2C bus, true is the controller.
  // OutputControl uses the same parameter, so the two stay in step.
  void SetUp() override { Start(7, GetParam()); }
  std::unique_ptr<TbCamVideoDecoder> Make() {
    auto lCamera = std::make_unique<TbCamVideoDecoder>(&mGrabber, TbCamVideoDecoder::Limits(),
                                                       TbCamVideoDecoder::InputsOfModule(7), false);
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
    return lCamera;
  }
  UCHAR OutputControl() const { return GetParam() ? 0x80 : 0x84; }
};

TEST_P(TVP5145Test, StartsWithOneResetPulseAndTheInitialisationSequence) {
  auto lCamera = Make();
  EXPECT_EQ(mUnit->GetDecoderPort().GetResetCount(), 1u);
  EXPECT_EQ(mChip.GetPowerOnCount(), 1u);
  EXPECT_EQ(mChip.GetWrites(), StartWrites(OutputControl()));
  EXPECT_EQ(DeviceRegister(0x68), 0u) << "the reset line is released";
  // 0xEE is no input number, so a getter that leaves its argument alone is noticed.
  UCHAR lSource = 0xEE;
  lCamera->GetVideoSource(lSource);
  EXPECT_EQ(lSource, 0) << "the chip powers on with input 0";
}

TEST_P(TVP5145Test, UpdateWritesEveryRegisterInOrderAndTheSourceOnlyWhenItChanged) {
  auto lCamera = Make();
  // Drops the start-up writes, so the comparison below covers the update alone.
  mChip.ClearWrites();
  ASSERT_EQ(lCamera->SetColorKiller(2), 0u);
  ASSERT_EQ(lCamera->SetColorKillerThreshold(-30), 0u);
  ASSERT_EQ(lCamera->SetOperatingMode(3), 0u);
  ASSERT_EQ(lCamera->SetLuminanceFilter(1), 0u);
  ASSERT_EQ(lCamera->SetGain(1, 3), 0u);
  ASSERT_EQ(lCamera->SetVideoMode(12), 0u);
  ASSERT_EQ(lCamera->SetTrapFilterSelect(3), 0u);
  ASSERT_EQ(lCamera->SetBrightness(10), 0u);
  ASSERT_EQ(lCamera->SetColorSaturation(20), 0u);
  ASSERT_EQ(lCamera->SetContrast(30), 0u);
  ASSERT_EQ(lCamera->SetHue(90), 0u);
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  // The values show how settings become register contents. Register 0x06 holds 0x5F: the low five
  // bits are 0x1F, the code of threshold -30, and the bits above them hold color killer 2.
  // Register 0x0B holds 0x3F, the code of hue 90. The order counts, since whole vectors are
  // compared.
  const Writes lRest = {{0x28, 12}, {0x02, 0x30}, {0x06, 0x5F}, {0x08, 0x4C}, {0x0E, 3},
                        {0x09, 10}, {0x0A, 20},   {0x0C, 30},   {0x0B, 0x3F}};
  // The source comes before all other registers. Register 0x00 is written twice, first 1 and then
  // the select value 0, so only the second value remains in the chip.
  Writes lFirst = {{0x20, 0}, {0x00, 1}, {0x00, 0}};
  lFirst.insert(lFirst.end(), lRest.begin(), lRest.end());
  EXPECT_EQ(mChip.GetWrites(), lFirst);
  EXPECT_EQ(DeviceRegister(0x7C), 0u);

  // Composite inputs are skipped once written; S-Video inputs are written every time.
  mChip.ClearWrites();
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u);
  EXPECT_EQ(mChip.GetWrites(), lRest);
  ASSERT_EQ(lCamera->SetVideoSource(6, false), 0u);
  ASSERT_EQ(lCamera->SetAutoCropping(true), 0u);
  // Two identical rounds are needed: the first would also pass if the source were written only on
  // a change, the second shows that input 6 is written again without one.
  for (int lRound = 0; lRound < 2; ++lRound) {
    mChip.ClearWrites();
    ASSERT_EQ(lCamera->UpdateToCamera(false), 0u);
    Writes lExpected = {{0x20, 2}, {0x00, 1}, {0x00, 0}};
    lExpected.insert(lExpected.end(), lRest.begin(), lRest.end());
    EXPECT_EQ(mChip.GetWrites(), lExpected) << lRound;
  }
  EXPECT_EQ(DeviceRegister(0x7C), 0x80000000u);
}

TEST_P(TVP5145Test, EveryInputReachesTheChipAndReadsBack) {
  auto lCamera = Make();
  // Going through each input number checks the path out (source to registers) and the path back
  // (registers to source) against the same tables.
  for (UCHAR lSource = 0; lSource < TbCamVideoDecoder::SOURCE_COUNT; ++lSource) {
    ASSERT_EQ(lCamera->SetVideoSource(lSource, true), 0u) << int(lSource);
    UCHAR lMode = 0, lSelect = 0;
    TbCamVideoDecoder::RegistersOfSource(lSource, lMode, lSelect);
    EXPECT_EQ(mChip.Value(0x20), lMode) << int(lSource);
    EXPECT_EQ(mChip.Value(0x00), lSelect) << int(lSource);
    // The argument works in both directions: the high byte names the register, and the low byte
    // comes back with its value. 0x2000 asks for register 0x20 and 0x0000 for register 0x00. The
    // casts to UCHAR below drop the register number again.
    USHORT lMode2 = 0x2000, lSelect2 = 0x0000;
    ASSERT_EQ(lCamera->GetParameter(TbString("tvp5145_register"), lMode2), 0u);
    ASSERT_EQ(lCamera->GetParameter(TbString("tvp5145_register"), lSelect2), 0u);
    EXPECT_EQ(TbCamVideoDecoder::SourceOfRegisters(static_cast<UCHAR>(lMode2), static_cast<UCHAR>(lSelect2)),
              lSource);
  }
}

TEST_P(TVP5145Test, RawRegisterKeyWritesAndReadsOneChipRegister) {
  auto lCamera = Make();
  // 0x0A80 means register 0x0A with value 0x80.
  ASSERT_EQ(lCamera->SetParameter(TbString("tvp5145_register"), USHORT{0x0A80}), 0u);
  EXPECT_EQ(mChip.Value(0x0A), 0x80);
  USHORT lValue = 0x8100;
  ASSERT_EQ(lCamera->GetParameter(TbString("tvp5145_register"), lValue), 0u);
  EXPECT_EQ(lValue, 0x812E) << "status register 0x81 as the signal gives it";
}

TEST_P(TVP5145Test, ResetPulsesAgainAndKeepsTheRememberedSource) {
  auto lCamera = Make();
  // This update writes input 0 and makes the camera remember it. Without it the update after the
  // reset would write the source registers, and the last check would fail.
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u);
  mChip.ClearWrites();
  ASSERT_EQ(lCamera->ResetCamera(), 0u);
  EXPECT_EQ(mUnit->GetDecoderPort().GetResetCount(), 2u);
  EXPECT_EQ(mChip.GetWrites(), StartWrites(OutputControl()));
  mChip.ClearWrites();
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u);
  // With the source skipped, the update begins at 0x28, the first register after the source group.
  EXPECT_EQ(mChip.GetWrites().front(), (tbhardware::VidletTVP5145Chip::Transfer{0x28, 0}))
      << "the input registers stay skipped after a reset";
}

TEST_P(TVP5145Test, MulticastSlaveTouchesNoRegister) {
  // Must come before Make, as the constructor itself resets and initialises the chip on any camera
  // that is not a slave.
  SetMulticastSlave();
  auto lCamera = Make();
  EXPECT_EQ(mUnit->GetDecoderPort().GetResetCount(), 0u);
  // On a slave the reset and the update report success although they do nothing, so callers need
  // no special case.
  EXPECT_EQ(lCamera->ResetCamera(), 0u);
  EXPECT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorText(*lCamera);
  EXPECT_TRUE(mChip.GetWrites().empty());
}

// The lambda names the two instances, so test output says I2C or Controller instead of an index.
INSTANTIATE_TEST_SUITE_P(Paths, TVP5145Test, ::testing::Values(false, true),
                         [](const auto& aInfo) { return aInfo.param ? "Controller" : "I2C"; });

class TVP5145ControllerTest : public DecoderTest {
 protected:
  void SetUp() override { Start(7, true); }
};

// A slow controller is waited for below register 0x90; from 0x90 on the status is read once.
TEST_F(TVP5145ControllerTest, WaitsForTheTransferBelow0x90Only) {
  VideoDecoderRegister lPath;
  // The port reports the transfer as done on the fifth status read, so a write that waits needs 5
  // reads and one that does not wait needs 1.
  mUnit->GetDecoderPort().SetStatusReads(5);
  // The counter is never reset, so each check works with the difference from a value taken just
  // before the access.
  ULONG lBefore = mUnit->GetDecoderPort().GetStatusReadCount();
  ASSERT_EQ(lPath.Write(mGrabber, 0x5C, 0x28, 7), 0u);
  EXPECT_EQ(mUnit->GetDecoderPort().GetStatusReadCount() - lBefore, 5u);
  lBefore = mUnit->GetDecoderPort().GetStatusReadCount();
  ASSERT_EQ(lPath.Write(mGrabber, 0x5C, 0xC2, 5), 0u);
  EXPECT_EQ(mUnit->GetDecoderPort().GetStatusReadCount() - lBefore, 1u);
  EXPECT_EQ(DeviceRegister(0x10C), 0u) << "acknowledged although not done";
}

TEST_F(TVP5145ControllerTest, FailsOnTheErrorBitAndAfterAHundredReadsNeverDone) {
  VideoDecoderRegister lPath;
  mUnit->GetDecoderPort().SetNeverDone(true);
  // The limit of 100 reads keeps an access from hanging when the controller never reports done.
  ULONG lBefore = mUnit->GetDecoderPort().GetStatusReadCount();
  EXPECT_EQ(lPath.Write(mGrabber, 0x5C, 0x28, 7), TB_RESULT_DEVICE_ERROR);
  EXPECT_EQ(mUnit->GetDecoderPort().GetStatusReadCount() - lBefore, 100u);
  mUnit->GetDecoderPort().SetNeverDone(false);
  mUnit->GetDecoderPort().SetFailing(true);
  lBefore = mUnit->GetDecoderPort().GetStatusReadCount();
  // A failed read must leave the caller's value alone. 0x55 is a recognisable start value for that
  // check.
  UCHAR lValue = 0x55;
  EXPECT_EQ(lPath.Read(mGrabber, 0x5C, 0x81, lValue), TB_RESULT_DEVICE_ERROR);
  EXPECT_EQ(lValue, 0x55);
  // The error bit ends the wait at the first read, unlike a transfer that is merely not done,
  // which uses up all 100.
  EXPECT_EQ(mUnit->GetDecoderPort().GetStatusReadCount() - lBefore, 1u);
  EXPECT_EQ(DeviceRegister(0x10C), 0x10u) << "an error is not acknowledged";
  // A camera whose chip never answers gives up after three attempts.
  TbCamVideoDecoder lCamera(&mGrabber, TbCamVideoDecoder::Limits(), TbCamVideoDecoder::InputsOfModule(7), false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_DEVICE_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not initialize video controller!");
  // The port's reset count starts at 0 here, since the accesses above used the register path
  // without a camera. Each attempt pulses the reset once, which gives 3.
  EXPECT_EQ(mUnit->GetDecoderPort().GetResetCount(), 3u);
}

TEST(TVP5145Tables, CodesAndInputs) {
  const struct {
    char mThreshold;
    UCHAR mCode;
  } kThresholds[] = {{-18, 0}, {-24, 15}, {-30, 31}};
  // The threshold runs downwards: -18 gives 0 and -30 gives 31. Halfway, at -24, 31 * 6 / 12 =
  // 15.5 is cut to 15.
  for (const auto& lCase : kThresholds) EXPECT_EQ(TbCamVideoDecoder::ThresholdCode(lCase.mThreshold), lCase.mCode);
  const struct {
    int mHue;
    UCHAR mCode;
  } kHues[] = {{90, 0x3F}, {-90, 0xC0}, {0, 0}, {127, 0x59}, {-128, 0xA5}, {180, 0x7F}, {-180, 0x80}};
  // The cases fit a scale of 127/180 for positive and 128/180 for negative hues, cut towards zero.
  // 127 gives 89.6, so 89 or 0x59. -128 gives -91.02, so -91, which is 0xA5 as a byte.
  for (const auto& lCase : kHues) EXPECT_EQ(TbCamVideoDecoder::HueCode(lCase.mHue), lCase.mCode) << lCase.mHue;
  // The component inputs read back as written; nothing else decodes to them.
  for (UCHAR lSource = 0; lSource < TbCamVideoDecoder::SOURCE_COUNT; ++lSource) {
    UCHAR lMode = 0, lSelect = 0;
    TbCamVideoDecoder::RegistersOfSource(lSource, lMode, lSelect);
    EXPECT_EQ(TbCamVideoDecoder::SourceOfRegisters(lMode, lSelect), lSource);
  }
  // A register pair that belongs to no input decodes to 0, so the result alone does not tell it
  // from input 0.
  EXPECT_EQ(TbCamVideoDecoder::SourceOfRegisters(2, 4), 0) << "component select under S-Video mode 2";
  const TbCamVideoDecoderInputList lModule2 = TbCamVideoDecoder::InputsOfModule(2);
  ASSERT_EQ(lModule2.GetInputCount(), 4u);
  const UCHAR kNumbers[] = {0, 2, 6, 14};
  for (ULONG i = 0; i < 4; ++i) EXPECT_EQ(lModule2.GetInputNumber(i), kNumbers[i]);
  EXPECT_EQ(lModule2.FindPosition(6), 2u);
  // An input that is not in the list gives the list's length, 4 here, as its position. Callers
  // must compare with the count before using it as an index.
  EXPECT_EQ(lModule2.FindPosition(1), 4u);
}

// The list sorts by input number, not by order of insertion: 5 then 2 ends up as 2, 5. Adding 5
// again replaces its name and leaves the count at 2.
TEST(TVP5145Tables, InputListKeepsNumberOrderAndRenames) {
  TbCamVideoDecoderInputList lList;
  lList.push_back(5, TbString("x"));
  lList.push_back(2, TbString("y"));
  EXPECT_EQ(lList.GetInputNumber(0), 2);
  EXPECT_EQ(std::string(lList.GetInputName(1).c_str_ascii()), "x");
  lList.push_back(5, TbString("z"));
  EXPECT_EQ(lList.GetInputCount(), 2u);
  EXPECT_EQ(std::string(lList.GetInputName(1).c_str_ascii()), "z");
}

}  // namespace
