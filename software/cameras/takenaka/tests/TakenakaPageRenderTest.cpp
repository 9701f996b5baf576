// The FC1320CL's page drawn by the Qt backend.
#include "CameraTestSupport.h"
#include "PageRenderSupport.h"
#include "TbTakenakaFC1320.h"
#include "VidletTakenakaFC1320Camera.h"

namespace {

// The using-declarations make AddPropertyPage callable from the test and inherit the constructors,
// so the camera's own page code runs unchanged.
class TbFC1320SheetProbe : public TbTakenakaFC1320 {
 public:
  using TbTakenakaFC1320::AddPropertyPage;
  using TbTakenakaFC1320::TbTakenakaFC1320;
};

class TakenakaPageRenderTest : public CameraModelTest<tbhardware::VidletTakenakaFC1320Camera> {};

TEST_F(TakenakaPageRenderTest, PageIsDrawn) {
  TbFC1320SheetProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  // Drawing needs the page in the sheet, so a failed add ends the test here.
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "takenaka_fc1320cl");
}

}  // namespace
