// A camera plug-in for the camera component tests: a Camera Link model and a model that is a
// plain camera interface (as an LVDS camera is), both on the grabber they are made for.
#include "TbCameraCreator.h"
#include "TbCameraLimits.h"
#include "TbCameraLink.h"
#include "TbCameraRegistry.h"

namespace {

const TbString VENDOR("Vexlor Component Test");

template <typename Body>
class TbTestCreator : public TbCameraCreator {
 public:
  TbTestCreator(const char* aModel, TbCameraRegistry::CameraIDList aIDs) {
    TbCameraRegistry::AddCamera(aIDs, aModel, VENDOR, this, -1);
  }
  TbCameraInterface* Create(TbGrabber* aGrabber) override { return Body()(aGrabber); }
};

struct Link {
  TbCameraInterface* operator()(TbGrabber* aGrabber) const { return new TbCameraLink(aGrabber); }
};
struct Plain {
  TbCameraInterface* operator()(TbGrabber* aGrabber) const {
    return new TbCameraInterface(aGrabber, TbCameraLimits());
  }
};

const TbTestCreator<Link> sLink("Component Test Link", {TbCameraRegistry::GetCameraID(4, 0)});
const TbTestCreator<Plain> sPlain("Component Test LVDS", {TbCameraRegistry::GetCameraID(4, 1)});

}  // namespace

TB_CAMERA_PLUGIN_EXPORT ULONG TbGetVendorID() { return 19; }
