// The Volmo pages drawn by the Qt backend.
#include "CameraTestSupport.h"
#include "PageRenderSupport.h"
#include "TbVolmoSkelvor2.h"
#include "VidletVolmoSkelvor2Model.h"

namespace {

class TbSkelvor2SheetProbe : public TbVolmoSkelvor2 {
 public:
  using TbVolmoSkelvor2::AddPropertyPage;
  using TbVolmoSkelvor2::TbVolmoSkelvor2;
};

class VolmoPageRenderTest : public CameraModelTest<tbhardware::VidletVolmoSkelvor2Model> {};

TEST_F(VolmoPageRenderTest, PagesAreDrawn) {
  TbSkelvor2SheetProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "volmo_skelvor2");
}

}  // namespace
