// The Basler L50 and L75: LVDS line-scan cameras without serial control. The class only
// describes the camera (sizes, one pixel format, external-sync edge-controlled only) and never
// talks to it; everything else is the LVDS base's.
#pragma once

#include "TbCameraLVDS.h"

class TbBaslerL50_75 : public TbCameraLVDS {
 public:
  TbBaslerL50_75(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModelName);
  ~TbBaslerL50_75() override;

  const TbString& GetModelName() const { return mModelName; }

  // The limits of a model whose line is aLargestSizeX pixels long.
  static TbCameraLimits Limits(ULONG aLargestSizeX);

 private:
  TbString mModelName;
};
