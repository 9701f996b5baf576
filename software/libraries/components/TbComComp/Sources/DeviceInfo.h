// The device info component: its own copy of one found device's entry.
#pragma once

#include "TbDeviceFinder.h"
#include "TbDeviceFinderInterfaces.h"
#include "wrapper.h"

class DeviceInfo : public TbComponent<ITbDeviceInfo>, public Wrapper<TbDeviceFinder::DeviceEntry> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT get_AccessMode(LONG* aValue) override;
  HRESULT get_AddressIP(BSTR* aValue) override;
  HRESULT get_AddressMAC(BSTR* aValue) override;
  HRESULT get_DeviceID(LONG* aValue) override;
  HRESULT get_ModuleID(LONG* aValue) override;
  HRESULT get_SoftVerMaj(LONG* aValue) override;
  HRESULT get_SoftVerMin(LONG* aValue) override;
  HRESULT get_SubID(LONG* aValue) override;
  HRESULT get_AdapterID(BSTR* aValue) override;
  HRESULT GetPrivateHandle(LONG* aValue) override { return GetHandle(aValue); }
  HRESULT Initialize(LONG aHandle) override;
  HRESULT get_Config(IUnknown** aValue) override;
  HRESULT get_MulticastAddress(BSTR* aValue) override;
  HRESULT get_Config2(ITbConfig** aValue) override;
  HRESULT get_VendorID(LONG* aValue) override;

  // A new device info component holding a copy of aEntry, for the finder's dialog and the
  // list: the entry is handed over by a token that lives for this call only. E_OUTOFMEMORY
  // when no component could be made (the caller reports 24), else Initialize's result; on a
  // failure *aValue stays NULL.
  static HRESULT MakeFor(TbDeviceFinder::DeviceEntry& aEntry, ITbDeviceInfo** aValue);

 protected:
  ~DeviceInfo() override = default;

 private:
  // The held entry; NULL with 28 "Object is not initialized" recorded.
  TbDeviceFinder::DeviceEntry* HeldEntry();
  HRESULT Byte(LONG* aValue, UCHAR TbDeviceFinder::DeviceEntry::*aField);
};
