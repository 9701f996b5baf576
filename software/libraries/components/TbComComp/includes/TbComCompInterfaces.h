// The TbComComp server's identifiers, its enumerations and its dual interfaces, for clients and
// partner components.
#pragma once

#include "ComDispatch.h"
#include "ITbXMLDocument.h"

// {F3B2259C-9985-4597-82EB-27177E46B4B3}
inline const GUID LIBID_TBCOMCOMPLib = {0xF3B2259C, 0x9985, 0x4597, {0x82, 0xEB, 0x27, 0x17, 0x7E, 0x46, 0xB4, 0xB3}};
// {3D6D31C9-CE04-4A30-8ACA-77D24E1F4D4A}
inline const CLSID CLSID_TbConfig = {0x3D6D31C9, 0xCE04, 0x4A30, {0x8A, 0xCA, 0x77, 0xD2, 0x4E, 0x1F, 0x4D, 0x4A}};
// {08FBFAF4-7E74-4546-9DE2-1AD110F20326}
inline const CLSID CLSID_TbDeviceConfig = {0x08FBFAF4, 0x7E74, 0x4546, {0x9D, 0xE2, 0x1A, 0xD1, 0x10, 0xF2, 0x03, 0x26}};
// {796FC307-A774-4164-A68B-66258E428105}
inline const CLSID CLSID_TbChannel = {0x796FC307, 0xA774, 0x4164, {0xA6, 0x8B, 0x66, 0x25, 0x8E, 0x42, 0x81, 0x05}};
// {03295450-7AC8-4CF5-9181-B1E8C6B80F43}
inline const CLSID CLSID_TbPerfMonitor = {0x03295450, 0x7AC8, 0x4CF5, {0x91, 0x81, 0xB1, 0xE8, 0xC6, 0xB8, 0x0F, 0x43}};
// {02DFD32C-BAA5-4883-96ED-19E786B1A669}
inline const CLSID CLSID_TbAdapterID = {0x02DFD32C, 0xBAA5, 0x4883, {0x96, 0xED, 0x19, 0xE7, 0x86, 0xB1, 0xA6, 0x69}};

// The device's command ports and the access modes of a device connection.
enum : LONG { PORT_SERIAL_0 = 1, PORT_SERIAL_1 = 2, PORT_I2C = 3 };
// MODE_DRV is 0, so a zeroed LONG reads as a real mode and cannot stand for "not set". The ports
// above start at 1, which leaves 0 free there. Both enumerations are unscoped with LONG
// underneath, so their values pass straight to the LONG parameters of the interfaces.
enum : LONG { MODE_DRV = 0, MODE_UDP = 1, MODE_TCP = 2, MODE_FILTER = 3 };

// One device entry of a configuration: its own values until Initialize binds it to an entry.
struct ITbDeviceConfig : IDispatch {
  // The identifier is a static inside an inline function, so every source file that includes this
  // header shares one object with one address. The module table stores that address, so this must
  // keep returning a reference to something that lives as long as the library.
  static const IID& Iid() {
    static const IID sIid = {0xB39800DB, 0x37C2, 0x4266, {0xB0, 0xDB, 0xDE, 0x57, 0xF2, 0x25, 0x83, 0x02}};
    return sIid;
  }
  // Only declared here; the inline definition further down lists the members for IDispatch
  // callers. A method added to the interface must be added there too, since nothing in the
  // declaration forces the two to agree.
  static const tbcom::DispTable& DispatchTable();

