// The TbCamVideoDecoder module: its resources' module state and the creators of its models.
// The plug-in exports no vendor number.
#include <memory>

#include "MfcResources.h"
#include "TbCamVideoDecoder.h"
#include "TbCameraCreator.h"
#include "TbDevice.h"
#include "TbModelCreator.h"

TB_DEFINE_MODULE_STATE("TbCamVideoDecoder")

namespace {

TbCameraRegistry::CameraIDList TVP5145Modules() {
  TbCameraRegistry::CameraIDList lIDs;
  lIDs.push_back(TbCameraRegistry::GetCameraID(2, 0));
  lIDs.push_back(TbCameraRegistry::GetCameraID(2, 1));
  for (int s = 0; s <= 254; ++s) lIDs.push_back(TbCameraRegistry::GetCameraID(7, static_cast<UCHAR>(s)));
  return lIDs;
}

TbCameraInterface* CreateTVP5145(TbGrabber* aGrabber) {
  UCHAR lDevice = 0, lModule = 0, lSub = 0;
  if (aGrabber->GetDevice().GetId(&lDevice, &lModule, &lSub, nullptr) != 0) return nullptr;
  return new TbCamVideoDecoder(aGrabber, TbCamVideoDecoder::Limits(), TbCamVideoDecoder::InputsOfModule(lModule),
                               false);
}

const TbModelCreator<> sTVP5145(TVP5145Modules(), TbString("Video Decoder - TVP5145"), "Vexlor Systems",
                                CreateTVP5145);

}  // namespace
