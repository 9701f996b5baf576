// The TbComComp server's identifiers, its enumerations and its dual interfaces, for clients and
// partner components.
#pragma once

#include "ComDispatch.h"

// {F3B2259C-9985-4597-82EB-27177E46B4B3}
inline const GUID LIBID_TBCOMCOMPLib = {0xF3B2259C, 0x9985, 0x4597, {0x82, 0xEB, 0x27, 0x17, 0x7E, 0x46, 0xB4, 0xB3}};
// {796FC307-A774-4164-A68B-66258E428105}
inline const CLSID CLSID_TbChannel = {0x796FC307, 0xA774, 0x4164, {0xA6, 0x8B, 0x66, 0x25, 0x8E, 0x42, 0x81, 0x05}};
// {03295450-7AC8-4CF5-9181-B1E8C6B80F43}
inline const CLSID CLSID_TbPerfMonitor = {0x03295450, 0x7AC8, 0x4CF5, {0x91, 0x81, 0xB1, 0xE8, 0xC6, 0xB8, 0x0F, 0x43}};
// {02DFD32C-BAA5-4883-96ED-19E786B1A669}
inline const CLSID CLSID_TbAdapterID = {0x02DFD32C, 0xBAA5, 0x4883, {0x96, 0xED, 0x19, 0xE7, 0x86, 0xB1, 0xA6, 0x69}};

// The device's command ports and the access modes of a device connection.
enum : LONG { PORT_SERIAL_0 = 1, PORT_SERIAL_1 = 2, PORT_I2C = 3 };
enum : LONG { MODE_DRV = 0, MODE_UDP = 1, MODE_TCP = 2, MODE_FILTER = 3 };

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
  virtual HRESULT GetIdentifier(LONG aMode, LONG aIndex, ITbAdapterID** aAdapterID, LONG* aResult) = 0;

 protected:
  ~ITbAdapterID() = default;
};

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

  virtual HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) = 0;
  virtual HRESULT get_AverageFrameRate(DOUBLE* aValue) = 0;
  virtual HRESULT get_FrameRate(DOUBLE* aValue) = 0;
  virtual HRESULT get_RunningTime(DOUBLE* aValue) = 0;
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

inline const tbcom::DispTable& ITbPerfMonitor::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbPerfMonitor;
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  constexpr WORD PUT = DISPATCH_PROPERTYPUT;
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

inline const tbcom::DispTable& ITbAdapterID::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbAdapterID;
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
  static const tbcom::DispTable sTable = {
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 1, DISPATCH_METHOD, RETVAL),
      Member<&I::Initialize>("Initialize", 2, DISPATCH_METHOD),
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 3, DISPATCH_METHOD),
      Member<&I::get_ID>("ID", 4, DISPATCH_PROPERTYGET, RETVAL),
      Member<&I::get_Name>("Name", 5, DISPATCH_PROPERTYGET, RETVAL),
  };
  return sTable;
}