  // The order of these declarations is the binary contract. IUnknown takes three vtable slots and
  // IDispatch four, so this method is slot 7 counted from 0 and Initialize, the 26th, is slot 32.
  // Inserting or moving a method shifts the later slots and breaks clients built against the old
  // order; the dispatch ids do not protect them.
  virtual HRESULT get_AccessMode(LONG* aValue) = 0;
  virtual HRESULT put_AccessMode(LONG aValue) = 0;
  virtual HRESULT get_AnswerTimeOut(LONG* aValue) = 0;
  virtual HRESULT put_AnswerTimeOut(LONG aValue) = 0;
  virtual HRESULT get_FirstPacketTimeOut(LONG* aValue) = 0;
  virtual HRESULT put_FirstPacketTimeOut(LONG aValue) = 0;
  virtual HRESULT get_PacketTimeOut(LONG* aValue) = 0;
  virtual HRESULT put_PacketTimeOut(LONG aValue) = 0;
  virtual HRESULT get_RequestTimeOut(LONG* aValue) = 0;
  virtual HRESULT put_RequestTimeOut(LONG aValue) = 0;
  virtual HRESULT get_PacketSize(LONG* aValue) = 0;
  virtual HRESULT put_PacketSize(LONG aValue) = 0;
  // By the COM rules a BSTR handed out here belongs to the caller, who frees it with
  // SysFreeString, while a BSTR passed to a put method stays the caller's and must be copied if it
  // is to be kept.
  virtual HRESULT get_DeviceType(BSTR* aValue) = 0;
  virtual HRESULT put_DeviceType(BSTR aValue) = 0;
  virtual HRESULT get_Address(BSTR* aValue) = 0;
  virtual HRESULT put_Address(BSTR aValue) = 0;
  virtual HRESULT get_Name(BSTR* aValue) = 0;
  virtual HRESULT put_Name(BSTR aValue) = 0;
  virtual HRESULT get_MulticastAddress(BSTR* aValue) = 0;
  virtual HRESULT put_MulticastAddress(BSTR aValue) = 0;
  virtual HRESULT get_AdapterID(BSTR* aValue) = 0;
  virtual HRESULT put_AdapterID(BSTR aValue) = 0;
  // The two multicast flags can be read one by one but have no put methods. SetMulticast takes
  // both in one call, so a client that wants to change one must also supply the other.
  virtual HRESULT get_MulticastEnabled(LONG* aValue) = 0;
  virtual HRESULT get_MulticastMaster(LONG* aValue) = 0;
  virtual HRESULT SetMulticast(LONG aEnabled, LONG aMaster) = 0;
  virtual HRESULT Initialize(LONG aCfg, LONG aIndex) = 0;

 protected:
  // Protected and not virtual: a client cannot delete through the interface pointer and has to use
  // Release, and the vtable gains no destructor slot that would shift the COM layout.
  ~ITbDeviceConfig() = default;
};

// The device list, filled from XML or entry by entry through device configurations.
struct ITbConfig : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x78D951B5, 0x4B86, 0x4049, {0xA7, 0x7A, 0xFD, 0x98, 0x91, 0x95, 0x1E, 0x7F}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  // The element travels as a bare IUnknown, so a caller must use QueryInterface to reach
  // ITbDeviceConfig. By the COM rules a returned pointer carries a reference that the caller
  // releases.
  virtual HRESULT get_Item(LONG aIndex, IUnknown** aValue) = 0;
  virtual HRESULT put_Item(LONG aIndex, IUnknown* aValue) = 0;
  virtual HRESULT get_Count(LONG* aValue) = 0;
  virtual HRESULT AddDevice(IUnknown* aValue) = 0;
  virtual HRESULT DeleteDevice(LONG aIndex) = 0;
  // The index comes back through the last parameter and the table below marks it RETVAL, so a
  // dispatch client receives it as the result of the call. The HRESULT stays free to report
  // failure.
  virtual HRESULT FindDeviceByName(BSTR aName, LONG* aIndex) = 0;
  virtual HRESULT LoadFromXML(IUnknown* aDocument) = 0;
  virtual HRESULT SaveToXML(IUnknown* aDocument) = 0;
  virtual HRESULT GetPrivateHandle(LONG* aHandle) = 0;
  // The aDelete argument travels with the handle and settles who owns the object behind it. Two
  // owners for one handle would end the object twice, so pass a nonzero value for one holder at
  // most.
  virtual HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) = 0;
  // From here on the methods repeat earlier ones with ITbDeviceConfig or ITbXMLDocument in place
  // of IUnknown. The number suffix gives each its own name: a COM interface has no overloads, and
  // the table needs &I::Name to mean exactly one method.
  virtual HRESULT get_Item2(LONG aIndex, ITbDeviceConfig** aValue) = 0;
  virtual HRESULT put_Item2(LONG aIndex, ITbDeviceConfig* aValue) = 0;
  virtual HRESULT AddDevice2(ITbDeviceConfig* aValue) = 0;
  virtual HRESULT LoadFromXML2(ITbXMLDocument* aDocument) = 0;
  virtual HRESULT SaveToXML2(ITbXMLDocument* aDocument) = 0;

 protected:
  ~ITbConfig() = default;
};

