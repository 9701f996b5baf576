// The MV10's page drawn by the Qt backend.
#include "DevaelTestSupport.h"
#include "PageRenderSupport.h"

namespace {

class DevaelPageRenderTest : public CameraModelTest<tbhardware::VidletDevaelMV10Model> {};

TEST_F(DevaelPageRenderTest, PageIsDrawn) {
  TbDevaelProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "devael_mv10");
}

}  // namespace
