// The CLinkCam's page drawn by the Qt backend.
#include "PageRenderSupport.h"
#include "NeuricamTestSupport.h"

namespace {

class NeuricamPageRenderTest : public CameraModelTest<tbhardware::VidletNeuricamCLinkCamModel> {};

TEST_F(NeuricamPageRenderTest, PageIsDrawn) {
  TbNeuricamCLinkCamProbe lCamera(&mGrabber, 57600);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "neuricam_clinkcam");
}

}  // namespace
