// The TI-MC285SPD's page drawn by the Qt backend.
#include "PageRenderSupport.h"
#include "TITestSupport.h"

namespace {

class TIPageRenderTest : public CameraModelTest<tbhardware::VidletTIMC285Model> {};

TEST_F(TIPageRenderTest, PageIsDrawn) {
  TbTIMP285Probe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "ti_mc285spd");
}

}  // namespace
