// The core of our COM: result values, interface identifiers and the base interfaces that every
// component and client of the kit speaks. Calls are plain C++ virtual calls: client and server
// share one process and one compiler, so there is no calling convention to choose.
#pragma once

#include <cstdint>

#include "Win32Guid.h"
#include "Win32Types.h"

using HRESULT = LONG;
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

constexpr HRESULT TbHr(std::uint32_t aValue) { return static_cast<HRESULT>(aValue); }
constexpr bool SUCCEEDED(HRESULT aResult) { return aResult >= 0; }
constexpr bool FAILED(HRESULT aResult) { return aResult < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = TbHr(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = TbHr(0x80004002u);
inline constexpr HRESULT E_POINTER = TbHr(0x80004003u);
inline constexpr HRESULT E_FAIL = TbHr(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = TbHr(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = TbHr(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = TbHr(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = TbHr(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = TbHr(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = TbHr(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = TbHr(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = TbHr(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = TbHr(0x800401F9u);
inline constexpr HRESULT SELFREG_E_TYPELIB = TbHr(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = TbHr(0x80040201u);
// The control framework's refusals: writing a property that takes no value, reading one that
// gives none.
inline constexpr HRESULT CTL_E_SETNOTSUPPORTED = TbHr(0x800A017Fu);
inline constexpr HRESULT CTL_E_GETNOTSUPPORTED = TbHr(0x800A018Au);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = TbHr(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = TbHr(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = TbHr(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = TbHr(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = TbHr(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = TbHr(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = TbHr(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = TbHr(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = TbHr(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = TbHr(0x8002000Bu);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = TbHr(0x8002000Du);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = TbHr(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = TbHr(0x8002000Fu);

// A failed member of a component: severity error, facility ITF, the system's result code in the
// low word. Code 0 would read as success, so it is reported as an automation exception.
constexpr HRESULT TbHResultOfCode(ULONG aCode) {
  return aCode == 0 ? DISP_E_EXCEPTION : TbHr(0x80040000u | (aCode & 0xFFFFu));
}

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IMarshal;
extern const IID IID_IDispatch;
extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;
extern const IID IID_ISupportErrorInfo;

// Interfaces are never deleted through a pointer to them: the last Release frees the object.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID aIid, void** aObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* aOuter, REFIID aIid, void** aObject) = 0;
  virtual HRESULT LockServer(BOOL aLock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Nothing crosses a process here, so the marshaling interface has no members of its own: an
// object that answers it says its pointers may travel between the threads of the process as
// they are (the free-threaded marshaler).
struct IMarshal : IUnknown {
 protected:
  ~IMarshal() = default;
};

// Makes the free-threaded marshaler aggregated to aOuter; *aInner is its non-delegating
// IUnknown, which the outer object releases when it is destroyed.
HRESULT CoCreateFreeThreadedMarshaler(IUnknown* aOuter, IUnknown** aInner);
