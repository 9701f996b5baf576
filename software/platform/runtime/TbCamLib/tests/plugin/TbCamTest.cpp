// A camera plug-in for the registry tests: models whose creators succeed (a plain Camera Link
// camera on the grabber), throw in three ways and fail to allocate.
#include <stdexcept>

#include "TbCameraCreator.h"
#include "TbCameraLink.h"
#include "TbCameraRegistry.h"
#include "TbErrorInfo.h"
#include "TbResultCodes.h"

// Not exported: a test looks for its symbol and must not find it.
int TbCamTestHidden() { return 7; }

namespace {

const TbString VENDOR("Vexlor Test");

template <typename Body>
class TbTestCreator : public TbCameraCreator {
 public:
  TbTestCreator(const char* aModel, TbCameraRegistry::CameraIDList aIDs) {
    TbCameraRegistry::AddCamera(aIDs, aModel, VENDOR, this, -1);
  }
  TbCameraInterface* Create(TbGrabber* aGrabber) override { return Body()(aGrabber); }
};

struct Echo {
  TbCameraInterface* operator()(TbGrabber* aGrabber) const {
    return new TbCameraLink(aGrabber);
  }
};
struct ThrowsRecord {
  TbCameraInterface* operator()(TbGrabber*) const {
    throw TbErrorInfo("Camera B does not answer", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
};
struct ThrowsStandard {
  TbCameraInterface* operator()(TbGrabber*) const { throw std::runtime_error("camera C broke"); }
};
struct ThrowsOther {
  TbCameraInterface* operator()(TbGrabber*) const { throw 42; }
};
struct NoMemory {
  TbCameraInterface* operator()(TbGrabber*) const { return nullptr; }
};

const TbTestCreator<Echo> sCameraA("Test Camera A", {TbCameraRegistry::GetCameraID(2, 0),
                                                     TbCameraRegistry::GetCameraID(2, 1)});
const TbTestCreator<ThrowsRecord> sCameraB("Test Camera B", {TbCameraRegistry::GetCameraID(2, 1)});
const TbTestCreator<ThrowsStandard> sCameraC("Test Camera C",
                                             {TbCameraRegistry::GetCameraID(3, 0)});
const TbTestCreator<ThrowsOther> sCameraD("Test Camera D", {TbCameraRegistry::GetCameraID(3, 0)});
const TbTestCreator<NoMemory> sCameraE("Test Camera E", {});
// A second registration of a model name is refused; the first stays.
const TbTestCreator<NoMemory> sCameraADuplicate("Test Camera A", {TbCameraRegistry::GetCameraID(9, 9)});

}  // namespace

TB_CAMERA_PLUGIN_EXPORT ULONG TbGetVendorID() { return 18; }
