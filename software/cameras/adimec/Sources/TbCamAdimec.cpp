// The TbCamAdimec module: its resources' module state and the creators of the 1000m and 2000m
// in their Single and Dual forms. The plug-in has no vendor number to export.
#include "MfcResources.h"
#include "TbAdimecMCamera.h"
#include "TbCameraCreator.h"
#include "TbCameraRegistry.h"

TB_DEFINE_MODULE_STATE("TbCamAdimec")

namespace {

constexpr const char* ADIMEC_VENDOR_NAME = "Adimec";

void Register(const char* aModelName, TbCameraCreator* aCreator) {
  TbCameraRegistry::CameraIDList lIDs;
  TbCameraLink::GetSupportedModules(lIDs);
  TbCameraRegistry::AddCamera(lIDs, TbString(aModelName), TbString(ADIMEC_VENDOR_NAME), aCreator, -1);
}

// One creator per model and form: the camera class and whether it is the Dual form.
template <class TCamera, bool kDual>
class TbAdimecCreator : public TbCameraCreator {
 public:
  explicit TbAdimecCreator(const char* aModelName) { Register(aModelName, this); }
  TbCameraInterface* Create(TbGrabber* aGrabber) override { return new (__FILE__, __LINE__) TCamera(aGrabber, kDual); }
};

class TbAdimec1000mSingleCreator : public TbAdimecCreator<TbAdimec1000m, false> {
 public:
  TbAdimec1000mSingleCreator() : TbAdimecCreator("Adimec 1000m/S") {}
};
class TbAdimec1000mDualCreator : public TbAdimecCreator<TbAdimec1000m, true> {
 public:
  TbAdimec1000mDualCreator() : TbAdimecCreator("Adimec 1000m/D") {}
};
class TbAdimec2000mSingleCreator : public TbAdimecCreator<TbAdimec2000m, false> {
 public:
  TbAdimec2000mSingleCreator() : TbAdimecCreator("Adimec 2000m/S") {}
};
class TbAdimec2000mDualCreator : public TbAdimecCreator<TbAdimec2000m, true> {
 public:
  TbAdimec2000mDualCreator() : TbAdimecCreator("Adimec 2000m/D") {}
};

const TbAdimec1000mSingleCreator s1000mSingleCreator;
const TbAdimec1000mDualCreator s1000mDualCreator;
const TbAdimec2000mSingleCreator s2000mSingleCreator;
const TbAdimec2000mDualCreator s2000mDualCreator;

}  // namespace
