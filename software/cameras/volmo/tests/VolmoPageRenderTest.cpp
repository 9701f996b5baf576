// The Volmo pages drawn by the Qt backend.
#include "CameraTestSupport.h"
#include "PageRenderSupport.h"
#include "TbVolmoBrantel.h"
#include "TbVolmoSkelvor2.h"
#include "TbVolmoSkelvorZR4x.h"
#include "VidletVolmoSkelvor2Model.h"

namespace {

class TbSkelvor2SheetProbe : public TbVolmoSkelvor2 {
 public:
  using TbVolmoSkelvor2::AddPropertyPage;
  using TbVolmoSkelvor2::TbVolmoSkelvor2;
};

class TbSkelvorZR4xSheetProbe : public TbVolmoSkelvorZR4x {
 public:
  using TbVolmoSkelvorZR4x::AddPropertyPage;
  using TbVolmoSkelvorZR4x::TbVolmoSkelvorZR4x;
};

class TbBrantelSheetProbe : public TbVolmoBrantel {
 public:
  using TbVolmoBrantel::AddPropertyPage;
  using TbVolmoBrantel::TbVolmoBrantel;
};

class VolmoPageRenderTest : public CameraModelTest<tbhardware::VidletVolmoSkelvor2Model> {};

TEST_F(VolmoPageRenderTest, PagesAreDrawn) {
  TbSkelvor2SheetProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "volmo_skelvor2");
  TbSkelvorZR4xSheetProbe lZR4x(&mGrabber);
  CPropertySheet lZR4xSheet("Camera Configuration");
  ASSERT_EQ(lZR4x.AddPropertyPage(&lZR4xSheet), 0u);
  RenderSheet(lZR4xSheet, "volmo_skelvor_zr_4x");
  TbBrantelSheetProbe lBrantel(&mGrabber);
  CPropertySheet lBrantelSheet("Camera Configuration");
  ASSERT_EQ(lBrantel.AddPropertyPage(&lBrantelSheet), 0u);
  RenderSheet(lBrantelSheet, "volmo_brantel");
}

}  // namespace
