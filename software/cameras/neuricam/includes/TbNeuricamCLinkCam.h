// The Neuricam CLinkCam, an area-scan Camera Link camera of up to 640 x 480 pixels of 8 or 10
// bits, registered as two models that differ only in their serial rate (57600 or 9600 baud).
// Its commands are single bytes and register writes (register, value) with no answer but the
// one FPGA identifier byte. The camera cuts its own window from the offsets and sizes, so the
// grabber is given offsets 0. Its own setting is single-shot acquisition ("single_shot",
// saved in the element "neuricam_clinkcam"); "single_shot_trigger" takes one picture. The
// gains of channels 1 to 4 are VREF, VPREC, VCM and VBG. Page 102.
#pragma once

#include <initializer_list>

#include "TbCameraLink.h"
#include "TbString.h"

class TbNeuricamCLinkCamPage;

class TbNeuricamCLinkCam : public TbCameraLink {
 public:
  static const USHORT sVREFGainIndex;
  static const USHORT sVPRECGainIndex;
  static const USHORT sVCMGainIndex;
  static const USHORT sVBGGainIndex;
  // The rate the one-argument constructor gives its camera (true: 57600 baud, else 9600). The
  // plug-in's creators pass the rate to the camera and never touch it.
  static bool sUse57600;

  explicit TbNeuricamCLinkCam(TbGrabber* aGrabber);
  // aBaudRate: 57600 or 9600, kept by this camera.
  TbNeuricamCLinkCam(TbGrabber* aGrabber, ULONG aBaudRate);
  ~TbNeuricamCLinkCam() override;

  using TbCameraLink::GetParameter;
  using TbCameraLink::SetParameter;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;
  ULONG OnApply(void* aPropertyPage) override;

  virtual ULONG SetSingleShot(bool aValue);
  virtual ULONG GetSingleShot(bool& aValue) const;
  virtual ULONG TriggerSingleShot() const;
  virtual ULONG GetProductID(TbString& aValue);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  ULONG SendBytes(std::initializer_list<UCHAR> aBytes) const;

  ULONG mBaudRate;
  bool mSingleShot;
  TbNeuricamCLinkCamPage* mPage;
};
