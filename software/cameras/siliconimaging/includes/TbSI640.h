// The Silicon Imaging SI-640 (monochrome and colour): a Camera Link area camera of 640 by 480
// pixels, 12 bits on one tap. Its window and timing are described repository parameters in the
// sensor's own units (rows, columns, clock cycles); the standard size, offset, exposure and
// frame rate play no part in what it sends. Each update writes them as sensor registers (two
// hex digits of register, four of value) with the blank-line transaction (TbSICommand.h).
#pragma once

#include "TbCameraLink.h"

class TbSI640 : public TbCameraLink {
 public:
  static const USHORT sGlobalGain;
  static const USHORT sMonoGain;
  static const USHORT sRedGain;
  static const USHORT sGreen1Gain;
  static const USHORT sGreen2Gain;
  static const USHORT sBlueGain;

  TbSI640(TbGrabber* aGrabber, bool aColour);
  ~TbSI640() override;

  ULONG LocalUpdate(bool aFlag) const override;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;

 private:
  bool mColour;
};
