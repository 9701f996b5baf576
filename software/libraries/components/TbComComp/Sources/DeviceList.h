// The device list component: the list a search fills, made with the component.
#pragma once

#include "TbDeviceFinder.h"
#include "TbDeviceFinderInterfaces.h"
#include "wrapper.h"

// Pairs the COM interface with a held TbDeviceFinder::DeviceList. Clients read it by count and
// index, while GetPrivateHandle passes out the handle from Wrapper. The destructor is protected,
// so outside code cannot delete the component directly.
class DeviceList : public TbComponent<ITbDeviceList>, public Wrapper<TbDeviceFinder::DeviceList> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT GetPrivateHandle(LONG* aValue) override { return GetHandle(aValue); }
  HRESULT get_Item(LONG aIndex, IUnknown** aValue) override;
  HRESULT get_Count(LONG* aValue) override;
  HRESULT Clear() override;
  HRESULT get_Item2(LONG aIndex, ITbDeviceInfo** aValue) override;

 protected:
  ~DeviceList() override = default;
};
