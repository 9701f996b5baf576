// The TVP5145 chip model: its register map, the status its signal gives, and its fitting by
// name on a unit (`vidlet-device --decoder`).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VidletTVP5145Chip.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"

namespace {

using tbhardware::VidletTVP5145Chip;

TEST(TVP5145Chip, KeepsWritesAndAnswersStatusFromTheSignal) {
  VidletTVP5145Chip lChip;
  lChip.SetPointer(0x09);
  lChip.Write(0x40);
  lChip.Write(0x50);  // the pointer moves on: register 0x0A
  EXPECT_EQ(lChip.Value(0x09), 0x40);
  EXPECT_EQ(lChip.Value(0x0A), 0x50);
  lChip.SetPointer(0x81);
  lChip.Write(0x00);  // a status register takes no write
  // 0x2E is the default status of Signal, which shows that the write of 0x00 had no effect.
  EXPECT_EQ(lChip.Value(0x81), 0x2E);
  VidletTVP5145Chip::Signal lSignal;
  lSignal.mStatus = 0x01;
  lSignal.mGain = 0xC0;
  lSignal.mStandard = 0x02;
  lChip.SetSignal(lSignal);
  const struct {
    UCHAR mRegister;
    UCHAR mValue;
  } kStatus[] = {{0x81, 0x01}, {0x83, 0xC0}, {0x88, 0x02}};
  for (const auto& lCase : kStatus) {
    // The pointer is set for each register because the three are not adjacent and each read moves
    // it on.
    lChip.SetPointer(lCase.mRegister);
    EXPECT_EQ(lChip.Read(), lCase.mValue) << int(lCase.mRegister);
  }
  // The ignored write to 0x81 is in the trace as well, while reads and calls of Value leave none.
  EXPECT_EQ(lChip.GetWrites(), (std::vector<VidletTVP5145Chip::Transfer>{{0x09, 0x40}, {0x0A, 0x50}, {0x81, 0x00}}));
  lChip.PowerOn();
  EXPECT_EQ(lChip.Value(0x09), 0);
  EXPECT_EQ(lChip.GetPowerOnCount(), 1u);
}

TEST(TVP5145Chip, IsFittedByNameOnTheBusOrBehindTheController) {
  for (const char* lName : {"TVP5145", "TVP5145 controller"}) {
    // Runs each name through the same option parsing as the command line, so a name must be
    // registered to get past the assertion below.
    std::vector<std::string> lArguments = {"--decoder", lName};
    tbhardware::VidletUnitOptions lOptions;
    std::string lError;
    ASSERT_TRUE(tbhardware::TakeVidletUnitOptions(lArguments, lOptions, lError)) << lError;
    EXPECT_EQ(lOptions.mDecoder, lName);
    tbhardware::VidletSettings lSettings;
    lSettings.mListenSetIP = false;
    tbhardware::VidletUnit lUnit(lSettings);
    {
      // Fits the decoder named in the options. It ends with this inner block, so the check after
      // it sees the bus once the chip is detached.
      tbhardware::VidletUnitPeripherals lPeripherals(lUnit, lOptions);
      UCHAR lValue = 0;
      // The bus must find the chip under the plain name and miss it under the controller name.
      EXPECT_EQ(lUnit.GetI2CBus().GetRegister(VidletTVP5145Chip::ADDRESS, 0x81, lValue),
                std::string(lName) == "TVP5145")
          << lName;
    }
    EXPECT_TRUE(lUnit.GetI2CBus().IsEmpty());
  }
  // An unknown name already fails in parsing, before a unit exists, and the error must point to
  // "--decoder list".
  std::vector<std::string> lArguments = {"--decoder", "SAA 7000"};
  tbhardware::VidletUnitOptions lOptions;
  std::string lError;
  EXPECT_FALSE(tbhardware::TakeVidletUnitOptions(lArguments, lOptions, lError));
  EXPECT_NE(lError.find("--decoder list"), std::string::npos) << lError;
}

}  // namespace
