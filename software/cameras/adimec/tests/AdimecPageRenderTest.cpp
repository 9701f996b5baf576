// The 1000m and 2000m pages drawn by the Qt backend.
#include "AdimecTestSupport.h"
#include "PageRenderSupport.h"
#include "TbAdimecMCamera.h"

namespace {

// The sheet-building hook is the camera's own; the test opens it.
template <class TCamera>
class TbAdimecSheetProbe : public TCamera {
 public:
  using TCamera::TCamera;
  using TCamera::AddPropertyPage;
};

class AdimecPageRenderTest : public AdimecCameraTest {};

TEST_F(AdimecPageRenderTest, PagesAreDrawn) {
  {
    TbAdimecSheetProbe<TbAdimec1000m> lCamera(&mGrabber, true);
    CPropertySheet lSheet("Camera Configuration");
    ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
    RenderSheet(lSheet, "adimec_1000m");
  }
  TbAdimecSheetProbe<TbAdimec2000m> lCamera(&mGrabber, false);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "adimec_2000m");
}

}  // namespace
