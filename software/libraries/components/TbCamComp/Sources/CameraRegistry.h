// The camera registry component: a cursor over the camera models the loaded plug-ins
// registered, and the camera components it makes for a grabber component.
#pragma once

#include "TbCameraComponentInterfaces.h"
#include "TbCameraRegistry.h"
#include "wrapper.h"

class CameraRegistry : public TbComponent<ITbCameraRegistry>, public Wrapper<TbCameraRegistry> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT SelectCamera(LONG aCameraID) override;
  HRESULT CountCameras(LONG aID, LONG* aCount) override;
  HRESULT FindCameraByID(LONG aID) override;
  HRESULT FindCameraByName(BSTR aName) override;
  HRESULT FindNextCameraByID(LONG aID) override;
  HRESULT FindNextCameraByName(BSTR aName) override;
  HRESULT CreateCamera(IUnknown* aGrabber, IUnknown** aCamera) override;
  HRESULT get_Name(BSTR* aValue) override;
  HRESULT GetCameraID(LONG aModId, LONG aSubId, LONG* aValue) override;
  HRESULT CreateCamera2(ITbGrabber* aGrabber, ITbCameraInterface** aCamera) override;

 protected:
  ~CameraRegistry() override = default;
};
