// The TbCamVideoDecoder module: its resources' module state and the creators of its models.
// The plug-in exports no vendor number.
#include <memory>

#include "MfcResources.h"
#include "TbCamVideoDecoder.h"
#include "TbCamVideoDecoderSAA.h"
#include "TbCameraCreator.h"
#include "TbDevice.h"
#include "TbModelCreator.h"

TB_DEFINE_MODULE_STATE("TbCamVideoDecoder")

namespace {

// Covers module 2 with the sub-numbers 0 and 1, and module 7 with 0 to 254; 255 is left out.
TbCameraRegistry::CameraIDList TVP5145Modules() {
  TbCameraRegistry::CameraIDList lIDs;
  lIDs.push_back(TbCameraRegistry::GetCameraID(2, 0));
  lIDs.push_back(TbCameraRegistry::GetCameraID(2, 1));
  for (int s = 0; s <= 254; ++s) lIDs.push_back(TbCameraRegistry::GetCameraID(7, static_cast<UCHAR>(s)));
  return lIDs;
}

TbCameraInterface* CreateTVP5145(TbGrabber* aGrabber) {
  UCHAR lDevice = 0, lModule = 0, lSub = 0;
  // A non-zero result means the ID could not be read. No camera is created then, since the input
  // list depends on the module number.
  if (aGrabber->GetDevice().GetId(&lDevice, &lModule, &lSub, nullptr) != 0) return nullptr;
  return new TbCamVideoDecoder(aGrabber, TbCamVideoDecoder::Limits(), TbCamVideoDecoder::InputsOfModule(lModule),
                               false);
}

// Built during static initialisation, when the module is loaded; it ties the IDs and the model
// name to the function that creates the camera.
const TbModelCreator<> sTVP5145(TVP5145Modules(), TbString("Video Decoder - TVP5145"), "Vexlor Systems",
                                CreateTVP5145);

TbCameraRegistry::CameraIDList ModuleIDs(UCHAR aModule) {
  TbCameraRegistry::CameraIDList lIDs;
  for (int s = 0; s <= 254; ++s) lIDs.push_back(TbCameraRegistry::GetCameraID(aModule, static_cast<UCHAR>(s)));
  return lIDs;
}

// The SAA 7115 sits on module 8, the SAA 7113 on module 10; a module that cannot be read gets
// the SAA 7113's limits.
TbCameraInterface* CreateSAA(TbGrabber* aGrabber, bool aProgressive) {
  UCHAR lDevice = 0, lModule = 0, lSub = 0;
  if (aGrabber->GetDevice().GetId(&lDevice, &lModule, &lSub, nullptr) != 0) lModule = 0;
  // A progressive camera takes the SAA 7115 branch of the limits even when the module could not be
  // read.
  return new TbCamVideoDecoderSAA(aGrabber, TbCamVideoDecoderSAA::Limits(aProgressive || lModule == 8, aProgressive),
                                  aProgressive);
}

const TbModelCreator<> sSAA7115(ModuleIDs(8), TbString("Video Decoder - SAA 7115"), "Vexlor Systems",
                                [](TbGrabber* aGrabber) { return CreateSAA(aGrabber, false); });
const TbModelCreator<> sSAA7113(ModuleIDs(10), TbString("Video Decoder - SAA 7113"), "Vexlor Systems",
                                [](TbGrabber* aGrabber) { return CreateSAA(aGrabber, false); });
// Uses the same module IDs as sSAA7115, so module 8 matches two models; they differ in name and in
// the progressive flag passed to CreateSAA.
const TbModelCreator<> sSAAProgressive(ModuleIDs(8), TbString("Video Decoder - SAA 7115 - B/W Progressive"),
                                       "Vexlor Systems", [](TbGrabber* aGrabber) { return CreateSAA(aGrabber, true); });

}  // namespace