// Identifies a network adapter through an object that can be filled from another such object, from
// six integers or from text, and read back as text. The three Initialize forms are alternatives,
// not steps to be called in turn.
struct ITbAdapterID : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x7547BBCB, 0xAC60, 0x48FE, {0x9A, 0xF3, 0x47, 0xCC, 0x6C, 0xFB, 0xA2, 0x9E}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT GetPrivateHandle(LONG* aValue) = 0;
  virtual HRESULT SetPrivateHandle(LONG aValue, LONG aDelete) = 0;
  virtual HRESULT Initialize(ITbAdapterID* aAdapterID) = 0;
  virtual HRESULT Initialize2(LONG aID1, LONG aID2, LONG aID3, LONG aID4, LONG aID5, LONG aID6) = 0;
  virtual HRESULT Initialize3(BSTR aAdapterID) = 0;
  virtual HRESULT get_Identifier(BSTR* aValue) = 0;
  // Two outputs, the adapter object and a LONG result, so the table entry carries no RETVAL and a
  // dispatch client passes both by reference. Check aResult as well as the HRESULT before using
  // the object.
  virtual HRESULT GetIdentifier(LONG aMode, LONG aIndex, ITbAdapterID** aAdapterID, LONG* aResult) = 0;

 protected:
  ~ITbAdapterID() = default;
};

// A channel is an ID and a name. Both are set together by Initialize and have no put methods, so
// changing one means giving both again. SetPrivateHandle is the other way in, taking over an
// existing channel by its handle.
struct ITbChannel : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x998F9251, 0x167F, 0x4AA7, {0xBA, 0xC0, 0x54, 0x8D, 0x59, 0xF4, 0x05, 0x85}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT GetPrivateHandle(LONG* aValue) = 0;
  virtual HRESULT Initialize(LONG aID, BSTR aName) = 0;
  virtual HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) = 0;
  virtual HRESULT get_ID(LONG* aValue) = 0;
  virtual HRESULT get_Name(BSTR* aValue) = 0;

 protected:
  ~ITbChannel() = default;
};

// The frame statistics of one image stream; the monitor always comes from its owner through
// SetPrivateHandle.
struct ITbPerfMonitor : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x1033127E, 0x968A, 0x412F, {0x81, 0x2B, 0x8D, 0x1F, 0x32, 0xF4, 0xA4, 0x97}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  // The implementing class hands both arguments unchanged to SetHandle of its wrapper base. Call
  // this before the statistics methods: without a held monitor the component has only its "not
  // initialized" error to report.
  virtual HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) = 0;
  virtual HRESULT get_AverageFrameRate(DOUBLE* aValue) = 0;
  virtual HRESULT get_FrameRate(DOUBLE* aValue) = 0;
  virtual HRESULT get_RunningTime(DOUBLE* aValue) = 0;
  // The two image counts are the only statistics here with a put method. The frame rates and the
  // running time can be read but not set.
  virtual HRESULT get_ImageCount(LONG* aValue) = 0;
  virtual HRESULT put_ImageCount(LONG aValue) = 0;
  virtual HRESULT get_BadImageCount(LONG* aValue) = 0;
  virtual HRESULT put_BadImageCount(LONG aValue) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT StartContinuous() = 0;
  virtual HRESULT StopContinuous() = 0;
  virtual HRESULT get_Running(LONG* aValue) = 0;
  virtual HRESULT AddImage(LONG aOK) = 0;

 protected:
  ~ITbPerfMonitor() = default;
};

