// The XML document component of TbUtilsComp: its identifiers and its dual interface, for
// clients and partner components.
#pragma once

#include "ComDispatch.h"

// {12E018A6-1367-4822-B8CB-70C82E1F17C5}
inline const GUID LIBID_TBUTILSCOMPLib = {0x12E018A6, 0x1367, 0x4822, {0xB8, 0xCB, 0x70, 0xC8, 0x2E, 0x1F, 0x17, 0xC5}};
// {710396FB-E013-4ED3-9769-EB760A2107A5}
inline const CLSID CLSID_TbXMLDocument = {0x710396FB, 0xE013, 0x4ED3, {0x97, 0x69, 0xEB, 0x76, 0x0A, 0x21, 0x07, 0xA5}};

// Early-bound clients call these functions by their place in the vtable, so their order is part of
// the contract, as are the IID and the DISPIDs. A new function in the middle would send existing
// clients to the wrong one.
struct ITbXMLDocument : IDispatch {
  static const IID& Iid() {
    // {24ADD82D-13C7-4987-AF1E-C6E726C361BB}
    static const IID sIid = {0x24ADD82D, 0x13C7, 0x4987, {0xAF, 0x1E, 0xC6, 0xE7, 0x26, 0xC3, 0x61, 0xBB}};
    return sIid;
  }
  // Names and DISPIDs of the late-bound call.
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT GetPrivateHandle(LONG* aHandle) = 0;
  virtual HRESULT Initialize(BSTR aFileName) = 0;
  virtual HRESULT WriteToFile() = 0;
  virtual HRESULT LoadDocument() = 0;
  virtual HRESULT CreateDocument(BSTR aRoot) = 0;
  // The caller owns the text and frees it with SysFreeString, after a failure too.
  virtual HRESULT get_Name(BSTR* aValue) = 0;
  virtual HRESULT put_Name(BSTR aValue) = 0;
  virtual HRESULT CreateElement(BSTR aName) = 0;
  virtual HRESULT DeleteElement() = 0;
  virtual HRESULT GotoElement(BSTR aName) = 0;
  virtual HRESULT GotoFirstChild() = 0;
  virtual HRESULT GotoLastChild() = 0;
  virtual HRESULT GotoNextElement() = 0;
  virtual HRESULT GotoParentElement() = 0;
  virtual HRESULT GotoPreviousElement() = 0;
  virtual HRESULT get_HasChildElements(LONG* aValue) = 0;

 protected:
  // Protected, so that no client can delete through the interface; an object ends by Release.
  ~ITbXMLDocument() = default;
};

// Sixteen functions share fifteen DISPIDs, because get_Name and put_Name are both "Name" with 6
// and only the property flag tells them apart. A script's read of Name therefore reaches get_Name,
// an assignment put_Name.
inline const tbcom::DispTable& ITbXMLDocument::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbXMLDocument;
  // Built at the first call and kept from then on. RETVAL marks the functions whose last parameter
  // is the call's result: a script gets it as a return value and does not pass it.
  static const tbcom::DispTable sTable = {
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 1, DISPATCH_METHOD, RETVAL),
      Member<&I::Initialize>("Initialize", 2, DISPATCH_METHOD),
      Member<&I::WriteToFile>("WriteToFile", 3, DISPATCH_METHOD),
      Member<&I::LoadDocument>("LoadDocument", 4, DISPATCH_METHOD),
      Member<&I::CreateDocument>("CreateDocument", 5, DISPATCH_METHOD),
      Member<&I::get_Name>("Name", 6, DISPATCH_PROPERTYGET, RETVAL),
      Member<&I::put_Name>("Name", 6, DISPATCH_PROPERTYPUT),
      Member<&I::CreateElement>("CreateElement", 7, DISPATCH_METHOD),
      Member<&I::DeleteElement>("DeleteElement", 8, DISPATCH_METHOD),
      Member<&I::GotoElement>("GotoElement", 9, DISPATCH_METHOD),
      Member<&I::GotoFirstChild>("GotoFirstChild", 10, DISPATCH_METHOD),
      Member<&I::GotoLastChild>("GotoLastChild", 11, DISPATCH_METHOD),
      Member<&I::GotoNextElement>("GotoNextElement", 12, DISPATCH_METHOD),
      Member<&I::GotoParentElement>("GotoParentElement", 13, DISPATCH_METHOD),
      Member<&I::GotoPreviousElement>("GotoPreviousElement", 14, DISPATCH_METHOD),
      Member<&I::get_HasChildElements>("HasChildElements", 15, DISPATCH_PROPERTYGET, RETVAL),
  };
  return sTable;
}
