// The Cohu pages drawn by the Qt backend.
#include "CameraTestSupport.h"
#include "PageRenderSupport.h"
#include "TbCohu7700.h"
#include "TbCohu7800.h"
#include "VidletCohuCamera.h"

namespace {

using tbhardware::VidletCohuCamera;

// Builds the property sheet of each Cohu camera and hands it to RenderSheet under a name of its
// own. The probe makes AddPropertyPage callable from a test, and the fixture's flag picks the
// simulated model, so a test has to pair the camera class with the fixture of the same model.
template <class Camera>
class SheetProbe : public Camera {
 public:
  using Camera::AddPropertyPage;
  using Camera::Camera;
};

template <bool A7700>
class CohuPageRenderTest : public CameraModelTest<VidletCohuCamera> {
 protected:
  CohuPageRenderTest() : CameraModelTest<VidletCohuCamera>(A7700) {}
};

using Cohu7700PageRenderTest = CohuPageRenderTest<true>;
using Cohu7800PageRenderTest = CohuPageRenderTest<false>;

TEST_F(Cohu7700PageRenderTest, PageIsDrawn) {
  SheetProbe<TbCohu7700> lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "cohu_7700");
}

TEST_F(Cohu7800PageRenderTest, PageIsDrawn) {
  SheetProbe<TbCohu7800> lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "cohu_7800");
}

}  // namespace