// Defined inline because the header goes into several source files; a plain definition would clash
// at link time. The table is built on the first call and shared by later ones.
inline const tbcom::DispTable& ITbPerfMonitor::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbPerfMonitor;
  // The Automation flags are 2 for a property read and 4 for a property write. They tell apart the
  // two entries that share one id.
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  constexpr WORD PUT = DISPATCH_PROPERTYPUT;
  // Ids are part of the contract, because late-bound clients may store them, and they do not
  // follow the declaration order. FrameRate is declared third but has id 4, and BadImageCount is
  // declared after ImageCount but has id 3 against 5. Thirteen methods use ids 1 to 0x0B, since
  // two properties have a get and a put under one id. Do not renumber the rows to tidy them.
  static const tbcom::DispTable sTable = {
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 1, DISPATCH_METHOD),
      Member<&I::get_AverageFrameRate>("AverageFrameRate", 2, GET, RETVAL),
      Member<&I::get_FrameRate>("FrameRate", 4, GET, RETVAL),
      Member<&I::get_RunningTime>("RunningTime", 6, GET, RETVAL),
      Member<&I::get_ImageCount>("ImageCount", 5, GET, RETVAL),
      Member<&I::put_ImageCount>("ImageCount", 5, PUT),
      Member<&I::get_BadImageCount>("BadImageCount", 3, GET, RETVAL),
      Member<&I::put_BadImageCount>("BadImageCount", 3, PUT),
      Member<&I::Reset>("Reset", 7, DISPATCH_METHOD),
      Member<&I::StartContinuous>("StartContinuous", 8, DISPATCH_METHOD),
      Member<&I::StopContinuous>("StopContinuous", 9, DISPATCH_METHOD),
      Member<&I::get_Running>("Running", 0x0A, GET, RETVAL),
      Member<&I::AddImage>("AddImage", 0x0B, DISPATCH_METHOD),
  };
  return sTable;
}

// Each row names its method as a template argument, so a renamed or removed method stops the build
// here. The text name and the id are plain values that the build does not compare with the method,
// so check those by eye.
inline const tbcom::DispTable& ITbDeviceConfig::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbDeviceConfig;
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  constexpr WORD PUT = DISPATCH_PROPERTYPUT;
  // Eleven properties have a get and a put and four entries stand alone, so 26 methods share 15
  // ids, 1 to 0x0F. The rows follow the declarations while the ids jump: PacketSize is 9 and
  // DeviceType after it is 3. The next free id is 0x10, not the last row's id plus one, which is
  // 0x0B and belongs to AdapterID.
  static const tbcom::DispTable sTable = {
      Member<&I::get_AccessMode>("AccessMode", 1, GET, RETVAL),
      Member<&I::put_AccessMode>("AccessMode", 1, PUT),
      Member<&I::get_AnswerTimeOut>("AnswerTimeOut", 2, GET, RETVAL),
      Member<&I::put_AnswerTimeOut>("AnswerTimeOut", 2, PUT),
      Member<&I::get_FirstPacketTimeOut>("FirstPacketTimeOut", 6, GET, RETVAL),
      Member<&I::put_FirstPacketTimeOut>("FirstPacketTimeOut", 6, PUT),
      Member<&I::get_PacketTimeOut>("PacketTimeOut", 7, GET, RETVAL),
      Member<&I::put_PacketTimeOut>("PacketTimeOut", 7, PUT),
      Member<&I::get_RequestTimeOut>("RequestTimeOut", 8, GET, RETVAL),
      Member<&I::put_RequestTimeOut>("RequestTimeOut", 8, PUT),
      Member<&I::get_PacketSize>("PacketSize", 9, GET, RETVAL),
      Member<&I::put_PacketSize>("PacketSize", 9, PUT),
      Member<&I::get_DeviceType>("DeviceType", 3, GET, RETVAL),
      Member<&I::put_DeviceType>("DeviceType", 3, PUT),
      Member<&I::get_Address>("Address", 4, GET, RETVAL),
      Member<&I::put_Address>("Address", 4, PUT),
      Member<&I::get_Name>("Name", 5, GET, RETVAL),
      Member<&I::put_Name>("Name", 5, PUT),
      Member<&I::get_MulticastAddress>("MulticastAddress", 0x0C, GET, RETVAL),
      Member<&I::put_MulticastAddress>("MulticastAddress", 0x0C, PUT),
      Member<&I::get_AdapterID>("AdapterID", 0x0B, GET, RETVAL),
      Member<&I::put_AdapterID>("AdapterID", 0x0B, PUT),
      Member<&I::get_MulticastEnabled>("MulticastEnabled", 0x0D, GET, RETVAL),
      Member<&I::get_MulticastMaster>("MulticastMaster", 0x0E, GET, RETVAL),
      Member<&I::SetMulticast>("SetMulticast", 0x0F, DISPATCH_METHOD),
      Member<&I::Initialize>("Initialize", 0x0A, DISPATCH_METHOD),
  };
  return sTable;
}

