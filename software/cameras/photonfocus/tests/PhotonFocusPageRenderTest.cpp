// The Photonfocus page drawn by the Qt backend.
#include "PageRenderSupport.h"
#include "PhotonFocusTestSupport.h"

namespace {

TEST_F(PhotonFocusTest, PageIsDrawn) {
  auto lCamera = Open(28);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera->AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "photonfocus_mv_d1024");
}

}  // namespace
