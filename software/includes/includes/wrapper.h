// The frame of every component: Wrapper<T>, the holder of one library object, and the pieces
// each component class is made of.
//
// A component either owns its object (mDelete true: it made it, or claimed a new one handed to
// it) and deletes it when it lets go, or refers to an object another component or the library
// keeps. Objects travel between components as private handles: tokens of the process's handle
// table (tbcom::HandleTable), never addresses. A referring holder resolves its token at each use,
// so once the owner has deleted the object (which withdraws the token) it holds nothing; and it
// keeps a COM reference on the component the table names as the object's keeper for as long as
// it refers to it, so a client releasing the owner first leaves no object on freed memory.
#pragma once

#include <cassert>
#include <typeinfo>

#include "ComDispatch.h"
#include "ComErrorInfo.h"
#include "ComHandleTable.h"
#include "ComServer.h"

template <class T>
class Wrapper {
 public:
  Wrapper() = default;
  Wrapper(const Wrapper&) = delete;
  Wrapper& operator=(const Wrapper&) = delete;
  virtual ~Wrapper() { ReleaseObject(); }

  // The component's error reports: with a literal text, and of a library result (S_OK for 0).
  virtual HRESULT SetError(ULONG aCode, const char* aText) = 0;
  virtual HRESULT SetError(ULONG aCode) = 0;

  // The library class as the handle table knows it.
  static const char* HandleClass() { return typeid(T).name(); }

  // The held object; NULL when there is none, or when the referred object's owner has deleted
  // it since (the holder then lets go of it).
  T* GetObject() {
    if (mObj != nullptr && !mDelete && tbcom::HandleTable::Instance().Find(mToken, HandleClass()) != mObj) {
      ReleaseObject();
    }
    return mObj;
  }

  // Owns aObj from now on; NULL is an allocation failure (24 "Not enough memory"), the holder
  // unchanged. The object held is let go of first, unless it is aObj itself.
  HRESULT Attach(T* aObj) {
    if (aObj == nullptr) return SetError(24, "Not enough memory");
    if (aObj == mObj && mDelete) return S_OK;
    ReleaseObject();
    mObj = aObj;
    mDelete = true;
    mToken = tbcom::HandleTable::Instance().Add(aObj, HandleClass(), mOwnSelf);
    Check();
    return S_OK;
  }

  // Refers to aObj (the library's, or held by the component keeping it); NULL empties.
  HRESULT Reference(T* aObj) {
    if (aObj == mObj && aObj != nullptr) return S_OK;
    ReleaseObject();
    if (aObj == nullptr) return S_OK;
    tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
    mObj = aObj;
    mToken = lTable.Add(aObj, HandleClass());
    lTable.Find(mToken, HandleClass(), &mKeeper);
    return S_OK;
  }

  HRESULT SetObject(T* aObj, bool aDelete) { return aDelete ? Attach(aObj) : Reference(aObj); }

  // Deletes an owned object (withdrawing its token) and drops the kept reference.
  void ReleaseObject() {
    T* lObject = mObj;
    bool lOwned = mDelete;
    IUnknown* lKeeper = mKeeper;
    mObj = nullptr;
    mDelete = false;
    mToken = 0;
    mKeeper = nullptr;
    if (lOwned && lObject != nullptr) {
      tbcom::HandleTable::Instance().WithdrawObject(lObject);
      delete lObject;
    }
    // Last: this may end the keeping component.
    if (lKeeper != nullptr) lKeeper->Release();
  }

  // GetPrivateHandle: the token of the held object, 0 when none.
  HRESULT GetHandle(LONG* aHandle) {
    if (aHandle == nullptr) return E_POINTER;
    *aHandle = GetObject() != nullptr ? mToken : 0;
    return S_OK;
  }

