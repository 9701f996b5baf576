// The Volmo pages drawn by the Qt backend.
#include "CameraTestSupport.h"
#include "PageRenderSupport.h"
#include "TbVolmoBrantel.h"
#include "TbVolmoBrantel2.h"
#include "TbVolmoKelvane.h"
#include "TbVolmoQZ52.h"
#include "TbVolmoQZ57.h"
#include "TbPhotonFocusModels.h"
#include "TbVolmoQX41.h"
#include "TbVolmoSkelvor2.h"
#include "TbVolmoSkelvorZR4x.h"
#include "VidletMVD1024Camera.h"
#include "VidletVolmoSkelvor2Model.h"

namespace {

// Builds a property sheet for each camera class and hands it to RenderSheet under a name of its
// own. The pages come from AddPropertyPage, which small probe subclasses re-export as public so
// that a test can call it directly. Seven cameras share the fixture's grabber in one test, while
// the QX41 gets its own clock, peer, device and grabber.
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

class TbQZ57SheetProbe : public TbVolmoQZ57 {
 public:
  using TbVolmoQZ57::AddPropertyPage;
  using TbVolmoQZ57::TbVolmoQZ57;
};

class TbBrantel2SheetProbe : public TbVolmoBrantel2 {
 public:
  using TbVolmoBrantel2::AddPropertyPage;
  using TbVolmoBrantel2::TbVolmoBrantel2;
};

class TbKelvaneSheetProbe : public TbVolmoKelvane {
 public:
  using TbVolmoKelvane::AddPropertyPage;
  using TbVolmoKelvane::TbVolmoKelvane;
};

class TbQZ52SheetProbe : public TbVolmoQZ52 {
 public:
  // Takes the grabber alone, so this probe offers no other constructor arguments, unlike the
  // probes that inherit their base's constructors.
  explicit TbQZ52SheetProbe(TbGrabber* aGrabber) : TbVolmoQZ52(aGrabber) {}
  using TbVolmoQZ52::AddPropertyPage;
};

// The Skelvor 2 model is the peer type for all seven cameras of the test, whatever their own
// class.
class VolmoPageRenderTest : public CameraModelTest<tbhardware::VidletVolmoSkelvor2Model> {};

TEST_F(VolmoPageRenderTest, PagesAreDrawn) {
  // Each sheet is declared after its camera and so destroyed before it; the cameras all live on
  // the one grabber until the test ends.
  TbSkelvor2SheetProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  // A page that cannot be added ends the test here, so the sheets after it are not drawn.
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
  TbQZ57SheetProbe lQZ57(&mGrabber);
  CPropertySheet lQZ57Sheet("Camera Configuration");
  ASSERT_EQ(lQZ57.AddPropertyPage(&lQZ57Sheet), 0u);
  RenderSheet(lQZ57Sheet, "volmo_qz57");
  TbBrantel2SheetProbe lBrantel2(&mGrabber);
  CPropertySheet lBrantel2Sheet("Camera Configuration");
  ASSERT_EQ(lBrantel2.AddPropertyPage(&lBrantel2Sheet), 0u);
  RenderSheet(lBrantel2Sheet, "volmo_brantel2");
  TbKelvaneSheetProbe lKelvane(&mGrabber);
  CPropertySheet lKelvaneSheet("Camera Configuration");
  ASSERT_EQ(lKelvane.AddPropertyPage(&lKelvaneSheet), 0u);
  RenderSheet(lKelvaneSheet, "volmo_kelvane");
  TbQZ52SheetProbe lQZ52(&mGrabber);
  CPropertySheet lQZ52Sheet("Camera Configuration");
  ASSERT_EQ(lQZ52.AddPropertyPage(&lQZ52Sheet), 0u);
  RenderSheet(lQZ52Sheet, "volmo_qz52");
}

class TbQX41SheetProbe : public TbVolmoQX41 {
 public:
  using TbVolmoQX41::AddPropertyPage;
  using TbVolmoQX41::TbVolmoQX41;
};

// The QX41's page is the Photonfocus page, titled with its model name.
TEST(VolmoQX41PageRenderTest, PageIsDrawn) {
  // Declared first, so the virtual clock is in force before the peer, device, grabber and camera
  // are built and until they are gone.
  tbplatform::VirtualClockScope lClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletMVD1024Camera lPeer;
  tbhardware::VidletDeviceDouble lDevice{lPeer};
  TbGrabber lGrabber{lDevice, false, 0};
  // This constructor also needs the limits and the model name.
  TbQX41SheetProbe lCamera(&lGrabber, tbphotonfocus::MVD1024Limits(1, 20000.0), TbString("Volmo QX41"), false);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "volmo_qx41");
}

}  // namespace
