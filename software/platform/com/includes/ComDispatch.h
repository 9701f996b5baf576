// IDispatch, the late-bound call, served from a table per interface instead of a type
// library, so a component answers scripts whether or not its server is registered.
//
// A table row names a member (name, DISPID, method / property get / property put) and the
// C++ member that carries it; the parameter types come from that member's signature:
//   LONG, ULONG, SHORT, BYTE, DOUBLE, FLOAT, VARIANT_BOOL, BSTR, IUnknown*, IDispatch*,
//   SAFEARRAY* (bytes), VARIANT, and an interface pointer I* with I::Iid() (queried from the
//   caller's object): in-parameters, coerced with VariantChangeType;
//   a pointer to any of these: an [out] parameter, passed by reference (VT_BYREF) by the
//   caller, unless it is the last one and the row marks it [out, retval], which comes back as
//   the call's result.
// A property put takes its value as the last parameter, named DISPID_PROPERTYPUT.
#pragma once

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "ComErrorInfo.h"
#include "ComVariant.h"

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

struct DISPPARAMS {
  VARIANTARG* rgvarg;  // the last argument first
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  HRESULT scode;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* aCount) = 0;
  virtual HRESULT GetTypeInfo(UINT aIndex, LCID aLocale, ITypeInfo** aInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID aIid, OLECHAR** aNames, UINT aCount, LCID aLocale, DISPID* aIds) = 0;
  virtual HRESULT Invoke(DISPID aId, REFIID aIid, LCID aLocale, WORD aFlags, DISPPARAMS* aParams, VARIANT* aResult,
                         EXCEPINFO* aException, UINT* aArgError) = 0;

 protected:
  ~IDispatch() = default;
};

