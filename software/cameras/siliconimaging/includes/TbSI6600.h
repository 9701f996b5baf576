// The Silicon Imaging SI-6600: a Camera Link area camera (grey or Bayer RGGB, 12 bits on one
// tap) whose own settings are named repository parameters with ranges and descriptions, sent as
// sensor register writes with the blank-line transaction (TbSICommand.h). The exposure is a row
// count ("Integration"), the window's start is kept in steps of 24. No page and no element of
// its own: the parameters are kept in the camera element (TbSIParameters.h).
#pragma once

#include "TbCameraLink.h"

class TbSI6600 : public TbCameraLink {
 public:
  explicit TbSI6600(TbGrabber* aGrabber);
  ~TbSI6600() override;

  ULONG LocalUpdate(bool aFlag) const override;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
};