inline const tbcom::DispTable& ITbConfig::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbConfig;
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  constexpr WORD PUT = DISPATCH_PROPERTYPUT;
  // Item and Item2 are indexed properties: the get and the put take aIndex first and share one id,
  // 1 or 0x0A. In a dispatch call the arguments arrive in reverse, so for a put the new value is
  // rgvarg[0] and the index rgvarg[1]. The IUnknown form and its typed twin have separate ids, so
  // both stay callable by name.
  static const tbcom::DispTable sTable = {
      Member<&I::get_Item>("Item", 1, GET, RETVAL),
      Member<&I::put_Item>("Item", 1, PUT),
      Member<&I::get_Count>("Count", 2, GET, RETVAL),
      Member<&I::AddDevice>("AddDevice", 3, DISPATCH_METHOD),
      Member<&I::DeleteDevice>("DeleteDevice", 4, DISPATCH_METHOD),
      Member<&I::FindDeviceByName>("FindDeviceByName", 5, DISPATCH_METHOD, RETVAL),
      Member<&I::LoadFromXML>("LoadFromXML", 6, DISPATCH_METHOD),
      Member<&I::SaveToXML>("SaveToXML", 7, DISPATCH_METHOD),
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 8, DISPATCH_METHOD, RETVAL),
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 9, DISPATCH_METHOD),
      Member<&I::get_Item2>("Item2", 0x0A, GET, RETVAL),
      Member<&I::put_Item2>("Item2", 0x0A, PUT),
      Member<&I::AddDevice2>("AddDevice2", 0x0B, DISPATCH_METHOD),
      Member<&I::LoadFromXML2>("LoadFromXML2", 0x0C, DISPATCH_METHOD),
      Member<&I::SaveToXML2>("SaveToXML2", 0x0D, DISPATCH_METHOD),
  };
  return sTable;
}

inline const tbcom::DispTable& ITbAdapterID::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbAdapterID;
  // Ids follow the declarations here, 1 to 7. Initialize, Initialize2 and Initialize3 are separate
  // names with separate ids because IDispatch finds a member by name alone and cannot choose
  // between signatures.
  static const tbcom::DispTable sTable = {
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 1, DISPATCH_METHOD, RETVAL),
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 2, DISPATCH_METHOD),
      Member<&I::Initialize>("Initialize", 3, DISPATCH_METHOD),
      Member<&I::Initialize2>("Initialize2", 4, DISPATCH_METHOD),
      Member<&I::Initialize3>("Initialize3", 5, DISPATCH_METHOD),
      Member<&I::get_Identifier>("Identifier", 6, DISPATCH_PROPERTYGET, RETVAL),
      Member<&I::GetIdentifier>("GetIdentifier", 7, DISPATCH_METHOD),
  };
  return sTable;
}

inline const tbcom::DispTable& ITbChannel::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbChannel;
  // The ID and Name rows have a read flag only, so a late-bound client that tries to assign to
  // them finds no matching entry.
  static const tbcom::DispTable sTable = {
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 1, DISPATCH_METHOD, RETVAL),
      Member<&I::Initialize>("Initialize", 2, DISPATCH_METHOD),
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 3, DISPATCH_METHOD),
      Member<&I::get_ID>("ID", 4, DISPATCH_PROPERTYGET, RETVAL),
      Member<&I::get_Name>("Name", 5, DISPATCH_PROPERTYGET, RETVAL),
  };
  return sTable;
}
