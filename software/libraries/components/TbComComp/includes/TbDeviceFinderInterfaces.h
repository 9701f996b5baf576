// The TbComComp discovery classes: the device finder, the device info of one found device and
// the device list a search fills, with their dual interfaces.
#pragma once

#include "TbComCompInterfaces.h"

// {89BD8138-E0DE-4366-92A6-C21F311BEDA5}
inline const CLSID CLSID_TbDeviceFinder = {0x89BD8138, 0xE0DE, 0x4366, {0x92, 0xA6, 0xC2, 0x1F, 0x31, 0x1B, 0xED, 0xA5}};
// {6DE37AF8-D671-4C2C-8B7C-90FCB47F500F}
inline const CLSID CLSID_TbDeviceInfo = {0x6DE37AF8, 0xD671, 0x4C2C, {0x8B, 0x7C, 0x90, 0xFC, 0xB4, 0x7F, 0x50, 0x0F}};
// {99DCA4A8-86A9-47CA-A961-2D933F7E4D75}
inline const CLSID CLSID_TbDeviceList = {0x99DCA4A8, 0x86A9, 0x47CA, {0xA9, 0x61, 0x2D, 0x93, 0x3F, 0x7E, 0x4D, 0x75}};

// What one found device reported. Its private handle is the token of the entry it holds;
// Config makes a configuration with one entry to connect to that device.
struct ITbDeviceInfo : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x7B43A1B3, 0x0638, 0x419C, {0xBB, 0x40, 0x11, 0xCE, 0x8A, 0x54, 0x21, 0x4B}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  // Everything from here to the adapter identifier is read-only: the values describe a device that
  // has already answered, and they come from the entry that Initialize attached. Slot order
  // matters as in the other interfaces, so new methods belong at the end.
  virtual HRESULT get_AccessMode(LONG* aValue) = 0;
  virtual HRESULT get_AddressIP(BSTR* aValue) = 0;
  virtual HRESULT get_AddressMAC(BSTR* aValue) = 0;
  virtual HRESULT get_DeviceID(LONG* aValue) = 0;
  virtual HRESULT get_ModuleID(LONG* aValue) = 0;
  virtual HRESULT get_SoftVerMaj(LONG* aValue) = 0;
  virtual HRESULT get_SoftVerMin(LONG* aValue) = 0;
  virtual HRESULT get_SubID(LONG* aValue) = 0;
  virtual HRESULT get_AdapterID(BSTR* aValue) = 0;
  virtual HRESULT GetPrivateHandle(LONG* aValue) = 0;
  // Takes only a handle, with no delete argument, unlike the SetPrivateHandle methods of the other
  // interfaces. Call it before reading the properties, as they describe the entry it attaches.
  virtual HRESULT Initialize(LONG aHandle) = 0;
  // The configuration is returned as a bare IUnknown; get_Config2 offers the same property as an
  // ITbConfig and spares the caller a QueryInterface. Either way the caller releases the pointer
  // it receives.
  virtual HRESULT get_Config(IUnknown** aValue) = 0;
  virtual HRESULT get_MulticastAddress(BSTR* aValue) = 0;
  virtual HRESULT get_Config2(ITbConfig** aValue) = 0;
  virtual HRESULT get_VendorID(LONG* aValue) = 0;

 protected:
  ~ITbDeviceInfo() = default;
};

// The devices a search found, in order of arrival.
struct ITbDeviceList : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x134F7BF1, 0x6F22, 0x4EF7, {0x8B, 0x1A, 0x99, 0x6A, 0x65, 0x11, 0x6B, 0xDD}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT GetPrivateHandle(LONG* aValue) = 0;
  // Read-only by index: this list has no put, add or delete for single entries, so a client can
  // only read it or empty it with Clear. An index kept from before a Clear or a further search
  // need not name the same device.
  virtual HRESULT get_Item(LONG aIndex, IUnknown** aValue) = 0;
  virtual HRESULT get_Count(LONG* aValue) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT get_Item2(LONG aIndex, ITbDeviceInfo** aValue) = 0;

 protected:
  ~ITbDeviceList() = default;
};

