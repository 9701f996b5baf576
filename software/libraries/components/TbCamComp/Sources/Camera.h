// The camera components: one camera object of the plug-ins, owned (from the registry's
// CreateCamera) or referred to. CameraMembers<Base> is the one implementation of
// ITbCameraInterface; CameraInterface answers that interface alone, CameraLink answers it and
// ITbCameraLink, whose IDispatch it gives.
//
// Lifetimes: a component holding a camera keeps a COM reference on the component that keeps
// the camera's grabber, and resolves that grabber's token at each use (a grabber replaced or
// deleted since gives 28). Before it deletes or replaces an owned camera it unlinks it from
// its grabber, so the grabber never keeps a deleted camera.
#pragma once

#include <memory>

#include "TbCameraComponentInterfaces.h"
#include "TbCameraInterface.h"
#include "wrapper.h"

template <class Base>
class CameraMembers : public Base, public Wrapper<TbCameraInterface> {
 public:
  HRESULT FinalConstruct();
  void FinalRelease();
  // The text is the camera's error record.
  HRESULT SetError(ULONG aCode) override;
  using Wrapper<TbCameraInterface>::SetError;

  HRESULT Initialize(IUnknown* aGrabber, IUnknown* aLimits) override;
  HRESULT GetPrivateHandle(LONG* aValue) override { return this->GetHandle(aValue); }
  HRESULT get_Grabber(IUnknown** aValue) override;
  HRESULT UpdateToCamera() override;
  HRESULT SaveToXML(IUnknown* aDocument) override;
  HRESULT ShowDialog() override;
  HRESULT LoadFromXML(IUnknown* aDocument) override;
  HRESULT get_ImageType(LONG* aValue) override;
  HRESULT put_ImageType(LONG aValue) override;
  HRESULT get_SizeX(LONG* aValue) override;
  HRESULT put_SizeX(LONG aValue) override;
  HRESULT get_SizeY(LONG* aValue) override;
  HRESULT put_SizeY(LONG aValue) override;
  HRESULT get_OffsetX(LONG* aValue) override;
  HRESULT put_OffsetX(LONG aValue) override;
  HRESULT get_OffsetY(LONG* aValue) override;
  HRESULT put_OffsetY(LONG aValue) override;
  HRESULT get_DecimationX(LONG* aValue) override;
  HRESULT put_DecimationX(LONG aValue) override;
  HRESULT get_DecimationY(LONG* aValue) override;
  HRESULT put_DecimationY(LONG aValue) override;
  HRESULT get_BinningX(LONG* aValue) override;
  HRESULT put_BinningX(LONG aValue) override;
  HRESULT get_TapQuantity(LONG* aValue) override;
  HRESULT put_TapQuantity(LONG aValue) override;
  HRESULT get_BlackLevel(LONG* aValue) override;
  HRESULT put_BlackLevel(LONG aValue) override;
  HRESULT get_SynchronizationMode(LONG* aValue) override;
  HRESULT put_SynchronizationMode(LONG aValue) override;
  HRESULT get_ExposureTime(LONG* aValue) override;
  HRESULT put_ExposureTime(LONG aValue) override;
  HRESULT get_FrameRate(DOUBLE* aValue) override;
  HRESULT put_FrameRate(DOUBLE aValue) override;
  HRESULT get_Gain(LONG aIndex, LONG* aValue) override;
  HRESULT get_ParameterTypeByIndex(LONG aIndex, LONG* aValue) override;
  HRESULT get_ParameterNameByIndex(LONG aIndex, BSTR* aValue) override;
  HRESULT get_ParameterType(BSTR aName, LONG* aValue) override;
  HRESULT get_Parameter(BSTR aName, VARIANT* aValue) override;
  HRESULT put_Parameter(BSTR aName, VARIANT aValue) override;
  HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) override;
  HRESULT get_PixelType(LONG* aValue) override;
  HRESULT put_PixelType(LONG aValue) override;
  HRESULT get_DigitalShift(LONG* aValue) override;
  HRESULT put_DigitalShift(LONG aValue) override;
  HRESULT put_Gain(LONG aIndex, LONG aValue) override;
  HRESULT get_Offset(LONG aIndex, LONG* aValue) override;
  HRESULT put_Offset(LONG aIndex, LONG aValue) override;
  HRESULT get_TestPattern(LONG* aValue) override;
  HRESULT put_TestPattern(LONG aValue) override;
  HRESULT get_ImageFlip(LONG* aValue) override;
  HRESULT put_ImageFlip(LONG aValue) override;
  HRESULT get_Vendor(BSTR* aValue) override;
  HRESULT get_CameraModel(BSTR* aValue) override;
  HRESULT get_ProductID(BSTR* aValue) override;
  HRESULT get_SerialNumber(BSTR* aValue) override;
  HRESULT ResetCamera() override;
  HRESULT Grab(IUnknown* aChannel, IUnknown* aBuf, LONG aFlags) override;
  HRESULT StartGrabbing(IUnknown* aChannel, IUnknown* aBuf) override;
  HRESULT StopGrabbing(IUnknown* aChannel) override;
  HRESULT get_IsStarted(IUnknown* aChannel, LONG* aValue) override;
  HRESULT get_IsStopped(IUnknown* aChannel, LONG* aValue) override;
  HRESULT get_ParameterCount(LONG* aValue) override;
  HRESULT get_FLAG_NO_FLUSH(LONG* aValue) override;
  HRESULT get_FLAG_NO_WAIT(LONG* aValue) override;
  HRESULT get_Grabber2(ITbGrabber** aValue) override;
  HRESULT SaveToXML2(ITbXMLDocument* aDocument) override;
  HRESULT LoadFromXML2(ITbXMLDocument* aDocument) override;
  HRESULT Grab2(ITbChannel* aChannel, ITbImageBuffer* aBuf, LONG aFlags) override;
  HRESULT StartGrabbing2(ITbChannel* aChannel, ITbImageBuffer* aBuf) override;
  HRESULT StopGrabbing2(ITbChannel* aChannel) override;
  HRESULT get_IsStarted2(ITbChannel* aChannel, LONG* aValue) override;
  HRESULT get_IsStopped2(ITbChannel* aChannel, LONG* aValue) override;
  HRESULT get_EffectivePixelType(LONG* aValue) override;
  HRESULT get_DecimationBlockX(LONG* aValue) override;
  HRESULT put_DecimationBlockX(LONG aValue) override;
  HRESULT get_DecimationBlockY(LONG* aValue) override;
  HRESULT put_DecimationBlockY(LONG aValue) override;

 protected:
  ~CameraMembers() override = default;
  // The held camera, its grabber still alive; NULL with 28 recorded.
  TbCameraInterface* Held();
  // Takes aCamera (owned or not) after letting go of the current one.
  HRESULT Take(LONG aHandle, LONG aDelete);
  // Unlinks an owned camera from its grabber, then lets go of it.
  void LetGo();

 private:
  HRESULT Get16(ULONG aIdentifier, LONG* aValue);
  HRESULT Put16(ULONG aIdentifier, LONG aValue);
  HRESULT GetText(ULONG aIdentifier, BSTR* aValue);
  HRESULT GetSigned16(ULONG aIdentifier, LONG* aValue);
  HRESULT PutSigned16(ULONG aIdentifier, LONG aValue);
  HRESULT TakeXML(IUnknown* aDocument, class TbXMLDocument*& aObject);
  HRESULT TakeChannelAndBuffer(IUnknown* aChannel, IUnknown* aBuf, bool aBufferFirst, const char* aBufferText,
                               class TbChannel*& aChannelObject, class TbImageBuffer*& aBufferObject);
  HRESULT TakeChannel(IUnknown* aChannel, class TbChannel*& aObject);

  LONG mGrabberToken = 0;  // the token of the camera's grabber when it has one
  std::unique_ptr<TbKeptReference> mGrabberKeeper;
};

