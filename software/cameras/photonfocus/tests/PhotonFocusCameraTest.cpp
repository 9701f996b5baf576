// The Photonfocus camera class against the MV-D1024 camera model, through pfserial, pfcamwrap
// and pfcam_mv1024: what the constructor reads, what an update sends, failures and the reset.
#include <functional>

#include "PhotonFocusTestSupport.h"
#include "VidletSerialFaults.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;

// The camera's state before the camera object opens it, and what the object then holds.
struct OpenCase {
  const char* mName;
  int mModel;
  std::function<void(PhotonFocusTest&)> mPreset;
  std::function<void(TbPhotonFocusProbe&)> mCheck;
};


class PhotonFocusOpenTable : public PhotonFocusTest {};

TEST_F(PhotonFocusOpenTable, ReadsTheCameraIntoItsSettings) {
  const OpenCase lCases[] = {
      {"exposure 3 us is raised to the minimum", 28, [](PhotonFocusTest& aTest) { aTest.Preset24(MV_EXPOSURE, 120); },
       [](TbPhotonFocusProbe& aCamera) {
         ULONG lExposure = 0;
         aCamera.GetExposureTime(lExposure);
         EXPECT_EQ(lExposure, 6u);
       }},
      {"exposure 700000 us is cut to the maximum", 80,
       [](PhotonFocusTest& aTest) {
         aTest.PresetHeader(2, 8);
         aTest.Preset24(MV_EXPOSURE, 14000000);
       },
       [](TbPhotonFocusProbe& aCamera) {
         ULONG lExposure = 0;
         aCamera.GetExposureTime(lExposure);
         EXPECT_EQ(lExposure, 500000u);
       }},
      {"frame rate 50000 on the -80 is cut to 37000", 80,
       [](PhotonFocusTest& aTest) {
         aTest.PresetHeader(2, 8);
         aTest.Preset24(MV_FRAME, 400);  // 20 us at 50 ns a tick
       },
       [](TbPhotonFocusProbe& aCamera) {
         double lRate = 0.0;
         aCamera.GetFrameRate(lRate);
         EXPECT_DOUBLE_EQ(lRate, 37000.0);
       }},
      {"frame time 0.8 s gives 1.25", 80,
       [](PhotonFocusTest& aTest) {
         aTest.PresetHeader(2, 8);
         aTest.Preset24(MV_FRAME, 16000000);
       },
       [](TbPhotonFocusProbe& aCamera) {
         double lRate = 0.0;
         aCamera.GetFrameRate(lRate);
         EXPECT_NEAR(lRate, 1.25, 1e-4);
       }},
      {"ADC 10 on the -28 is 10-bit grey", 28,
       [](PhotonFocusTest& aTest) {
         aTest.PresetHeader(1, 10);
         aTest.Peer().SetRegister(MV_MODE, 0x08);
       },
       [](TbPhotonFocusProbe& aCamera) {
         LONGLONG lType = 0;
         aCamera.GetPixelType(lType);
         EXPECT_EQ(lType, 0x10002);
       }},
      {"no 10 bits on two taps: 8-bit grey", 80,
       [](PhotonFocusTest& aTest) {
         aTest.PresetHeader(2, 10);
         aTest.Peer().SetRegister(MV_MODE, 0x08);
       },
       [](TbPhotonFocusProbe& aCamera) {
         LONGLONG lType = 0;
         aCamera.GetPixelType(lType);
         EXPECT_EQ(lType, 0x10001);
       }},
      {"a line pause never answered keeps its default", 28,
       [](PhotonFocusTest& aTest) {
         aTest.Peer().SetRegister(MV_LINE_PAUSE, 20);
         aTest.Peer().AddFault(VidletSerialFault::On(VidletBytes{MV_LINE_PAUSE}).NoAnswer());
       },
       [](TbPhotonFocusProbe& aCamera) {
         USHORT lPause = 99;
         aCamera.GetLinePause(lPause);
         EXPECT_EQ(lPause, 0u);
       }},
  };
  for (const OpenCase& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    Renew();
    lCase.mPreset(*this);
    auto lCamera = Open(lCase.mModel);
    ASSERT_NE(lCamera->GetCameraHandle(), nullptr) << ErrorText(*lCamera);
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u);
    lCase.mCheck(*lCamera);
  }
}