namespace tbcom {

// One parameter as the dispatcher sees it.
struct DispParam {
  VARTYPE mType;        // the VARIANT type the member takes (VT_VARIANT: any)
  const IID* mIid;      // for a typed interface: the interface queried from the caller's object
  bool mOut;            // passed by reference
};

// The call of a member: aSlots holds one VARIANT per parameter (retval included), in order;
// in-parameters hold their coerced value, out-parameters a VT_BYREF to storage.
using DispCall = HRESULT (*)(void* aInterface, VARIANT* aSlots);

struct DispMember {
  const char* mName;
  DISPID mId;
  WORD mKind;  // DISPATCH_METHOD, _PROPERTYGET or _PROPERTYPUT
  bool mRetval;
  std::vector<DispParam> mParams;  // retval included, as the last
  DispCall mCall;
};

using DispTable = std::vector<DispMember>;

namespace dispatch {

template <class T>
struct IsInterface : std::bool_constant<std::is_base_of_v<IUnknown, T> && !std::is_same_v<T, IUnknown> &&
                                        !std::is_same_v<T, IDispatch>> {};

// What a parameter of C++ type T is.
template <class T>
struct Param;
template <class T, VARTYPE V>
struct Scalar {
  static constexpr VARTYPE kType = V;
  static constexpr bool kOut = false;
  static constexpr bool kTyped = false;
  static const IID* Iid() { return nullptr; }
};
template <> struct Param<LONG> : Scalar<LONG, VT_I4> { static LONG Get(VARIANT& a) { return a.lVal; } };
template <> struct Param<ULONG> : Scalar<ULONG, VT_UI4> { static ULONG Get(VARIANT& a) { return a.ulVal; } };
template <> struct Param<SHORT> : Scalar<SHORT, VT_I2> { static SHORT Get(VARIANT& a) { return a.iVal; } };
template <> struct Param<BYTE> : Scalar<BYTE, VT_UI1> { static BYTE Get(VARIANT& a) { return a.bVal; } };
template <> struct Param<DOUBLE> : Scalar<DOUBLE, VT_R8> { static DOUBLE Get(VARIANT& a) { return a.dblVal; } };
template <> struct Param<FLOAT> : Scalar<FLOAT, VT_R4> { static FLOAT Get(VARIANT& a) { return a.fltVal; } };
template <> struct Param<BSTR> : Scalar<BSTR, VT_BSTR> { static BSTR Get(VARIANT& a) { return a.bstrVal; } };
template <> struct Param<IUnknown*> : Scalar<IUnknown*, VT_UNKNOWN> { static IUnknown* Get(VARIANT& a) { return a.punkVal; } };
template <> struct Param<IDispatch*> : Scalar<IDispatch*, VT_DISPATCH> { static IDispatch* Get(VARIANT& a) { return a.pdispVal; } };
template <> struct Param<SAFEARRAY*> : Scalar<SAFEARRAY*, VT_ARRAY | VT_UI1> { static SAFEARRAY* Get(VARIANT& a) { return a.parray; } };
template <> struct Param<VARIANT> : Scalar<VARIANT, VT_VARIANT> { static VARIANT Get(VARIANT& a) { return a; } };
template <class I>
  requires IsInterface<I>::value
struct Param<I*> {
  static constexpr VARTYPE kType = VT_UNKNOWN;  // the dispatcher queries I::Iid() into punkVal
  static constexpr bool kOut = false;
  static constexpr bool kTyped = true;
  static const IID* Iid() { return &I::Iid(); }
  static I* Get(VARIANT& a) { return static_cast<I*>(a.punkVal); }
};
// Out parameters: the slot holds a by-reference value whose byref points to a T.
template <class T>
  requires requires { Param<T>::kType; }
struct Param<T*> {
  // A typed interface goes out as the dispatch interface it is.
  static constexpr VARTYPE kType = Param<T>::kTyped ? VARTYPE{VT_DISPATCH} : Param<T>::kType;
  static constexpr bool kOut = true;
  static constexpr bool kTyped = false;
  static const IID* Iid() { return Param<T>::Iid(); }
  static T* Get(VARIANT& a) { return static_cast<T*>(a.byref); }
};

template <auto F>
struct Thunk;
template <class C, class... A, HRESULT (C::*F)(A...)>
struct Thunk<F> {
  static std::vector<DispParam> Params() { return {DispParam{Param<A>::kType, Param<A>::Iid(), Param<A>::kOut}...}; }
  template <std::size_t... I>
  static HRESULT Call(C* aThis, VARIANT* aSlots, std::index_sequence<I...>) {
    return (aThis->*F)(Param<A>::Get(aSlots[I])...);
  }
  static HRESULT Run(void* aInterface, VARIANT* aSlots) {
    return Call(static_cast<C*>(aInterface), aSlots, std::index_sequence_for<A...>{});
  }
};

}  // namespace dispatch

inline constexpr bool RETVAL = true;

// A row of a dispatch table: F is the member of interface C (C derived from IDispatch).
template <auto F>
DispMember Member(const char* aName, DISPID aId, WORD aKind, bool aRetval = false) {
  using Thunk = dispatch::Thunk<F>;
  return DispMember{aName, aId, aKind, aRetval, Thunk::Params(), &Thunk::Run};
}

// GetIDsOfNames over a table: names without regard to letter case; DISP_E_UNKNOWNNAME with
// DISPID_UNKNOWN for those not found (named arguments beyond the first are never known).
HRESULT DispGetIDsOfNames(const DispTable& aTable, OLECHAR** aNames, UINT aCount, DISPID* aIds);
// Invoke over a table on aInterface (the C of the rows' members).
HRESULT DispInvoke(const DispTable& aTable, void* aInterface, DISPID aId, WORD aFlags, DISPPARAMS* aParams,
                   VARIANT* aResult, EXCEPINFO* aException, UINT* aArgError);

// IDispatch of interface I (derived from IDispatch) from I::DispatchTable(). The class that
// derives from it provides IUnknown.
template <class I>
class DispatchImpl : public I {
 public:
  HRESULT GetTypeInfoCount(UINT* aCount) override {
    if (aCount == nullptr) return E_POINTER;
    *aCount = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** aInfo) override {
    if (aInfo != nullptr) *aInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** aNames, UINT aCount, LCID, DISPID* aIds) override {
    return DispGetIDsOfNames(I::DispatchTable(), aNames, aCount, aIds);
  }
  HRESULT Invoke(DISPID aId, REFIID, LCID, WORD aFlags, DISPPARAMS* aParams, VARIANT* aResult, EXCEPINFO* aException,
                 UINT* aArgError) override {
    return DispInvoke(I::DispatchTable(), static_cast<I*>(this), aId, aFlags, aParams, aResult, aException, aArgError);
  }

 protected:
  ~DispatchImpl() = default;
};

}  // namespace tbcom