// The component base of the camera link class: its own interface first, the camera interface
// beside it.
class CameraLinkBase : public TbComponent<ITbCameraLink>, public tbcom::DispatchImpl<ITbCameraInterface> {
 public:
  void* FindInterface(REFIID aIid) {
    if (aIid == ITbCameraInterface::Iid()) return static_cast<ITbCameraInterface*>(this);
    return TbComponent<ITbCameraLink>::FindInterface(aIid);
  }

 protected:
  ~CameraLinkBase() override = default;
};

class CameraInterface : public CameraMembers<TbComponent<ITbCameraInterface>> {
 public:
  static tbcom::Module& Module();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  using CameraMembers::SetError;

 protected:
  ~CameraInterface() override = default;
};

class CameraLink : public CameraMembers<CameraLinkBase> {
 public:
  static tbcom::Module& Module();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  using CameraMembers::SetError;

  HRESULT get_SerialSelectFunction(LONG* aValue) override;
  HRESULT put_SerialSelectFunction(LONG aValue) override;
  HRESULT InitializeLink(IUnknown* aGrabber) override;
  HRESULT get_DataValidEnabled(LONG* aValue) override;
  HRESULT put_DataValidEnabled(LONG aValue) override;
  HRESULT InitializeLink2(ITbGrabber* aGrabber) override;

 protected:
  ~CameraLink() override = default;

 private:
  class TbCameraLink* Link();
};
