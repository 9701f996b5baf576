// The A202K and A102K pages drawn by the Qt backend.
#include "BaslerTestSupport.h"
#include "PageRenderSupport.h"
#include "TbBaslerA202K.h"
#include "TbBaslerA202KKeys.h"

namespace {

// The sheet-building hook is the camera's own; the test opens it.
class TbBaslerSheetProbe : public TbBaslerA202K {
 public:
  using TbBaslerA202K::TbBaslerA202K;
  using TbBaslerA202K::AddPropertyPage;
};

class BaslerPageRenderTest : public BaslerCameraTest {};

TEST_F(BaslerPageRenderTest, PagesAreDrawn) {
  const struct {
    const TbCameraLimits& mLimits;
    const TbString& mKey;
  } lModels[] = {{TbBaslerA202KLimits(), sKeyBaslerA202K}, {TbBaslerA102KLimits(), sKeyBaslerA102K}};
  for (const auto& lModel : lModels) {
    TbBaslerSheetProbe lCamera(&mGrabber, lModel.mLimits, lModel.mKey);
    CPropertySheet lSheet("Camera Configuration");
    ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
    RenderSheet(lSheet, lModel.mKey.c_str_ascii());
  }
}

}  // namespace