TEST_F(PhotonFocusTest, WindowWidthIsCutToAMultipleOfFour) {
  // Corners x0, y0, x1, y1 in registers 24 to 31: a window 1022 wide and 500 high at (2, 3).
  const USHORT lCorners[] = {2, 3, 1023, 502};
  for (ULONG lAt = 0; lAt < 4; ++lAt) {
    Peer().SetRegister(24 + 2 * lAt, static_cast<UCHAR>(lCorners[lAt]));
    Peer().SetRegister(25 + 2 * lAt, static_cast<UCHAR>(lCorners[lAt] >> 8));
  }
  auto lCamera = Open(28);
  USHORT lSizeX = 0, lSizeY = 0, lOffsetX = 0, lOffsetY = 0;
  lCamera->GetSizeX(lSizeX);
  lCamera->GetSizeY(lSizeY);
  lCamera->GetOffsetX(lOffsetX);
  lCamera->GetOffsetY(lOffsetY);
  EXPECT_EQ(lSizeX, 1020u);
  EXPECT_EQ(lSizeY, 500u);
  EXPECT_EQ(lOffsetX, 2u);
  EXPECT_EQ(lOffsetY, 3u);
}

// A 10-bit camera on two taps is shown 8 bits, and the first update sets the camera to them.
TEST_F(PhotonFocusTest, TenBitsOnTwoTapsAreSetBackToEight) {
  PresetHeader(2, 10);
  Peer().SetRegister(MV_MODE, 0x08);
  auto lCamera = Open(80);
  TakeReceived();
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u) << ErrorText(*lCamera);
  EXPECT_TRUE(Writes(TakeReceived(), MV_MODE));
  EXPECT_EQ(Peer().GetRegister(MV_MODE) & 0x0C, 0);
}

// A read that failed leaves its setting unknown: the first update sends it.
TEST_F(PhotonFocusTest, AFailedReadIsSentByTheFirstUpdate) {
  Peer().SetRegister(MV_LINE_PAUSE, 20);
  Peer().AddFault(VidletSerialFault::On(VidletBytes{MV_LINE_PAUSE}).NoAnswer().Times(3));
  auto lCamera = Open(28);
  ASSERT_NE(lCamera->GetCameraHandle(), nullptr);
  USHORT lPause = 99;
  lCamera->GetLinePause(lPause);
  ASSERT_EQ(lPause, 0u);
  // Nothing changed, yet the line pause the camera may not hold goes.
  TakeReceived();
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(WritesIn(TakeReceived()), std::vector<ULONG>{MV_LINE_PAUSE});
  EXPECT_NE(Peer().GetRegister(MV_LINE_PAUSE), 20);  // the camera took the default, as it corrects it
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u);
  EXPECT_TRUE(WritesIn(TakeReceived()).empty());
}

TEST_F(PhotonFocusTest, UpdatesSendOnlyWhatChanged) {
  auto lCamera = Open(28);
  ASSERT_NE(lCamera->GetCameraHandle(), nullptr) << ErrorText(*lCamera);
  TakeReceived();
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(WritesIn(TakeReceived()), std::vector<ULONG>{});
  ASSERT_EQ(lCamera->SetLinePause(40), 0u);
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u);
  EXPECT_TRUE(Writes(TakeReceived(), MV_LINE_PAUSE));
  EXPECT_EQ(Peer().GetRegister(MV_LINE_PAUSE), 40);
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u);
  EXPECT_EQ(WritesIn(TakeReceived()), std::vector<ULONG>{});
  // Forced: every setting again, but no table.
  EXPECT_EQ(lCamera->InternalUpdate(true), 0u) << ErrorText(*lCamera);
  const std::vector<UCHAR> lForced = TakeReceived();
  EXPECT_TRUE(Writes(lForced, MV_LINE_PAUSE));
  EXPECT_TRUE(Writes(lForced, MV_EXPOSURE));
  EXPECT_FALSE(Writes(lForced, MV_HOLD));
}

// The 10-bit forms set the camera to 10 bits and leave the table switch alone.
TEST_F(PhotonFocusTest, TenBitFormsSendTheResolutionAndNoTableSwitch) {
  for (LONGLONG lType : {0x410002LL, 0x110002LL}) {
    SCOPED_TRACE(lType);
    Renew();
    PresetHeader(1, 10);
    auto lCamera = Open(28);
    ASSERT_EQ(lCamera->SetPixelType(lType), 0u);
    ASSERT_EQ(lCamera->SetLUTEnabled(true), 0u);
    EXPECT_EQ(lCamera->LocalUpdate(false), 0u) << ErrorText(*lCamera);
    // 10 bits is field 0x08; the table switch would have made it 0x0C.
    EXPECT_EQ(Peer().GetRegister(MV_MODE) & 0x0C, 0x08);
  }
}

