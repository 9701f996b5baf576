// The device finder component: searches into a device list component, the selection dialog,
// setting a device's IP address, and naming devices.
#pragma once

#include "TbDeviceFinder.h"
#include "TbDeviceFinderInterfaces.h"
#include "wrapper.h"

class DeviceFinder : public TbComponent<ITbDeviceFinder>, public Wrapper<TbDeviceFinder> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT SelectDevice(IUnknown** aValue) override;
  HRESULT Find(LONG aMode, IUnknown* aList, LONG aTimeOut, LONG aFlushList) override;
  HRESULT SetIP(LONG aMode, BSTR aAdapterID, BSTR aMAC, BSTR aIP) override;
  HRESULT SelectDevice2(ITbDeviceInfo** aValue) override;
  HRESULT Find2(LONG aMode, ITbDeviceList* aList, LONG aTimeOut, LONG aFlushList) override;
  HRESULT SetName(BSTR aMAC, BSTR aName) override;
  HRESULT GetName(BSTR aMAC, BSTR aName) override;

 protected:
  ~DeviceFinder() override = default;
};