  // SetPrivateHandle. (0, non-zero): 24 "Not enough memory", unchanged; (0, 0): empties. A
  // token of the object already held keeps it. An unknown, withdrawn or wrongly typed token,
  // and owning an object another component owns or the library keeps: 18 "Invalid object",
  // unchanged.
  HRESULT SetHandle(LONG aHandle, LONG aDelete) {
    if (aHandle == 0) {
      if (aDelete != 0) return SetError(24, "Not enough memory");
      ReleaseObject();
      return S_OK;
    }
    if (aHandle == mToken && GetObject() != nullptr) return S_OK;
    tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
    IUnknown* lKeeper = nullptr;
    T* lObject = static_cast<T*>(lTable.Find(aHandle, HandleClass(), &lKeeper));
    if (lObject == nullptr) return SetError(18, "Invalid object");
    if (aDelete != 0) {
      if (lKeeper != nullptr) lKeeper->Release();
      if (!lTable.Claim(aHandle, HandleClass(), mOwnSelf)) return SetError(18, "Invalid object");
      ReleaseObject();
      mObj = lObject;
      mDelete = true;
      mToken = aHandle;
    } else {
      ReleaseObject();
      mObj = lObject;
      mToken = aHandle;
      mKeeper = lKeeper;
    }
    Check();
    return S_OK;
  }

 protected:
  // The component itself, named in the table as the keeper of what it owns.
  void BindKeeper(tbcom::HandleKeeper aSelf) { mOwnSelf = aSelf; }

  bool mDelete = false;
  T* mObj = nullptr;

 private:
  void Check() const { assert((mObj != nullptr) || (!mDelete)); }

  LONG mToken = 0;
  IUnknown* mKeeper = nullptr;  // the keeper of a referred object, held while referring
  tbcom::HandleKeeper mOwnSelf;
};

// A COM reference a component keeps on another while its library object uses the other's
// (a grabber filling a buffer, a display showing it): taken with Keep, dropped with Drop, on
// re-keeping and at destruction.
class TbKeptReference {
 public:
  TbKeptReference() = default;
  TbKeptReference(const TbKeptReference&) = delete;
  TbKeptReference& operator=(const TbKeptReference&) = delete;
  ~TbKeptReference() { Drop(); }

  void Keep(IUnknown* aComponent) {
    if (aComponent != nullptr) aComponent->AddRef();
    Drop();
    mComponent = aComponent;
  }
  // The keeper the handle table names for aToken (none for a library object).
  void KeepHolderOf(LONG aToken, const char* aClass) {
    IUnknown* lKeeper = nullptr;
    tbcom::HandleTable::Instance().Find(aToken, aClass, &lKeeper);
    Drop();
    mComponent = lKeeper;
  }
  void Drop() {
    IUnknown* lComponent = mComponent;
    mComponent = nullptr;
    if (lComponent != nullptr) lComponent->Release();
  }
  IUnknown* Get() const { return mComponent; }

 private:
  IUnknown* mComponent = nullptr;
};

// The shared part of a component class over its default (dual) interface I: the interface map
// (I, IDispatch, ISupportErrorInfo; IMarshal through the root), IDispatch from I's table and the
// error report with a text.
template <class I>
class TbComponent : public tbcom::ObjectRoot, public tbcom::DispatchImpl<I>, public ISupportErrorInfo {
 public:
  using DefaultInterface = I;

