// The SVS Vistek 4020's page drawn by the Qt backend.
#include "CameraTestSupport.h"
#include "PageRenderSupport.h"
#include "TbSVSVistek4020.h"
#include "VidletSVSVistekCamera.h"

namespace {

// Republishes AddPropertyPage as public, so the test can fill a sheet itself instead of going
// through ShowDialog.
class TbSVS4020SheetProbe : public TbSVSVistek4020 {
 public:
  using TbSVSVistek4020::AddPropertyPage;
  explicit TbSVS4020SheetProbe(TbGrabber* aGrabber) : TbSVSVistek4020(aGrabber, Limits()) {}
};

class SVSVistekPageRenderTest : public CameraModelTest<tbhardware::VidletSVSVistekCamera> {};

TEST_F(SVSVistekPageRenderTest, PageIsDrawn) {
  TbSVS4020SheetProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  // AddPropertyPage puts the pages on the sheet, so it has to succeed before the sheet is handed
  // over for drawing.
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "svs_vistek_4020");
}

}  // namespace
