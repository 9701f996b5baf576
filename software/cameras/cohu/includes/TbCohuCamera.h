// What the Cohu 7700 and 7800 series cameras share: the CohuCam the object owns, the window
// offsets it keeps itself (the grabber's offset parameters stay 0), the update, the XML element
// with the offsets, and the page. Each series differs in its dialect, limits, exposure table
// and window rules (TbCohu7700, TbCohu7800).
#pragma once

#include <memory>

#include "CohuCam.h"
#include "TbCameraLink.h"

class TbCohuPage;

class TbCohuCamera : public TbCameraLink {
 public:
  // Makes the camera's protocol object: null when it cannot be had.
  using MakeProtocol = CohuCam* (*)(TbDevice& aDevice, bool a7700);
  static CohuCam* NewProtocol(TbDevice& aDevice, bool a7700);

  ~TbCohuCamera() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;
  ULONG OnApply(void* aPropertyPage) override;
  virtual ULONG GetProductID(TbString& aProductID) const;
  virtual ULONG SetOffsetY(USHORT aValue);
  virtual ULONG GetOffsetY(USHORT& aValue) const;

  bool Is7700() const { return m7700; }

 protected:
  TbCohuCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool a7700, MakeProtocol aMake);

  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

  ULONG SetOffsetXOf(USHORT aValue);
  // The camera's exposure index of a time, the page's index of a time, and the time of a page
  // index.
  UCHAR CameraIndexOf(ULONG aMicroseconds) const;
  int PageIndexOf(ULONG aMicroseconds) const;
  ULONG PageExposureOf(int aIndex) const;

  std::unique_ptr<CohuCam> mCohu;
  USHORT mOffsetX;
  USHORT mOffsetY;

 private:
  void ReadCamera();
  ULONG SendSettings() const;
  ULONG NoProtocol() const;

  bool m7700;
  TbCohuPage* mPage;
};
