/*
 * Lets callers reach C++ members by name and VARIANT arguments through a table. DispGetIDsOfNames
 * turns a name into an id; DispInvoke finds the member by id and kind, converts the arguments,
 * runs mCall and hands the results back. lSlots is what the member sees, and lStorage holds what
 * it writes when the caller gave no variable of the right type. All conversions finish before the
 * member runs, so a bad argument means that nothing was called.
 */
#include "ComDispatch.h"

#include <cctype>

namespace tbcom {

namespace {

// Ignores case for ASCII only; a character above 0x7F matches nothing. Both texts must end
// together, so a prefix is no match.
bool SameName(const char* aName, const OLECHAR* aText) {
  for (; *aName != 0 && *aText != 0; ++aName, ++aText) {
    if (*aText > 0x7F) return false;
    if (std::tolower(static_cast<unsigned char>(*aName)) != std::tolower(static_cast<int>(*aText))) return false;
  }
  return *aName == 0 && *aText == 0;
}

const DispMember* Find(const DispTable& aTable, DISPID aId, WORD aFlags) {
  const DispMember* lMethod = nullptr;
  const DispMember* lGet = nullptr;
  const DispMember* lPut = nullptr;
  for (const DispMember& lMember : aTable) {
    if (lMember.mId != aId) continue;
    if (lMember.mKind == DISPATCH_METHOD) lMethod = &lMember;
    if (lMember.mKind == DISPATCH_PROPERTYGET) lGet = &lMember;
    if (lMember.mKind == DISPATCH_PROPERTYPUT) lPut = &lMember;
  }
  // A put never falls back to a getter or method of the same id.
  if ((aFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) return lPut;
  // Scripts call with method and get together.
  if ((aFlags & DISPATCH_METHOD) != 0 && lMethod != nullptr) return lMethod;
  if ((aFlags & DISPATCH_PROPERTYGET) != 0) return lGet;
  return nullptr;
}

// The value in aStorage, of aType, as a VARIANT (taking over what it owns).
VARIANT AsValue(VARIANT& aStorage, VARTYPE aType) {
  VARIANT lValue = aStorage;
  // The member wrote through a bare pointer to the value, so the type is still unset; a VT_VARIANT
  // result brought its own. The copy is bitwise, so only one of the two may be cleared.
  if (aType != VT_VARIANT) lValue.vt = aType;
  return lValue;
}

}  // namespace

HRESULT DispGetIDsOfNames(const DispTable& aTable, OLECHAR** aNames, UINT aCount, DISPID* aIds) {
  if (aIds == nullptr || (aCount > 0 && aNames == nullptr)) return E_POINTER;
  HRESULT lResult = S_OK;
  for (UINT lAt = 0; lAt < aCount; ++lAt) {
    aIds[lAt] = DISPID_UNKNOWN;
    // Names after the first would be parameter names, which the table does not know. They fail the
    // call, but the first id is still filled in.
    if (lAt > 0 || aNames[lAt] == nullptr) {
      lResult = DISP_E_UNKNOWNNAME;
      continue;
    }
    for (const DispMember& lMember : aTable) {
      if (SameName(lMember.mName, aNames[lAt])) {
        aIds[lAt] = lMember.mId;
        break;
      }
    }
    if (aIds[lAt] == DISPID_UNKNOWN) lResult = DISP_E_UNKNOWNNAME;
  }
  return lResult;
}

HRESULT DispInvoke(const DispTable& aTable, void* aInterface, DISPID aId, WORD aFlags, DISPPARAMS* aParams,
                   VARIANT* aResult, EXCEPINFO* aException, UINT* aArgError) {
  if (aParams == nullptr) return E_INVALIDARG;
  const DispMember* lMember = Find(aTable, aId, aFlags);
  if (lMember == nullptr) return DISP_E_MEMBERNOTFOUND;
  if (lMember->mKind == DISPATCH_PROPERTYPUT) {
    // The new value of a put must be the one named argument.
    if (aParams->cNamedArgs != 1 || aParams->rgdispidNamedArgs == nullptr ||
        aParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
      return DISP_E_PARAMNOTFOUND;
    }
  } else if (aParams->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  const std::vector<DispParam>& lParams = lMember->mParams;
  // The return value is the last parameter and is not passed by the caller: three parameters with
  // mRetval take two arguments.
  UINT lExpected = static_cast<UINT>(lParams.size()) - (lMember->mRetval ? 1u : 0u);
  if (aParams->cArgs != lExpected) return DISP_E_BADPARAMCOUNT;
  if (lExpected > 0 && aParams->rgvarg == nullptr) return E_INVALIDARG;

  std::vector<VARIANT> lSlots(lParams.size());
  std::vector<VARIANT> lStorage(lParams.size());
  for (VARIANT& lSlot : lSlots) VariantInit(&lSlot);
  for (VARIANT& lValue : lStorage) VariantInit(&lValue);
  // Out parameters the caller passed as a reference to a VARIANT: written back after the call.
  std::vector<VARIANT*> lWriteBack(lParams.size(), nullptr);
  auto lClearIn = [&]() {
    for (size_t lAt = 0; lAt < lExpected; ++lAt) {
      // Out slots only point at memory owned elsewhere and are left alone. Slots not yet reached
      // are still empty, so this also works after a failed conversion.
      if (!lParams[lAt].mOut) VariantClear(&lSlots[lAt]);
    }
  };

  HRESULT lStatus = S_OK;
  for (UINT lAt = 0; lAt < lExpected && SUCCEEDED(lStatus); ++lAt) {
    const DispParam& lParam = lParams[lAt];
    // With three arguments, parameter 0 is at index 2.
    UINT lIndex = aParams->cArgs - 1 - lAt;  // arguments come last first
    VARIANT& lArgument = aParams->rgvarg[lIndex];
    if (lParam.mOut) {
      // An exact type match lets the member write straight into the caller's variable.
      if (lArgument.vt == (VT_BYREF | lParam.mType) && lArgument.byref != nullptr) {
        lSlots[lAt].vt = lArgument.vt;
        lSlots[lAt].byref = lArgument.byref;
      } else if (lArgument.vt == (VT_BYREF | VT_VARIANT) && lArgument.pvarVal != nullptr) {
        lWriteBack[lAt] = lArgument.pvarVal;
        lSlots[lAt].vt = VT_BYREF | lParam.mType;
        // The members of the VARIANT's union share one address, so llVal's serves for every simple
        // type.
        lSlots[lAt].byref = lParam.mType == VT_VARIANT ? static_cast<void*>(&lStorage[lAt])
                                                       : static_cast<void*>(&lStorage[lAt].llVal);
      } else {
        lStatus = DISP_E_TYPEMISMATCH;
      }
    } else if (lParam.mType == VT_VARIANT) {
      VARIANT lValue;
      VariantInit(&lValue);
      // A typed reference is read into a plain value of its own type; a reference to a VARIANT is
      // followed and copied.
      lStatus = (lArgument.vt & VT_BYREF) != 0 && lArgument.vt != (VT_BYREF | VT_VARIANT)
                    ? VariantChangeType(&lValue, &lArgument, 0, lArgument.vt & ~VT_BYREF)
                    : VariantCopy(&lValue, lArgument.vt == (VT_BYREF | VT_VARIANT) ? lArgument.pvarVal : &lArgument);
      lSlots[lAt] = lValue;
    } else {
      lStatus = VariantChangeType(&lSlots[lAt], &lArgument, 0, lParam.mType);
      if (SUCCEEDED(lStatus) && lParam.mIid != nullptr && lSlots[lAt].punkVal != nullptr) {
        void* lTyped = nullptr;
        HRESULT lQuery = lSlots[lAt].punkVal->QueryInterface(*lParam.mIid, &lTyped);
        // The queried interface brings its own reference, so the old one is given back. If the
        // query failed, the slot holds null and lClearIn has nothing to release twice.
        lSlots[lAt].punkVal->Release();
        lSlots[lAt].punkVal = static_cast<IUnknown*>(lTyped);
        if (FAILED(lQuery)) lStatus = DISP_E_TYPEMISMATCH;
      }
    }
    if (FAILED(lStatus)) {
      // The position in rgvarg, counted from the last argument, not the parameter's number.
      if (aArgError != nullptr) *aArgError = lIndex;
      if (lStatus != DISP_E_OVERFLOW) lStatus = DISP_E_TYPEMISMATCH;
    }
  }
  if (FAILED(lStatus)) {
    lClearIn();
    return lStatus;
  }
  // Meaningful only under mRetval, since an empty parameter list makes it wrap around.
  size_t lRetval = lParams.size() - 1;
  if (lMember->mRetval) {
    lSlots[lRetval].vt = VT_BYREF | lParams[lRetval].mType;
    lSlots[lRetval].byref = lParams[lRetval].mType == VT_VARIANT ? static_cast<void*>(&lStorage[lRetval])
                                                                 : static_cast<void*>(&lStorage[lRetval].llVal);
  }

  HRESULT lResult = lMember->mCall(aInterface, lSlots.data());
  // The in arguments end here, so a member must copy or AddRef what it keeps.
  lClearIn();
  for (size_t lAt = 0; lAt < lParams.size(); ++lAt) {
    if (lWriteBack[lAt] == nullptr) continue;
    // Releases the caller's old value before it is overwritten. This happens even when the member
    // failed.
    VariantClear(lWriteBack[lAt]);
    *lWriteBack[lAt] = AsValue(lStorage[lAt], lParams[lAt].mType);
  }
  VARIANT lValue;
  VariantInit(&lValue);
  if (lMember->mRetval) lValue = AsValue(lStorage[lRetval], lParams[lRetval].mType);
  if (FAILED(lResult)) {
    // What a failing member gave out is not the caller's: the exception is.
    VariantClear(&lValue);
    if (aException != nullptr) {
      *aException = EXCEPINFO{};
      aException->scode = lResult;
      IErrorInfo* lInfo = nullptr;
      // Fetching the error object also removes it from the thread, so a later failure cannot
      // report it again.
      if (GetErrorInfo(0, &lInfo) == S_OK) {
        lInfo->GetSource(&aException->bstrSource);
        lInfo->GetDescription(&aException->bstrDescription);
        lInfo->GetHelpFile(&aException->bstrHelpFile);
        lInfo->GetHelpContext(&aException->dwHelpContext);
        lInfo->Release();
      }
    }
    return DISP_E_EXCEPTION;
  }
  if (aResult != nullptr) {
    // The result is treated as uninitialised: whatever it held is overwritten and not released.
    VariantInit(aResult);
    *aResult = lValue;
  } else {
    VariantClear(&lValue);
  }
  return S_OK;
}

}  // namespace tbcom