// A refused write is reported with the library's text and sent again by the next update.
TEST_F(PhotonFocusTest, ARefusedSetIsReportedAndRetried) {
  auto lCamera = Open(28);
  ASSERT_EQ(lCamera->SetLinePause(50), 0u);
  ASSERT_EQ(lCamera->SetSkim(true), 0u);
  Peer().AddFault(VidletSerialFault::On(VidletBytes{0x40 | MV_LINE_PAUSE}).Refuse().Times(1));
  TakeReceived();
  EXPECT_EQ(lCamera->LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_FALSE(ErrorText(*lCamera).empty());
  EXPECT_EQ(lCamera->GetCameraState().mLinePause, 8u);  // the camera's, not the refused one
  EXPECT_TRUE(lCamera->GetCameraState().mSkim);          // the rest went on
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(Peer().GetRegister(MV_LINE_PAUSE), 50);
  EXPECT_EQ(lCamera->InternalUpdate(false), 0u);
}

TEST_F(PhotonFocusTest, ActiveTableIsWrittenWithItsCode) {
  for (bool lNonVolatile : {false, true}) {
    SCOPED_TRACE(lNonVolatile);
    Renew();
    auto lCamera = Open(28);
    ASSERT_EQ(lCamera->GetLUTCount(), 4u);
    std::vector<UCHAR> lStored;
    for (ULONG lAt = 0; lAt < 2048; ++lAt) lStored.push_back(Peer().GetStoredTableByte(lAt));
    TbPhotonFocusCamera::Table lTable{};
    for (size_t lAt = 0; lAt < lTable.size(); ++lAt) lTable[lAt] = static_cast<UCHAR>(255 - lAt / 4);
    ASSERT_EQ(lCamera->SetLUTData(1, lTable.data()), 0u);
    ASSERT_EQ(lCamera->SetActiveLUT(1), 0u);
    ASSERT_EQ(lCamera->SetNonVolatileLUT(lNonVolatile), 0u);
    EXPECT_EQ(lCamera->LocalUpdate(false), 0u) << ErrorText(*lCamera);
    EXPECT_EQ(Peer().GetActiveTable(), 1u);
    std::vector<UCHAR> lAfter;
    for (ULONG lAt = 0; lAt < 2048; ++lAt) lAfter.push_back(Peer().GetStoredTableByte(lAt));
    if (lNonVolatile) {
      EXPECT_NE(lAfter, lStored);
    } else {
      const std::vector<UCHAR> lWorking = Peer().GetTable(1);
      EXPECT_TRUE(std::equal(lTable.begin(), lTable.end(), lWorking.begin()));
      EXPECT_EQ(lAfter, lStored);
    }
    // Sent once: the next update leaves the table alone.
    TakeReceived();
    EXPECT_EQ(lCamera->LocalUpdate(false), 0u);
    EXPECT_FALSE(Writes(TakeReceived(), MV_HOLD));
  }
}

// A table the camera refuses is reported, kept out of the copy and sent again next time.
TEST_F(PhotonFocusTest, ARefusedTableIsReportedAndSentAgain) {
  auto lCamera = Open(28);
  TbPhotonFocusCamera::Table lTable{};
  lTable.fill(0x3C);
  ASSERT_EQ(lCamera->SetLUTData(0, lTable.data()), 0u);
  // The table's first data byte (register 8 through the data port) is refused.
  Peer().AddFault(VidletSerialFault::On(VidletBytes{0x40 | 8}).Refuse().Times(1));
  EXPECT_EQ(lCamera->LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(*lCamera), pfGetErrorString(PF_ERR_NOT_ACKNOWLEDGED));
  EXPECT_NE(lCamera->GetCameraState().mLUTData[0], lTable);
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(Peer().GetTable(0)[1023], 0x3C);
  EXPECT_EQ(lCamera->GetCameraState().mLUTData[0], lTable);
}

// After a reset the camera holds its saved settings: the next update sends everything.
TEST_F(PhotonFocusTest, ResetMakesTheNextUpdateSendEverything) {
  auto lCamera = Open(28);
  ASSERT_EQ(lCamera->SetLinePause(60), 0u);
  ASSERT_EQ(lCamera->LocalUpdate(false), 0u);
  EXPECT_EQ(Peer().GetRegister(MV_LINE_PAUSE), 60);
  EXPECT_EQ(lCamera->ResetCamera(), 0u);
  EXPECT_EQ(Peer().GetRegister(MV_LINE_PAUSE), 8);
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(Peer().GetRegister(MV_LINE_PAUSE), 60);
}

TEST_F(PhotonFocusTest, TableCountIsCappedAtFourAndAnAbsentOneIsNone) {
  PresetHeader(1, 8, 15);
  auto lCamera = Open(28);
  EXPECT_EQ(lCamera->GetLUTCount(), 4u);
  UCHAR lActive = 9;
  lCamera->GetActiveLUT(lActive);
  EXPECT_LT(lActive, 4);
  TbPhotonFocusCamera::Table lTable{};
  EXPECT_EQ(lCamera->SetLUTData(3, lTable.data()), 0u);
  EXPECT_EQ(lCamera->SetLUTData(4, lTable.data()), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(*lCamera), "Invalid active LUT selection");
}

TEST_F(PhotonFocusTest, SettersCheckTheirRanges) {
  auto lCamera = Open(28);
  EXPECT_EQ(lCamera->SetLinePause(300), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(*lCamera), "Invalid line pause, must be between 0 and 255.");
  EXPECT_EQ(lCamera->SetLinePause(255), 0u);
  TbString lText("unchanged");
  EXPECT_EQ(lCamera->GetVendor(lText), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lText, TbString("unchanged"));
  // By name: the table's entries reach the members.
  EXPECT_EQ(lCamera->SetParameter(TbString("LinePause"), static_cast<USHORT>(12)), 0u);
  USHORT lPause = 0;
  lCamera->GetLinePause(lPause);
  EXPECT_EQ(lPause, 12u);
  EXPECT_EQ(lCamera->SetParameter(TbString("Skim"), true), 0u);
  bool lSkim = false;
  lCamera->GetSkim(lSkim);
  EXPECT_TRUE(lSkim);
}

TEST_F(PhotonFocusTest, MulticastSlaveNeverTalksToTheCamera) {
  Device().SetMulticastSlave(true);
  auto lCamera = Open(28);
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera->GetCameraHandle(), nullptr);
  EXPECT_EQ(lCamera->LocalUpdate(true), 0u);
  EXPECT_EQ(lCamera->ResetCamera(), TB_RESULT_NOT_SUPPORTED);
  EXPECT_TRUE(Peer().GetReceived().empty());
}

