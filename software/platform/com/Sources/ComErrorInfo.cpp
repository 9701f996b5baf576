/*
 * Builds COM error objects and keeps at most one of them for each thread. SetThreadError fills a
 * new object through ICreateErrorInfo, asks it for IErrorInfo and hands that to SetErrorInfo,
 * which stores it in a thread-local slot. GetErrorInfo later empties the slot and passes the
 * stored reference to its caller. Ownership follows the reference count: creator, slot and reader
 * each hold one, and the last Release deletes the object with its strings.
 */
#include "ComErrorInfo.h"

#include <atomic>
#include <new>

#include "TbString.h"

namespace {

// Copies by stored length instead of up to the first zero, so text with embedded zeros survives
// whole. Null stays null.
BSTR Copy(BSTR aText) { return aText == nullptr ? nullptr : SysAllocStringLen(aText, SysStringLen(aText)); }

class ErrorObject final : public IErrorInfo, public ICreateErrorInfo {
 public:
  ErrorObject() = default;
  ErrorObject(const ErrorObject&) = delete;
  ErrorObject& operator=(const ErrorObject&) = delete;

  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aObject == nullptr) return E_POINTER;
    // IUnknown is answered with the IErrorInfo face whichever face was asked, so comparing
    // IUnknown pointers still identifies the object.
    if (aIid == IID_IUnknown || aIid == IID_IErrorInfo) {
      *aObject = static_cast<IErrorInfo*>(this);
    } else if (aIid == IID_ICreateErrorInfo) {
      *aObject = static_cast<ICreateErrorInfo*>(this);
    } else {
      *aObject = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++mCount; }
  ULONG Release() override {
    ULONG lCount = --mCount;
    if (lCount == 0) delete this;
    return lCount;
  }

  HRESULT GetGUID(GUID* aGuid) override {
    if (aGuid == nullptr) return E_POINTER;
    *aGuid = mGuid;
    return S_OK;
  }
  HRESULT GetSource(BSTR* aText) override { return Give(mSource, aText); }
  HRESULT GetDescription(BSTR* aText) override { return Give(mDescription, aText); }
  HRESULT GetHelpFile(BSTR* aText) override { return Give(mHelpFile, aText); }
  HRESULT GetHelpContext(DWORD* aContext) override {
    if (aContext == nullptr) return E_POINTER;
    *aContext = mHelpContext;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID aGuid) override {
    mGuid = aGuid;
    return S_OK;
  }
  HRESULT SetSource(const OLECHAR* aText) override { return Take(mSource, aText); }
  HRESULT SetDescription(const OLECHAR* aText) override { return Take(mDescription, aText); }
  HRESULT SetHelpFile(const OLECHAR* aText) override { return Take(mHelpFile, aText); }
  HRESULT SetHelpContext(DWORD aContext) override {
    mHelpContext = aContext;
    return S_OK;
  }

 private:
  // Private, so the object can't live on the stack or be deleted from outside; Release is the way
  // out.
  ~ErrorObject() {
    SysFreeString(mSource);
    SysFreeString(mDescription);
    SysFreeString(mHelpFile);
  }
  // The caller owns the copy and frees it with SysFreeString. A field that was never set gives
  // null with S_OK.
  static HRESULT Give(BSTR aText, BSTR* aOut) {
    if (aOut == nullptr) return E_POINTER;
    *aOut = Copy(aText);
    return S_OK;
  }
  // The new text is allocated before the old one is freed, so running out of memory leaves the
  // field as it was. Null text clears the field.
  static HRESULT Take(BSTR& aField, const OLECHAR* aText) {
    BSTR lText = SysAllocString(aText);
    if (aText != nullptr && lText == nullptr) return E_OUTOFMEMORY;
    SysFreeString(aField);
    aField = lText;
    return S_OK;
  }

  // Starts at one, the reference CreateErrorInfo gives its caller.
  std::atomic<ULONG> mCount{1};
  GUID mGuid{};
  BSTR mSource = nullptr;
  BSTR mDescription = nullptr;
  BSTR mHelpFile = nullptr;
  DWORD mHelpContext = 0;
};

// The thread's error information; released when the thread ends.
struct ThreadError {
  ~ThreadError() {
    if (mInfo != nullptr) mInfo->Release();
  }
  IErrorInfo* mInfo = nullptr;
};

thread_local ThreadError tThreadError;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** aInfo) {
  if (aInfo == nullptr) return E_POINTER;
  auto* lObject = new (std::nothrow) ErrorObject();
  *aInfo = lObject;
  return lObject != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG aReserved, IErrorInfo* aInfo) {
  if (aReserved != 0) return E_INVALIDARG;
  // The new reference is taken before the old one is dropped; otherwise storing the object already
  // in the slot could delete it. Null just clears the slot.
  if (aInfo != nullptr) aInfo->AddRef();
  IErrorInfo* lOld = tThreadError.mInfo;
  tThreadError.mInfo = aInfo;
  if (lOld != nullptr) lOld->Release();
  return S_OK;
}

HRESULT GetErrorInfo(ULONG aReserved, IErrorInfo** aInfo) {
  if (aInfo == nullptr) return E_POINTER;
  *aInfo = nullptr;
  if (aReserved != 0) return E_INVALIDARG;
  *aInfo = tThreadError.mInfo;
  // The slot's reference moves to the caller, so no AddRef is needed, and a second call in a row
  // returns S_FALSE.
  tThreadError.mInfo = nullptr;
  return *aInfo != nullptr ? S_OK : S_FALSE;
}

namespace tbcom {

bool SetThreadError(REFIID aIid, const char* aSource, const char* aDescription) {
  ICreateErrorInfo* lCreate = nullptr;
  if (FAILED(CreateErrorInfo(&lCreate))) return false;
  BSTR lSource = BstrFromAnsi(aSource != nullptr ? aSource : "");
  BSTR lDescription = BstrFromAnsi(aDescription != nullptr ? aDescription : "");
  lCreate->SetGUID(aIid);
  bool lDone = SUCCEEDED(lCreate->SetSource(lSource)) && SUCCEEDED(lCreate->SetDescription(lDescription));
  SysFreeString(lSource);
  SysFreeString(lDescription);
  void* lInfo = nullptr;
  if (lDone && SUCCEEDED(lCreate->QueryInterface(IID_IErrorInfo, &lInfo))) {
    SetErrorInfo(0, static_cast<IErrorInfo*>(lInfo));
    // The count goes 1 at creation, 2 after QueryInterface, 3 in the slot, then back to 2 here and
    // to 1 below, which leaves the slot as sole owner.
    static_cast<IErrorInfo*>(lInfo)->Release();
  } else {
    lDone = false;
  }
  lCreate->Release();
  return lDone;
}

}  // namespace tbcom
