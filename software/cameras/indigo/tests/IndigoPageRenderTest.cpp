// The Indigo status page drawn by the Qt backend.
#include "IndigoTestSupport.h"
#include "PageRenderSupport.h"

namespace {

TEST_F(IndigoTest, PageIsDrawn) {
  ASSERT_TRUE(Connect(13, {{7, 1}, {11, 1}}));
  TbIndigoCameraProbe lCamera(mGrabber.get(), TbIndigoCamera::GenericLimits());
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "indigo_status");
}

}  // namespace
