// The LD3500's page drawn by the Qt backend.
#include "PageRenderSupport.h"
#include "PerkinElmerTestSupport.h"

namespace {

class PerkinElmerPageRenderTest : public CameraModelTest<tbhardware::VidletPerkinElmerLD3500Model> {};

TEST_F(PerkinElmerPageRenderTest, PageIsDrawn) {
  TbPerkinElmerLD3500Probe lCamera(&mGrabber, false, true);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "perkinelmer_ld3500");
}

}  // namespace
