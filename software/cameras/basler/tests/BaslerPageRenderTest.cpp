// The A202K and A102K pages drawn by the Qt backend.
#include "BaslerTestSupport.h"
#include "PageRenderSupport.h"
#include "TbBaslerA202K.h"
#include "TbBaslerA202KKeys.h"
#include "TbBaslerL100K.h"
#include "TbBaslerL301KC.h"

namespace {

// The sheet-building hook is the camera's own; the test opens it.
class TbBaslerSheetProbe : public TbBaslerA202K {
 public:
  using TbBaslerA202K::TbBaslerA202K;
  using TbBaslerA202K::AddPropertyPage;
};

class TbL100KSheetProbe : public TbBaslerL100K {
 public:
  using TbBaslerL100K::AddPropertyPage;
  using TbBaslerL100K::TbBaslerL100K;
};

class TbL301KCSheetProbe : public TbBaslerL301KC {
 public:
  using TbBaslerL301KC::AddPropertyPage;
  using TbBaslerL301KC::TbBaslerL301KC;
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

// The line-scan pages; the L100K's tab carries its model name.
TEST_F(BaslerPageRenderTest, LineScanPagesAreDrawn) {
  {
    TbL100KSheetProbe lCamera(&mGrabber, TbBaslerL100K::Limits(true, true), TbString("Basler L104K 2K"));
    CPropertySheet lSheet("Camera Configuration");
    ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
    EXPECT_EQ(lSheet.GetPage(lSheet.GetPageCount() - 1)->GetTitle(), "Basler L104K 2K");
    RenderSheet(lSheet, "basler_l104k_2k");
  }
  TbL301KCSheetProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "basler_L301KC");
}

}  // namespace
