// The Volmo QX41, QX47 and QX49: cameras built on the Photonfocus MV-D1024, driven by the
// Photonfocus plug-in's camera class (TbCamPhotonFocus, linked beside this plug-in) with a name
// table of their own, so their parameters carry the prefix "VolmoQX41_" and all three keep their
// settings in the element "Volmo_QX41".
#pragma once

#include "TbPhotonFocusCamera.h"

extern const char* const gVolmoQX41Names[PF_NAME_COUNT];

class TbVolmoQX41 : public TbPhotonFocusCamera {
 public:
  TbVolmoQX41(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModelName, bool aEvenParity);
  ~TbVolmoQX41() override;
};
