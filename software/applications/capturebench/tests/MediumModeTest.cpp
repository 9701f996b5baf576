// Capture Bench in medium mode: the grabber it makes joins two devices, and an image grabbed
// into the channel's buffer is the whole image of both halves.
#include "TbChannel.h"
#include "TbGrabberMedium.h"
#include "TbImageBuffer.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"

namespace {

ULONG TestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

class MediumModeTest : public TrabonTest {};

TEST_F(MediumModeTest, GrabsTheWholeImageFromAPairOfDevices) {
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  WriteSetting("ShowOotionsOnStartup", 0);
  WriteSetting("Medium Mode", 1);
  std::unique_ptr<tbhardware::VidletUnit> lUnits[2];
  for (int i = 0; i < 2; ++i) {
    tbhardware::VidletSettings lSettings;
    lSettings.mAddress = TestAddress(static_cast<UCHAR>(65 + i));
    lSettings.mListenSetIP = false;
    lSettings.mModuleID = 1;
    lUnits[i] = std::make_unique<tbhardware::VidletUnit>(lSettings);
    ASSERT_EQ(lUnits[i]->Connect(0u), 0u);
    ASSERT_EQ(lUnits[i]->GetGrabber().SetImageSize(64, 32, 1), 0u);
    lUnits[i]->WriteRegister(tbhardware::VidletImageGenerator::REGISTER_MEDIUM_LAYOUT,
                             ULONG{TbGrabberMedium::MODE_HALF_LINE});
  }
  {
    TbTestApp lApp(mFolder);
    for (auto& lUnit : lUnits) {
      lApp.GetConfig().AddDevice();
      lApp.GetConfig().SetAddress(("[" + tbhardware::FormatIPv4(lUnit->GetAddress()) + "]").c_str());
      lApp.GetConfig().SetAccessMode(TbConfig::MODE_UDP);
      lApp.GetConfig().SetAnswerTimeout(1000);
      lApp.GetConfig().SetRequestTimeout(2000);
      lApp.GetConfig().SetFirstPacketTimeout(2000);
    }
    lApp.GetConfig().GoFirst();
    int lChecked = 0;
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      TbGrabber& lGrabber = *lApp.GetGrabber();
      ASSERT_NE(dynamic_cast<TbGrabberMedium*>(&lGrabber), nullptr);
      ASSERT_EQ(lGrabber.Connect(lApp.GetConfig(), 0), 0u);
      TbImageBuffer& lBuffer = lApp.GetImageBuffer(TbChannel(0));
      ASSERT_EQ(lBuffer.SetCapacity(128, 32, 0x10001), 0u);
      ASSERT_EQ(lBuffer.SetQueueSize(4), 0u);
      ASSERT_EQ(lGrabber.StartGrabbing(TbChannel(0), lBuffer, 0), 0u);
      // The first image may be one the devices made before the grabber set them up.
      for (int i = 0; i < 4; ++i) {
        const UCHAR* lImage = nullptr;
        ULONG lSize = 0;
        ASSERT_EQ(lBuffer.LockForRead(&lImage, &lSize, 0), 0u);
        const ULONG lBlockID = lImage[0] | (lImage[1] << 8) | (lImage[2] << 16) | (static_cast<ULONG>(lImage[3]) << 24);
        if (i > 0) {
          EXPECT_TRUE(tbhardware::VidletImageGenerator::CheckFrame(lImage, lSize, lBlockID, nullptr));
          ++lChecked;
        }
        lBuffer.SignalReadEnd();
      }
      ASSERT_EQ(lGrabber.StopGrabbing(TbChannel(0)), 0u);
      aSheet.MenuCommand(ID_APP_EXIT);
    });
    lApp.InitInstance();
    EXPECT_TRUE(lApp.IsMediumMode());
    EXPECT_EQ(lChecked, 3);
  }
  for (auto& lUnit : lUnits) lUnit->Disconnect();
}

}  // namespace
