// The Silicon Imaging pages drawn by the Qt backend.
#include "PageRenderSupport.h"
#include "TbSI1280.h"
#include "TbGrabber.h"
#include "VidletDeviceDouble.h"
#include "VidletSI1280Model.h"
#include "Win32Clock.h"

namespace {

class TbSI1280SheetProbe : public TbSI1280 {
 public:
  using TbSI1280::AddPropertyPage;
  using TbSI1280::TbSI1280;
};

class SiliconImagingPageRenderTest : public ::testing::Test {
 protected:
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletSI1280Model mPeer;
  tbhardware::VidletDeviceDouble mDevice{mPeer};
  TbGrabber mGrabber{mDevice, false, 0};
};

TEST_F(SiliconImagingPageRenderTest, PagesAreDrawn) {
  TbSI1280SheetProbe lCamera(&mGrabber, true);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "siliconimaging_si1280");
}

}  // namespace
