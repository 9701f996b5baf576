// The VCC8850CL's page drawn by the Qt backend.
#include "CISTestSupport.h"
#include "PageRenderSupport.h"

namespace {

class CISPageRenderTest : public CameraModelTest<tbhardware::VidletCISVCC8850CLModel> {};

TEST_F(CISPageRenderTest, PageIsDrawn) {
  TbVCC8850CLProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "cis_vcc8850cl");
}

}  // namespace
