// A camera model of this test program, registered beside the plug-ins: a plain Camera Link
// camera whose pixel type, size, decimation and binning the tests choose, for the formats the
// CV-A33CL does not have (colour, YUV, packed, interlaced).
#include "TbCameraCreator.h"
#include "TbCameraLink.h"
#include "TbCameraRegistry.h"

namespace {

// Decimation and binning from 0 (none stated) to 4 in both directions.
class MilTestCamera : public TbCameraLink {
 public:
  explicit MilTestCamera(TbGrabber* aGrabber) : TbCameraLink(aGrabber) {
    TbCameraLimits& lLimits = GetLimits();
    lLimits.mMinDecimationX = lLimits.mMinDecimationY = 0;
    lLimits.mMaxDecimationX = lLimits.mMaxDecimationY = 4;
    lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 0;
    lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 4;
  }
};

class MilTestCreator : public TbCameraCreator {
 public:
  MilTestCreator() { TbCameraRegistry::AddCamera({}, "MIL Test Camera", "Vexlor Test", this, -1); }
  TbCameraInterface* Create(TbGrabber* aGrabber) override { return new MilTestCamera(aGrabber); }
};

const MilTestCreator sCreator;

}  // namespace
