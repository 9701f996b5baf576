// The MS4100 page drawn by the Qt backend.
#include "CameraTestSupport.h"
#include "PageRenderSupport.h"
#include "TbDuncanTechMS4100.h"
#include "VidletDuncanTechMS4100Model.h"

namespace {

// The using declarations make AddPropertyPage callable from the test and take over the
// constructors, so the probe adds no behaviour of its own.
class TbMS4100SheetProbe : public TbDuncanTechMS4100 {
 public:
  using TbDuncanTechMS4100::AddPropertyPage;
  using TbDuncanTechMS4100::TbDuncanTechMS4100;
};

class RedLakePageRenderTest : public CameraModelTest<tbhardware::VidletDuncanTechMS4100Model> {};

TEST_F(RedLakePageRenderTest, PageIsDrawn) {
  TbMS4100SheetProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  // The sheet must hold the camera's page before RenderSheet draws it, hence the fatal assertion.
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  RenderSheet(lSheet, "duncantech_ms4100");
}

}  // namespace
