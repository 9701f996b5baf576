// The TbCamAdimec module: its resources' module state and the creators of the 1000m, 2000m and
// 1600m in their Single and Dual forms. The plug-in has no vendor number to export.
#include "MfcResources.h"
#include "TbAdimec1600m.h"
#include "TbAdimecMCamera.h"
#include "TbModelCreator.h"

TB_DEFINE_MODULE_STATE("TbCamAdimec")

namespace {

constexpr const char* ADIMEC_VENDOR_NAME = "Adimec";

// The camera class and whether it is the Dual form.
template <class TCamera, bool kDual>
TbModelCreator<TbCameraLink>::Make Maker() {
  return [](TbGrabber* aGrabber) -> TbCameraInterface* { return new (__FILE__, __LINE__) TCamera(aGrabber, kDual); };
}

const TbModelCreator<TbCameraLink> s1000mSingleCreator("Adimec 1000m/S", ADIMEC_VENDOR_NAME, Maker<TbAdimec1000m, false>());
const TbModelCreator<TbCameraLink> s1000mDualCreator("Adimec 1000m/D", ADIMEC_VENDOR_NAME, Maker<TbAdimec1000m, true>());
const TbModelCreator<TbCameraLink> s2000mSingleCreator("Adimec 2000m/S", ADIMEC_VENDOR_NAME, Maker<TbAdimec2000m, false>());
const TbModelCreator<TbCameraLink> s2000mDualCreator("Adimec 2000m/D", ADIMEC_VENDOR_NAME, Maker<TbAdimec2000m, true>());
const TbModelCreator<TbCameraLink> s1600mSingleCreator("Adimec 1600m/S", ADIMEC_VENDOR_NAME, Maker<TbAdimec1600m, false>());
const TbModelCreator<TbCameraLink> s1600mDualCreator("Adimec 1600m/D", ADIMEC_VENDOR_NAME, Maker<TbAdimec1600m, true>());

}  // namespace
