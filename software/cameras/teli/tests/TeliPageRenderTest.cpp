// The Teli pages drawn by the Qt backend.
#include "CameraTestSupport.h"
#include "PageRenderSupport.h"
#include "TbTeliCS6910CL.h"
#include "TbTeliCSB1100CL.h"
#include "VidletTeliCamera.h"

namespace {

using tbhardware::VidletTeliCamera;

// The using-declarations make AddPropertyPage and the base constructors public, so the test can
// fill a sheet of its own.
class TbCS6910CLSheetProbe : public TbTeliCS6910CL {
 public:
  using TbTeliCS6910CL::AddPropertyPage;
  using TbTeliCS6910CL::TbTeliCS6910CL;
};

class CS6910CLPageRenderTest : public CameraModelTest<VidletTeliCamera> {
 protected:
  CS6910CLPageRenderTest() : CameraModelTest<VidletTeliCamera>(VidletTeliCamera::Model::CS6910CL) {}
};

TEST_F(CS6910CLPageRenderTest, PageIsDrawn) {
  TbCS6910CLSheetProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  // An ASSERT, not an EXPECT: a sheet that did not get its page must not reach the renderer.
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "teli_cs_6910_cl");
}

class TbCSBSheetProbe : public TbTeliCSB1100CL {
 public:
  using TbTeliCSB1100CL::AddPropertyPage;
  using TbTeliCSB1100CL::TbTeliCSB1100CL;
};

class CSB1100CLPageRenderTest : public CameraModelTest<VidletTeliCamera> {
 protected:
  CSB1100CLPageRenderTest() : CameraModelTest<VidletTeliCamera>(VidletTeliCamera::Model::CSB1100CL) {}
};

TEST_F(CSB1100CLPageRenderTest, PagesAreDrawn) {
  // This model takes its limits and its name from the caller, where the CS 6910CL above needs only
  // the grabber.
  TbCSBSheetProbe lCamera(&mGrabber, TbTeliCSB1100CL::Limits1100CL(), TbString("Teli CSB 1100CL"));
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "teli_csb_1100_cl");
}

}  // namespace
