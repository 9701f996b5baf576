// A configuration component as a device or grabber sees one: it answers the configuration
// interface and gives the token of a TbConfig by name through IDispatch. Lives on the stack;
// its count shows that every reference taken is given back.
#pragma once

#include <atomic>
#include <string>

#include "TbDeviceInterfaces.h"

namespace tbtest {

// A configuration component as the device sees one: it answers the configuration interface
// and gives the token of a TbConfig by name through IDispatch.
class TokenConfig : public IDispatch {
 public:
  // aIid: the interface it answers (the configuration's, or a camera's for a link).
  explicit TokenConfig(LONG aToken, const IID& aIid = ITbConfig::Iid()) : mToken(aToken), mIid(aIid) {}
  virtual ~TokenConfig() = default;
  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aIid == mIid || aIid == IID_IDispatch || aIid == IID_IUnknown) {
      AddRef();
      *aObject = this;
      return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++mCount; }
  ULONG Release() override { return --mCount; }
  HRESULT GetTypeInfoCount(UINT* aCount) override {
    *aCount = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** aNames, UINT, LCID, DISPID* aIds) override {
    if (std::u16string(aNames[0]) != u"GetPrivateHandle") return DISP_E_UNKNOWNNAME;
    *aIds = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* aResult, EXCEPINFO*, UINT*) override {
    if (mFail) return E_FAIL;
    aResult->vt = VT_I4;
    aResult->lVal = mToken;
    return S_OK;
  }

  LONG mToken;
  IID mIid;
  bool mFail = false;
  std::atomic<ULONG> mCount{1};
};

}  // namespace tbtest