// Searches the network for devices and sets or reads their addresses and names. It stands after
// the device info and the device list because its typed methods take pointers to both, and those
// names must be declared first.
struct ITbDeviceFinder : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x44E7A227, 0x2334, 0x4717, {0x84, 0x6D, 0x86, 0x9B, 0x10, 0xBC, 0x46, 0x72}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT SelectDevice(IUnknown** aValue) = 0;
  // The caller supplies the list and the search fills it, so results come back through aList and
  // not through an output pointer. aFlushList concerns what the list already holds, which matters
  // when one list serves several searches. Find2 takes the same arguments with a typed list.
  virtual HRESULT Find(LONG aMode, IUnknown* aList, LONG aTimeOut, LONG aFlushList) = 0;
  virtual HRESULT SetIP(LONG aMode, BSTR aAdapterID, BSTR aMAC, BSTR aIP) = 0;
  // A typed twin of SelectDevice. Check the returned pointer before using it, because a selection
  // can end without a device.
  virtual HRESULT SelectDevice2(ITbDeviceInfo** aValue) = 0;
  virtual HRESULT Find2(LONG aMode, ITbDeviceList* aList, LONG aTimeOut, LONG aFlushList) = 0;
  virtual HRESULT SetName(BSTR aMAC, BSTR aName) = 0;
  virtual HRESULT GetName(BSTR aMAC, BSTR aName) = 0;

 protected:
  ~ITbDeviceFinder() = default;
};

inline const tbcom::DispTable& ITbDeviceInfo::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbDeviceInfo;
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  // Ids run from 1 to 0x0F in declaration order, one for each method, as no property here has a
  // put. Config and Config2 are 0x0C and 0x0E with MulticastAddress between them, so a typed twin
  // is not always the next id. GetPrivateHandle is a method despite its RETVAL mark, so late-bound
  // clients call it and do not read it as a property.
  static const tbcom::DispTable sTable = {
      Member<&I::get_AccessMode>("AccessMode", 1, GET, RETVAL),
      Member<&I::get_AddressIP>("AddressIP", 2, GET, RETVAL),
      Member<&I::get_AddressMAC>("AddressMAC", 3, GET, RETVAL),
      Member<&I::get_DeviceID>("DeviceID", 4, GET, RETVAL),
      Member<&I::get_ModuleID>("ModuleID", 5, GET, RETVAL),
      Member<&I::get_SoftVerMaj>("SoftVerMaj", 6, GET, RETVAL),
      Member<&I::get_SoftVerMin>("SoftVerMin", 7, GET, RETVAL),
      Member<&I::get_SubID>("SubID", 8, GET, RETVAL),
      Member<&I::get_AdapterID>("AdapterID", 9, GET, RETVAL),
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 0x0A, DISPATCH_METHOD, RETVAL),
      Member<&I::Initialize>("Initialize", 0x0B, DISPATCH_METHOD),
      Member<&I::get_Config>("Config", 0x0C, GET, RETVAL),
      Member<&I::get_MulticastAddress>("MulticastAddress", 0x0D, GET, RETVAL),
      Member<&I::get_Config2>("Config2", 0x0E, GET, RETVAL),
      Member<&I::get_VendorID>("VendorID", 0x0F, GET, RETVAL),
  };
  return sTable;
}

inline const tbcom::DispTable& ITbDeviceList::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbDeviceList;
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  // Item takes an index and is still registered as a property read, so a script can write
  // list.Item(0). The RETVAL mark covers the last parameter only; the index remains an ordinary
  // input.
  static const tbcom::DispTable sTable = {
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 1, DISPATCH_METHOD, RETVAL),
      Member<&I::get_Item>("Item", 2, GET, RETVAL),
      Member<&I::get_Count>("Count", 3, GET, RETVAL),
      Member<&I::Clear>("Clear", 4, DISPATCH_METHOD),
      Member<&I::get_Item2>("Item2", 5, GET, RETVAL),
  };
  return sTable;
}

inline const tbcom::DispTable& ITbDeviceFinder::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbDeviceFinder;
  // Both SelectDevice forms return their device as the call's result. The Find rows carry no
  // RETVAL, because their list is an input object that the caller already holds.
  static const tbcom::DispTable sTable = {
      Member<&I::SelectDevice>("SelectDevice", 1, DISPATCH_METHOD, RETVAL),
      Member<&I::Find>("Find", 2, DISPATCH_METHOD),
      Member<&I::SetIP>("SetIP", 3, DISPATCH_METHOD),
      Member<&I::SelectDevice2>("SelectDevice2", 4, DISPATCH_METHOD, RETVAL),
      Member<&I::Find2>("Find2", 5, DISPATCH_METHOD),
      Member<&I::SetName>("SetName", 6, DISPATCH_METHOD),
      Member<&I::GetName>("GetName", 7, DISPATCH_METHOD),
  };
  return sTable;
}