// The camera keeps what the first opening left in its registers (the EEPROM address among
// them): the dispatcher's probe still finds it, so a camera made again opens it again.
TEST_F(PhotonFocusTest, ACameraClosedOnceIsOpenedAgain) {
  for (int lRound = 0; lRound < 2; ++lRound) {
    SCOPED_TRACE(lRound);
    auto lCamera = Open(28);
    ASSERT_NE(lCamera->GetCameraHandle(), nullptr) << ErrorText(*lCamera);
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
  }
}

// The even-parity models set the line to even parity before opening; only a camera at even
// parity answers them, and only a camera at no parity answers the others.
TEST(PhotonFocusParityTest, EvenModelsTalkOnlyToEvenCameras) {
  tbplatform::VirtualClockScope lClock{tbplatform::ClockMode::VirtualAuto};
  tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
  for (bool lCameraEven : {false, true}) {
    for (bool lModelEven : {false, true}) {
      SCOPED_TRACE(std::to_string(lCameraEven) + std::to_string(lModelEven));
      PhotonFocusRig lRig(1, lCameraEven);
      TbPhotonFocusProbe lCamera(&lRig.mGrabber, LimitsOf(28), TbString("Photon Focus MV-D1024-28"), lModelEven);
      EXPECT_EQ(lRig.mDevice.GetPortConfig(1), lModelEven ? "8E1-9600" : "8N1-9600");
      if (lCameraEven == lModelEven) {
        EXPECT_NE(lCamera.GetCameraHandle(), nullptr);
        EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
      } else {
        EXPECT_EQ(lCamera.GetCameraHandle(), nullptr);
        EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
        EXPECT_EQ(ErrorText(lCamera), "Could not communicate with camera");
      }
    }
  }
  SetParity(2);
  tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
}

}  // namespace
