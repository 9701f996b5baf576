// The NED pages drawn by the Qt backend.
#include "CameraTestSupport.h"
#include "PageRenderSupport.h"
#include "TbNEDN3CL2048DCL.h"
#include "TbNedNFC2KD.h"
#include "VidletNedCamera.h"

namespace {

// The using-declaration makes AddPropertyPage callable from the test, so the sheet can be built
// and drawn without running ShowDialog.
class TbN3CLSheetProbe : public TbNEDN3CL2048DCL {
 public:
  using TbNEDN3CL2048DCL::AddPropertyPage;
  using TbNEDN3CL2048DCL::TbNEDN3CL2048DCL;
};

class TbNFC2KDSheetProbe : public TbNedNFC2KD {
 public:
  using TbNedNFC2KD::AddPropertyPage;
  using TbNedNFC2KD::TbNedNFC2KD;
};

class NedPageRenderTest : public CameraModelTest<tbhardware::VidletNedN3CL2048DCLModel> {};

// Both cameras sit on the fixture's one grabber, whose model is the N3CL2048DCL. The inner block
// ends the first camera and its sheet before the second camera is constructed.
TEST_F(NedPageRenderTest, PagesAreDrawn) {
  {
    TbN3CLSheetProbe lCamera(&mGrabber);
    CPropertySheet lSheet("Camera Configuration");
    ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
    RenderSheet(lSheet, "ned_n3cl2048dcl");
  }
  TbNFC2KDSheetProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "ned_nfc2kd");
}

}  // namespace
