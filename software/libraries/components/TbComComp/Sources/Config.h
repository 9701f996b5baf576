// The configuration component: a device list of its own, or a view of one its owner keeps (a
// device's), filled from XML or entry by entry through device configuration components.
#pragma once

#include "TbComCompInterfaces.h"
#include "TbConfig.h"
#include "wrapper.h"

class Config : public TbComponent<ITbConfig>, public Wrapper<TbConfig> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT get_Item(LONG aIndex, IUnknown** aValue) override;
  HRESULT put_Item(LONG aIndex, IUnknown* aValue) override;
  HRESULT get_Count(LONG* aValue) override;
  HRESULT AddDevice(IUnknown* aValue) override;
  HRESULT DeleteDevice(LONG aIndex) override;
  HRESULT FindDeviceByName(BSTR aName, LONG* aIndex) override;
  HRESULT LoadFromXML(IUnknown* aDocument) override { return Xml(aDocument, false); }
  HRESULT SaveToXML(IUnknown* aDocument) override { return Xml(aDocument, true); }
  HRESULT GetPrivateHandle(LONG* aHandle) override { return GetHandle(aHandle); }
  HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) override { return SetHandle(aHandle, aDelete); }
  HRESULT get_Item2(LONG aIndex, ITbDeviceConfig** aValue) override;
  HRESULT put_Item2(LONG aIndex, ITbDeviceConfig* aValue) override { return put_Item(aIndex, aValue); }
  HRESULT AddDevice2(ITbDeviceConfig* aValue) override { return AddDevice(aValue); }
  HRESULT LoadFromXML2(ITbXMLDocument* aDocument) override { return Xml(aDocument, false); }
  HRESULT SaveToXML2(ITbXMLDocument* aDocument) override { return Xml(aDocument, true); }

 protected:
  ~Config() override = default;

 private:
  // The held configuration; NULL with 28 "Object is not initialized" reported.
  TbConfig* Held();
  // Makes entry aIndex current: S_OK, or the refusal reported.
  HRESULT Select(TbConfig& aConfig, LONG aIndex);
  // Copies the settings of the device configuration aSource into entry aTarget.
  HRESULT CopyInto(TbConfig& aConfig, LONG aTarget, IUnknown* aSource);
  HRESULT Xml(IUnknown* aDocument, bool aSave);
};