  void* FindInterface(REFIID aIid) {
    if (aIid == I::Iid() || aIid == IID_IDispatch) return static_cast<I*>(this);
    if (aIid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID aIid) override { return aIid == I::Iid() ? S_OK : S_FALSE; }

 protected:
  ~TbComponent() override = default;
  tbcom::HandleKeeper Self() { return {ControllingUnknown(), &ReferenceCount()}; }
  // Error information naming I and aProgId (the versioned ProgID) with aText as description;
  // the result is 0x80040000 | aCode (DISP_E_EXCEPTION for 0).
  static HRESULT ReportError(ULONG aCode, const char* aText, const char* aProgId) {
    tbcom::SetThreadError(I::Iid(), aProgId, aText);
    return TbHResultOfCode(aCode);
  }
};

// A partner argument, in the frame's order: NULL: 18 with aNullText; aNeedOwn and the holder
// empty: 28 "Object is not initialized"; not a P: 18 "Invalid object"; its GetPrivateHandle
// fails: 17 "Invalid object"; handle 0: 18 "Invalid object state"; a token that names no live
// object of class L: 18 "Invalid object". The queried reference is released on every path: the
// object is for the call only (keep it beyond with TbKeptReference).
template <class P, class L, class T>
HRESULT TbTakePartner(Wrapper<T>& aSelf, IUnknown* aArgument, const char* aNullText, bool aNeedOwn, L*& aObject,
                      LONG* aToken = nullptr) {
  aObject = nullptr;
  if (aArgument == nullptr) return aSelf.SetError(18, aNullText);
  if (aNeedOwn && aSelf.GetObject() == nullptr) return aSelf.SetError(28, "Object is not initialized");
  void* lQueried = nullptr;
  if (FAILED(aArgument->QueryInterface(P::Iid(), &lQueried)) || lQueried == nullptr) {
    return aSelf.SetError(18, "Invalid object");
  }
  auto* lPartner = static_cast<P*>(lQueried);
  LONG lToken = 0;
  HRESULT lResult = lPartner->GetPrivateHandle(&lToken);
  lPartner->Release();
  if (FAILED(lResult)) return aSelf.SetError(17, "Invalid object");
  if (lToken == 0) return aSelf.SetError(18, "Invalid object state");
  aObject = static_cast<L*>(tbcom::HandleTable::Instance().Find(lToken, Wrapper<L>::HandleClass()));
  if (aObject == nullptr) return aSelf.SetError(18, "Invalid object");
  if (aToken != nullptr) *aToken = lToken;
  return S_OK;
}

// A partner argument known by its interface identifier only (its class is another server's):
// the frame's order as in TbTakePartner, with the private handle read by name through the
// partner's IDispatch ("GetPrivateHandle").
template <class L, class T>
HRESULT TbTakePartnerByName(Wrapper<T>& aSelf, IUnknown* aArgument, const IID& aIid, const char* aNullText,
                            bool aNeedOwn, L*& aObject, LONG* aToken = nullptr) {
  aObject = nullptr;
  if (aArgument == nullptr) return aSelf.SetError(18, aNullText);
  if (aNeedOwn && aSelf.GetObject() == nullptr) return aSelf.SetError(28, "Object is not initialized");
  IDispatch* lPartner = nullptr;
  if (FAILED(aArgument->QueryInterface(aIid, reinterpret_cast<void**>(&lPartner))) || lPartner == nullptr) {
    return aSelf.SetError(18, "Invalid object");
  }
  OLECHAR lName[] = u"GetPrivateHandle";
  OLECHAR* lNames[] = {lName};
  DISPID lId = 0;
  VARIANT lHandle;
  VariantInit(&lHandle);
  DISPPARAMS lNoArguments{nullptr, nullptr, 0, 0};
  HRESULT lResult = lPartner->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId);
  if (SUCCEEDED(lResult)) {
    lResult = lPartner->Invoke(lId, IID_NULL, 0, DISPATCH_METHOD, &lNoArguments, &lHandle, nullptr, nullptr);
  }
  if (SUCCEEDED(lResult) && lHandle.vt != VT_I4) lResult = VariantChangeType(&lHandle, &lHandle, 0, VT_I4);
  lPartner->Release();
  if (FAILED(lResult)) {
    VariantClear(&lHandle);
    return aSelf.SetError(17, "Invalid object");
  }
  const LONG lToken = lHandle.lVal;
  if (lToken == 0) return aSelf.SetError(18, "Invalid object state");
  aObject = static_cast<L*>(tbcom::HandleTable::Instance().Find(lToken, Wrapper<L>::HandleClass()));
  if (aObject == nullptr) return aSelf.SetError(18, "Invalid object");
  if (aToken != nullptr) *aToken = lToken;
  return S_OK;
}
