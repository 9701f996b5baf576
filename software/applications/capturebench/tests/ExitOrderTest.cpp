// The end of a run while images stream: acquisition and display stop on every channel before
// camera, grabber and buffers go (the sanitizer pass sees any write into a freed buffer).
#include "TbChannel.h"
#include "TbImageBuffer.h"
#include "TbParameterAccess.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"
#include "VidletUnit.h"

namespace {

class ExitOrderTest : public TrabonTest {};

TEST_F(ExitOrderTest, ChannelsThatGrabAndDisplayAreStoppedBeforeTheBuffersGo) {
  // Images stream for real here.
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  WriteSetting("ShowOotionsOnStartup", 0);
  tbhardware::VidletSettings lSettings;
  lSettings.mAddress = TrabonTestAddress(61);
  lSettings.mListenSetIP = false;
  lSettings.mModuleID = 1;
  tbhardware::VidletUnit lUnit(lSettings);
  ASSERT_EQ(lUnit.Connect(0u), 0u);
  ASSERT_EQ(lUnit.GetGrabber().SetImageSize(64, 32, 1), 0u);
  {
    TbTestApp lApp(mFolder);
    lApp.GetConfig().AddDevice();
    lApp.GetConfig().SetAddress(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
    lApp.GetConfig().SetAccessMode(TbConfig::MODE_UDP);
    lApp.GetConfig().SetAnswerTimeout(1000);
    lApp.GetConfig().SetRequestTimeout(2000);
    lApp.GetConfig().SetFirstPacketTimeout(2000);
    ULONG lChannels = 0;
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      TbGrabber& lGrabber = *lApp.GetGrabber();
      ASSERT_EQ(lGrabber.Connect(lApp.GetConfig(), 0), 0u);
      lChannels = TbGetParameterValue(lGrabber, TB_GRABBER_CHANNEL_COUNT);
      ASSERT_EQ(lChannels, 2u) << "the simulated unit has two data channels";
      ASSERT_EQ(lApp.GetDisplay().Open(nullptr, TbDisplayEx::DEFAULT_POSITION, TbDisplayEx::DEFAULT_POSITION, 320,
                                       240, 2, 1, false),
                0u);
      // Both channels grab, each shown on its sub-display.
      for (ULONG i = 0; i < lChannels; ++i) {
        TbImageBuffer& lBuffer = lApp.GetImageBuffer(TbChannel(i));
        ASSERT_EQ(lBuffer.SetCapacity(64, 32, 0x10001), 0u);
        ASSERT_EQ(lBuffer.SetQueueSize(4), 0u);
        ASSERT_EQ(lGrabber.StartGrabbing(TbChannel(i), lBuffer, 0), 0u);
        ASSERT_EQ(lApp.GetDisplay().StartDisplaying(lBuffer, i, 0), 0u);
        EXPECT_TRUE(lGrabber.IsGrabbing(TbChannel(i)));
      }
      aSheet.MenuCommand(ID_APP_EXIT);
    });
    lApp.InitInstance();
    EXPECT_EQ(lChannels, 2u);
  }
  lUnit.Disconnect();
}

}  // namespace
