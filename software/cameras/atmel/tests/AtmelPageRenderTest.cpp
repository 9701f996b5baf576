// The Aviiva SC2 and Camelia M1 pages drawn by the Qt backend.
#include "CameraTestSupport.h"
#include "PageRenderSupport.h"
#include "TbAtmelAviivaSC2.h"
#include "TbAtmelCameliaM1.h"
#include "VidletAviivaSC2Camera.h"

namespace {

class TbSC2SheetProbe : public TbAtmelAviivaSC2 {
 public:
  using TbAtmelAviivaSC2::AddPropertyPage;
  using TbAtmelAviivaSC2::TbAtmelAviivaSC2;
};

class TbCameliaSheetProbe : public TbAtmelCameliaM1<TbCameraLVDS> {
 public:
  using TbAtmelCameliaM1<TbCameraLVDS>::AddPropertyPage;
  using TbAtmelCameliaM1<TbCameraLVDS>::TbAtmelCameliaM1;
};

class AtmelPageRenderTest : public CameraModelTest<tbhardware::VidletAviivaSC2Camera> {};

TEST_F(AtmelPageRenderTest, PagesAreDrawn) {
  {
    TbSC2SheetProbe lCamera(&mGrabber);
    CPropertySheet lSheet("Camera Configuration");
    ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
    RenderSheet(lSheet, "atmel_aviiva_sc2");
  }
  // The Camelia's page needs no camera answer to be drawn.
  TbCameliaSheetProbe lCamera(&mGrabber, true, 19200);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "atmel_camelia_m1");
}

}  // namespace
