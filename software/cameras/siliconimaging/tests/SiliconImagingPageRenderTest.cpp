// The Silicon Imaging pages drawn by the Qt backend.
#include "PageRenderSupport.h"
#include "TbGrabber.h"
#include "TbSI1280.h"
#include "TbSI1300.h"
#include "TbSI3170.h"
#include "VidletDeviceDouble.h"
#include "VidletSI1280Model.h"
#include "Win32Clock.h"

namespace {

// The sheet-building hook, reachable from the test.
template <class Camera>
class TbSheetProbe : public Camera {
 public:
  using Camera::AddPropertyPage;
  using Camera::Camera;
};

// The members build on each other in this order: the device takes the model, the grabber takes the
// device. Destruction runs backwards, so the clock, declared first, outlives them all.
class SiliconImagingPageRenderTest : public ::testing::Test {
 protected:
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletSI1280Model mPeer;
  tbhardware::VidletDeviceDouble mDevice{mPeer};
  TbGrabber mGrabber{mDevice, false, 0};
};

TEST_F(SiliconImagingPageRenderTest, PagesAreDrawn) {
  {
    // Declared before the sheet, so the camera is still alive when the sheet holding its pages is
    // destroyed.
    TbSheetProbe<TbSI1280> lCamera(&mGrabber, true);
    CPropertySheet lSheet("Camera Configuration");
    ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
    RenderSheet(lSheet, "siliconimaging_si1280");
  }
  {
    TbSheetProbe<TbSI3170> lCamera(&mGrabber);
    CPropertySheet lSheet("Camera Configuration");
    ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
    RenderSheet(lSheet, "siliconimaging_si3170");
  }
  // The TbSI1300 class is drawn under the si3300 name here. LimitsOf and the constructor get the
  // same two flags, so limits and camera agree.
  TbSheetProbe<TbSI1300> lCamera(&mGrabber, TbSI1300::LimitsOf(true, true), true, true);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "siliconimaging_si3300");
}

}  // namespace
