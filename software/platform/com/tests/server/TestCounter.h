// A small component for the tests of our COM: a counter with members of every parameter
// shape the dispatcher knows. The test program builds it in-process; the test server library
// carries the same class for creation through the registry.
#pragma once

#include <string>

#include "ComDispatch.h"
#include "ComErrorInfo.h"
#include "ComServer.h"
#include "TbString.h"
#include "Win32Trace.h"

// {5A1C3E70-2B4D-4C6E-9F10-112233445566}
inline const CLSID CLSID_TestCounter = {0x5A1C3E70, 0x2B4D, 0x4C6E, {0x9F, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
// {5A1C3E71-2B4D-4C6E-9F10-112233445566}
inline const GUID LIBID_TestServer = {0x5A1C3E71, 0x2B4D, 0x4C6E, {0x9F, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};

// Interface the dispatcher calls by name or id and C++ callers use directly. The virtuals' order
// sets their vtable slots, so callers and implementers must be built against the same order.
struct ITestCounter : IDispatch {
  // Hands out a reference to one static, so its address can be kept, as the module's interface
  // list below does.
  static const IID& Iid() {
    // {5A1C3E72-2B4D-4C6E-9F10-112233445566}
    static const IID sIid = {0x5A1C3E72, 0x2B4D, 0x4C6E, {0x9F, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT get_Value(LONG* aValue) = 0;
  virtual HRESULT put_Value(LONG aValue) = 0;
  virtual HRESULT Add(LONG aLeft, LONG aRight, LONG* aSum) = 0;
  virtual HRESULT get_Name(BSTR* aName) = 0;
  virtual HRESULT put_Name(BSTR aName) = 0;
  virtual HRESULT GetPair(LONG* aFirst, LONG* aSecond) = 0;
  virtual HRESULT Fail(LONG aCode) = 0;
  virtual HRESULT ArraySize(SAFEARRAY* aArray, LONG* aSize) = 0;
  virtual HRESULT get_Scaled(LONG aFactor, LONG* aValue) = 0;
  virtual HRESULT put_Scaled(LONG aFactor, LONG aValue) = 0;
  virtual HRESULT SetPeer(IUnknown* aPeer) = 0;
  virtual HRESULT SetPeer2(ITestCounter* aPeer) = 0;
  virtual HRESULT Echo(VARIANT aValue, VARIANT* aResult) = 0;

 protected:
  // Not virtual and not public, so nobody can delete a counter through an interface pointer; its
  // lifetime runs through AddRef and Release.
  ~ITestCounter() = default;
};

// Maps names and dispatch ids to the interface's methods. A property takes two rows with the same
// name and id, told apart by the get or put flag: id 1 reaches get_Value or put_Value. RETVAL
// marks rows whose last pointer parameter is the call's result; GetPair lacks it, so both its
// pointers are ordinary arguments.
inline const tbcom::DispTable& ITestCounter::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  static const tbcom::DispTable sTable = {
      Member<&ITestCounter::get_Value>("Value", 1, DISPATCH_PROPERTYGET, RETVAL),
      Member<&ITestCounter::put_Value>("Value", 1, DISPATCH_PROPERTYPUT),
      Member<&ITestCounter::Add>("Add", 2, DISPATCH_METHOD, RETVAL),
      Member<&ITestCounter::get_Name>("Name", 3, DISPATCH_PROPERTYGET, RETVAL),
      Member<&ITestCounter::put_Name>("Name", 3, DISPATCH_PROPERTYPUT),
      Member<&ITestCounter::GetPair>("GetPair", 4, DISPATCH_METHOD),
      Member<&ITestCounter::Fail>("Fail", 5, DISPATCH_METHOD),
      Member<&ITestCounter::ArraySize>("ArraySize", 6, DISPATCH_METHOD, RETVAL),
      Member<&ITestCounter::get_Scaled>("Scaled", 7, DISPATCH_PROPERTYGET, RETVAL),
      Member<&ITestCounter::put_Scaled>("Scaled", 7, DISPATCH_PROPERTYPUT),
      Member<&ITestCounter::SetPeer>("SetPeer", 8, DISPATCH_METHOD),
      Member<&ITestCounter::SetPeer2>("SetPeer2", 9, DISPATCH_METHOD),
      Member<&ITestCounter::Echo>("Echo", 10, DISPATCH_METHOD, RETVAL),
  };
  return sTable;
}

// Declared ahead of the class because TestCounter::Module() calls it, and defined after it because
// the class row needs the complete TestCounter.
tbcom::Module& TestCounterModule();

// The counter itself: one value and one name, kept without a lock. The dispatch base serves
// ITestCounter, and ISupportErrorInfo tells callers that its failures carry a text.
class TestCounter : public tbcom::ObjectRoot, public tbcom::DispatchImpl<ITestCounter>, public ISupportErrorInfo {
 public:
  using DefaultInterface = ITestCounter;
  static tbcom::Module& Module() { return TestCounterModule(); }

  // Picks the base subobject for an interface id and adds no reference here. The casts matter:
  // with several bases each interface has its own address, so a plain this in a void* would give a
  // wrong vtable. IDispatch shares the ITestCounter pointer because that interface derives from
  // it.
  void* FindInterface(REFIID aIid) {
    if (aIid == ITestCounter::Iid() || aIid == IID_IDispatch) return static_cast<ITestCounter*>(this);
    if (aIid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
  }
  HRESULT FinalConstruct() {
    OutputDebugString("TestCounter::FinalConstruct()\n");
    return ObjectRoot::FinalConstruct();
  }
  // Traces after the base's work, where FinalConstruct traces before it, so the two lines enclose
  // the object's whole active life.
  void FinalRelease() {
    ObjectRoot::FinalRelease();
    OutputDebugString("TestCounter::FinalRelease()\n");
  }

  // Names the same interface id that Error() records, so a caller checking here first will go on
  // to read the text.
  HRESULT InterfaceSupportsErrorInfo(REFIID aIid) override { return aIid == ITestCounter::Iid() ? S_OK : S_FALSE; }

  HRESULT get_Value(LONG* aValue) override {
    if (aValue == nullptr) return E_POINTER;
    *aValue = mValue;
    return S_OK;
  }
  HRESULT put_Value(LONG aValue) override {
    mValue = aValue;
    return S_OK;
  }
  HRESULT Add(LONG aLeft, LONG aRight, LONG* aSum) override {
    if (aSum == nullptr) return E_POINTER;
    *aSum = aLeft + aRight;
    return S_OK;
  }
  // The caller receives a newly made BSTR and must free it, as COM asks for out strings.
  HRESULT get_Name(BSTR* aName) override {
    if (aName == nullptr) return E_POINTER;
    *aName = tbcom::BstrFromString(mName);
    return S_OK;
  }
  HRESULT put_Name(BSTR aName) override {
    // A null BSTR is refused although COM usually reads it as an empty string; mName keeps its old
    // text.
    if (aName == nullptr) return Error(18, "Invalid name");
    mName = tbcom::StringFromBstr(aName);
    return S_OK;
  }
  HRESULT GetPair(LONG* aFirst, LONG* aSecond) override {
    // Both pointers are checked before either is written, so a failed call changes neither. A
    // value of 7 gives 7 and -7.
    if (aFirst == nullptr || aSecond == nullptr) return E_POINTER;
    *aFirst = mValue;
    *aSecond = -mValue;
    return S_OK;
  }
  // Lets a caller provoke a failure with a chosen code, by the same path as the real argument
  // errors.
  HRESULT Fail(LONG aCode) override { return Error(static_cast<ULONG>(aCode), "Counter failed"); }
  HRESULT ArraySize(SAFEARRAY* aArray, LONG* aSize) override {
    if (aSize == nullptr) return E_POINTER;
    *aSize = static_cast<LONG>(tbcom::ByteArraySize(aArray));
    return S_OK;
  }
  // A property with an index: the factor comes first and the value last, in both get and put. With
  // a value of 5, factor 3 reads 15.
  HRESULT get_Scaled(LONG aFactor, LONG* aValue) override {
    if (aValue == nullptr) return E_POINTER;
    *aValue = mValue * aFactor;
    return S_OK;
  }
  HRESULT put_Scaled(LONG aFactor, LONG aValue) override {
    if (aFactor == 0) return Error(18, "Invalid factor");
    // Integer division drops the remainder: putting 16 with factor 3 stores 5, which then reads
    // back as 15.
    mValue = aValue / aFactor;
    return S_OK;
  }
  // Takes any COM object and asks it for ITestCounter. The query's reference is released once
  // SetPeer2 has copied the value, so no link to the peer remains.
  HRESULT SetPeer(IUnknown* aPeer) override {
    if (aPeer == nullptr) return Error(18, "Invalid peer");
    void* lPeer = nullptr;
    if (FAILED(aPeer->QueryInterface(ITestCounter::Iid(), &lPeer))) return Error(18, "Invalid peer");
    HRESULT lResult = SetPeer2(static_cast<ITestCounter*>(lPeer));
    static_cast<ITestCounter*>(lPeer)->Release();
    return lResult;
  }
  HRESULT SetPeer2(ITestCounter* aPeer) override {
    if (aPeer == nullptr) return Error(18, "Invalid peer");
    // The peer writes straight into mValue. A counter given itself as peer simply keeps its value.
    return aPeer->get_Value(&mValue);
  }
  HRESULT Echo(VARIANT aValue, VARIANT* aResult) override {
    if (aResult == nullptr) return E_POINTER;
    // VariantCopy clears the destination before copying, so aResult must already be an initialised
    // VARIANT.
    return VariantCopy(aResult, &aValue);
  }

 protected:
  ~TestCounter() override = default;

 private:
  // Records the text as the thread's error information, then turns the code into the HRESULT to
  // return. Methods use it as their return expression, so the record is set just before the
  // failure reaches the caller.
  HRESULT Error(ULONG aCode, const char* aText) {
    tbcom::SetThreadError(ITestCounter::Iid(), "TestServer.TestCounter.1", aText);
    return TbHResultOfCode(aCode);
  }

  LONG mValue = 0;
  TbString mName;
};

// Built on the first call and shared by all later ones. Its class row ties the CLSID to the
// versioned and unversioned program names and to the function that creates the object.
inline tbcom::Module& TestCounterModule() {
  static tbcom::Module sModule("TestServer", LIBID_TestServer, "TestServer 1.0 Type Library",
                               {{&CLSID_TestCounter, "TestServer.TestCounter.1", "TestServer.TestCounter",
                                 "TestCounter Class", &tbcom::Object<TestCounter>::Create}},
                               {{&ITestCounter::Iid(), "ITestCounter"}});
  return sModule;
}
