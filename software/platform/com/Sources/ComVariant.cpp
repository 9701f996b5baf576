/*
 * Converts, copies and clears VARIANT values. A type change first follows references to a borrowed
 * value, then converts it into a fresh local result, and only after success clears the destination
 * and moves the result in. Numeric targets go through one common form, Number, filled from a
 * numeric VARIANT or from text and then range-checked against the target type. Strings, arrays and
 * object pointers are owned by the VARIANT that holds them unless VT_BYREF is set, so copying
 * duplicates or adds a reference and clearing releases.
 */
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "ComDispatch.h"
#include "ComVariant.h"

namespace {

// Serves for source and target types alike, and VT_BOOL counts as a number. A type added here also
// needs a case in NumberOf, which otherwise yields 0, and in ToNumber, which otherwise answers
// DISP_E_TYPEMISMATCH.
bool IsNumber(VARTYPE aType) {
  switch (aType) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

// A by-reference value read through, owning nothing.
bool ReadThrough(const VARIANT& aSource, VARIANT& aValue) {
  VariantInit(&aValue);
  if ((aSource.vt & VT_BYREF) == 0) {
    // A shallow copy: strings, arrays and objects still belong to aSource, so the caller must not
    // clear aValue.
    aValue = aSource;
    return true;
  }
  VARTYPE lType = aSource.vt & ~VT_BYREF;
  if (aSource.byref == nullptr) return false;
  // The inner VARIANT may itself be a reference, so the reading repeats until a plain value is
  // reached.
  if (lType == VT_VARIANT) return ReadThrough(*aSource.pvarVal, aValue);
  aValue.vt = lType;
  // Tested ahead of the switch because the array bit is combined with an element type, and such a
  // value matches none of the cases. The array pointer is borrowed like the other pointers.
  if ((lType & VT_ARRAY) != 0) {
    aValue.parray = *aSource.pparray;
    return true;
  }
  switch (lType) {
    case VT_I1: aValue.cVal = *aSource.pcVal; break;
    case VT_UI1: aValue.bVal = *aSource.pbVal; break;
    case VT_I2: aValue.iVal = *aSource.piVal; break;
    case VT_UI2: aValue.uiVal = *aSource.puiVal; break;
    case VT_I4: aValue.lVal = *aSource.plVal; break;
    case VT_UI4: aValue.ulVal = *aSource.pulVal; break;
    case VT_INT: aValue.intVal = *aSource.pintVal; break;
    case VT_UINT: aValue.uintVal = *aSource.puintVal; break;
    case VT_I8: aValue.llVal = *static_cast<LONGLONG*>(aSource.byref); break;
    case VT_UI8: aValue.ullVal = *static_cast<ULONGLONG*>(aSource.byref); break;
    case VT_R4: aValue.fltVal = *aSource.pfltVal; break;
    case VT_R8: aValue.dblVal = *aSource.pdblVal; break;
    case VT_BOOL: aValue.boolVal = *aSource.pboolVal; break;
    case VT_BSTR: aValue.bstrVal = *aSource.pbstrVal; break;
    case VT_UNKNOWN: aValue.punkVal = *aSource.ppunkVal; break;
    case VT_DISPATCH: aValue.pdispVal = *aSource.ppdispVal; break;
    default: return false;
  }
  return true;
}

// A number as an integer (aIsReal false) or a real.
struct Number {
  // mIsReal selects mReal; otherwise mBigUnsigned selects mUnsigned, and failing both mInteger
  // holds the value. A default Number is therefore the integer 0, which the conversions of
  // VT_EMPTY and of the text False rely on.
  bool mIsReal = false;
  LONGLONG mInteger = 0;
  ULONGLONG mUnsigned = 0;  // for VT_UI8 above the signed range
  bool mBigUnsigned = false;
  double mReal = 0.0;
};

Number NumberOf(const VARIANT& aValue) {
  Number lNumber;
  switch (aValue.vt) {
    // The cast fixes the sign where plain char is unsigned: the byte 0xFF gives -1, not 255.
    case VT_I1: lNumber.mInteger = static_cast<signed char>(aValue.cVal); break;
    case VT_UI1: lNumber.mInteger = aValue.bVal; break;
    case VT_I2: lNumber.mInteger = aValue.iVal; break;
    case VT_UI2: lNumber.mInteger = aValue.uiVal; break;
    case VT_I4: lNumber.mInteger = aValue.lVal; break;
    case VT_UI4: lNumber.mInteger = aValue.ulVal; break;
    case VT_INT: lNumber.mInteger = aValue.intVal; break;
    case VT_UINT: lNumber.mInteger = aValue.uintVal; break;
    case VT_I8: lNumber.mInteger = aValue.llVal; break;
    case VT_UI8:
      // Values up to 9223372036854775807 go into mInteger like those of the other integer types;
      // from 9223372036854775808 on they would turn negative there, so they are kept apart.
      if (aValue.ullVal > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max())) {
        lNumber.mBigUnsigned = true;
        lNumber.mUnsigned = aValue.ullVal;
      } else {
        lNumber.mInteger = static_cast<LONGLONG>(aValue.ullVal);
      }
      break;
    // True is -1 as a number, and any nonzero boolVal counts as true.
    case VT_BOOL: lNumber.mInteger = aValue.boolVal != 0 ? -1 : 0; break;
    case VT_R4: lNumber.mIsReal = true; lNumber.mReal = aValue.fltVal; break;
    case VT_R8: lNumber.mIsReal = true; lNumber.mReal = aValue.dblVal; break;
    default: break;
  }
  return lNumber;
}

// One char per UTF-16 unit. A unit outside ASCII is replaced rather than dropped, so that a digit
// 1 followed by a foreign character fails to parse instead of reading as 1.
std::string Narrow(BSTR aText) {
  std::string lText;
  for (UINT lAt = 0; lAt < SysStringLen(aText); ++lAt) {
    char16_t lUnit = aText[lAt];
    lText += lUnit < 0x80 ? static_cast<char>(lUnit) : '\x7F';  // no digit, sign or letter of a number
  }
  return lText;
}

bool SameText(const std::string& aLeft, const char* aRight) {
  // The lengths must match first, so a mere prefix such as Tru is not taken for True.
  return aLeft.size() == std::strlen(aRight) && strncasecmp(aLeft.c_str(), aRight, aLeft.size()) == 0;
}

// A text as a number: an integer, a real, or True / False; surrounding blanks allowed.
HRESULT ParseNumber(BSTR aText, Number& aNumber) {
  std::string lText = Narrow(aText);
  size_t lFirst = lText.find_first_not_of(" \t");
  size_t lLast = lText.find_last_not_of(" \t");
  // Empty or all-blank text is a type mismatch, not 0; a NULL BSTR ends here too, as its length
  // reads as 0.
  if (lFirst == std::string::npos) return DISP_E_TYPEMISMATCH;
  lText = lText.substr(lFirst, lLast - lFirst + 1);
  if (SameText(lText, "True")) {
    aNumber.mInteger = -1;
    return S_OK;
  }
  if (SameText(lText, "False")) return S_OK;
  const char* lStart = lText.c_str();
  char* lEnd = nullptr;
  // strtoll reports overflow through errno but never resets it, so a stale ERANGE has to be
  // cleared first.
  errno = 0;
  long long lInteger = std::strtoll(lStart, &lEnd, 10);
  // Counts as an integer only when the whole text was consumed. For 12.5 the scan stops at the
  // point and for 1e3 at the e, and both go on to strtod. Trying integers first keeps all 64 bits,
  // where a double holds only 53.
  if (*lEnd == '\0' && lEnd != lStart) {
    if (errno == ERANGE) return DISP_E_OVERFLOW;
    aNumber.mInteger = lInteger;
    return S_OK;
  }
  errno = 0;
  double lReal = std::strtod(lStart, &lEnd);
  if (*lEnd != '\0' || lEnd == lStart || std::isnan(lReal)) return DISP_E_TYPEMISMATCH;
  // ERANGE is also possible for a number too close to zero; that result is finite and is accepted
  // as it is.
  if (errno == ERANGE && std::isinf(lReal)) return DISP_E_OVERFLOW;
  aNumber.mIsReal = true;
  aNumber.mReal = lReal;
  return S_OK;
}

// A real rounded half to even, as the platform rounds every real it turns into an integer.
bool RoundToInteger(double aReal, LONGLONG& aInteger) {
  if (!std::isfinite(aReal)) return false;
  // 2.5 gives 2 and 3.5 gives 4. The result follows the thread's current floating-point rounding
  // mode, so code that changes the mode must restore it.
  double lRounded = std::nearbyint(aReal);  // the default rounding mode: to nearest, ties to even
  // The upper bound is exclusive because 2^63 is exact as a double while the largest LONGLONG,
  // 2^63 - 1, is not. Casting a value outside these bounds would be undefined behaviour.
  if (lRounded < -9223372036854775808.0 || lRounded >= 9223372036854775808.0) return false;
  aInteger = static_cast<LONGLONG>(lRounded);
  return true;
}

HRESULT ToNumber(const Number& aNumber, VARTYPE aType, VARIANT& aResult) {
  aResult.vt = aType;
  if (aType == VT_R8 || aType == VT_R4) {
    double lReal = aNumber.mIsReal ? aNumber.mReal
                   : aNumber.mBigUnsigned ? static_cast<double>(aNumber.mUnsigned)
                                          : static_cast<double>(aNumber.mInteger);
    if (aType == VT_R8) {
      aResult.dblVal = lReal;
    } else {
      // Only a finite value can overflow: 1e39 is refused, while an infinity or a NaN passes on
      // into the float.
      if (std::isfinite(lReal) && std::fabs(lReal) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      aResult.fltVal = static_cast<float>(lReal);
    }
    return S_OK;
  }
  // Decided before any rounding, so 0.25 is true although it would round to 0.
  if (aType == VT_BOOL) {
    bool lTrue = aNumber.mIsReal ? aNumber.mReal != 0.0 : (aNumber.mBigUnsigned || aNumber.mInteger != 0);
    aResult.boolVal = lTrue ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  if (aType == VT_UI8 && aNumber.mBigUnsigned) {
    aResult.ullVal = aNumber.mUnsigned;
    return S_OK;
  }
  if (aNumber.mBigUnsigned) return DISP_E_OVERFLOW;
  LONGLONG lValue = aNumber.mInteger;
  // Rounding comes before the range checks below: for VT_UI1, 255.4 becomes 255 and fits, while
  // 255.5 becomes 256 and overflows.
  if (aNumber.mIsReal && !RoundToInteger(aNumber.mReal, lValue)) return DISP_E_OVERFLOW;
  auto lFits = [lValue](LONGLONG aMinimum, LONGLONG aMaximum) { return lValue >= aMinimum && lValue <= aMaximum; };
  switch (aType) {
    case VT_I1: if (!lFits(-128, 127)) return DISP_E_OVERFLOW; aResult.cVal = static_cast<CHAR>(lValue); break;
    case VT_UI1: if (!lFits(0, 255)) return DISP_E_OVERFLOW; aResult.bVal = static_cast<BYTE>(lValue); break;
    case VT_I2: if (!lFits(-32768, 32767)) return DISP_E_OVERFLOW; aResult.iVal = static_cast<SHORT>(lValue); break;
    case VT_UI2: if (!lFits(0, 65535)) return DISP_E_OVERFLOW; aResult.uiVal = static_cast<USHORT>(lValue); break;
    case VT_I4:
    case VT_INT:
      if (!lFits(-2147483648LL, 2147483647LL)) return DISP_E_OVERFLOW;
      aResult.lVal = static_cast<LONG>(lValue);
      break;
    case VT_UI4:
    case VT_UINT:
      if (!lFits(0, 4294967295LL)) return DISP_E_OVERFLOW;
      aResult.ulVal = static_cast<ULONG>(lValue);
      break;
    case VT_I8: aResult.llVal = lValue; break;
    case VT_UI8: if (lValue < 0) return DISP_E_OVERFLOW; aResult.ullVal = static_cast<ULONGLONG>(lValue); break;
    default: return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// Formats a number, a boolean or VT_EMPTY; the empty value leaves lText as it starts and gives a
// BSTR of length 0. VT_BOOL has to be tested before IsNumber, which accepts it as well and would
// ignore VARIANT_ALPHABOOL.
HRESULT ToText(const VARIANT& aValue, USHORT aFlags, VARIANT& aResult) {
  char lText[64];
  lText[0] = '\0';
  if (aValue.vt == VT_BOOL) {
    const char* lWord = (aFlags & VARIANT_ALPHABOOL) != 0 ? (aValue.boolVal != 0 ? "True" : "False")
                                                          : (aValue.boolVal != 0 ? "-1" : "0");
    std::snprintf(lText, sizeof(lText), "%s", lWord);
  } else if (aValue.vt == VT_R8 || aValue.vt == VT_R4) {
    double lReal = aValue.vt == VT_R8 ? aValue.dblVal : aValue.fltVal;
    // The digits match what each type can hold: a float 0.1 prints as 0.1 with 7 digits, but would
    // show as 0.100000001490116 with 15.
    std::snprintf(lText, sizeof(lText), aValue.vt == VT_R8 ? "%.15G" : "%.7G", lReal);
  } else if (aValue.vt == VT_UI8) {
    std::snprintf(lText, sizeof(lText), "%llu", static_cast<unsigned long long>(aValue.ullVal));
  } else if (IsNumber(aValue.vt)) {
    std::snprintf(lText, sizeof(lText), "%lld", static_cast<long long>(NumberOf(aValue).mInteger));
  } else if (aValue.vt != VT_EMPTY) {
    return DISP_E_TYPEMISMATCH;
  }
  aResult.vt = VT_BSTR;
  aResult.bstrVal = tbcom::BstrFromUtf8(lText);
  return aResult.bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
}

// aValue must already be read through, and aResult must be initialised and own nothing. On success
// aResult owns its content, independently of aValue.
HRESULT Convert(const VARIANT& aValue, USHORT aFlags, VARTYPE aType, VARIANT& aResult) {
  // Comes before the refusals below, so VT_NULL to VT_NULL and an array to its own type still
  // succeed as plain copies.
  if (aValue.vt == aType) return VariantCopy(&aResult, &aValue);
  if (aValue.vt == VT_NULL || (aValue.vt & VT_ARRAY) != 0 || (aType & (VT_ARRAY | VT_BYREF)) != 0) {
    return DISP_E_TYPEMISMATCH;
  }
  switch (aType) {
    case VT_EMPTY:
      aResult.vt = VT_EMPTY;
      return S_OK;
    case VT_BSTR:
      return ToText(aValue, aFlags, aResult);
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      if (aValue.vt != VT_UNKNOWN && aValue.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
      // punkVal and pdispVal share storage, and IDispatch derives from IUnknown, so one read
      // serves both source types.
      IUnknown* lObject = aValue.punkVal;
      aResult.vt = aType;
      aResult.punkVal = nullptr;
      // A null object converts to a null pointer of the wanted type and is not an error.
      if (lObject == nullptr) return S_OK;
      if (aType == VT_UNKNOWN) {
        lObject->AddRef();
        aResult.punkVal = lObject;
        return S_OK;
      }
      void* lDispatch = nullptr;
      // QueryInterface hands back a reference of its own, so no AddRef follows here. Whatever code
      // it fails with, the caller sees DISP_E_TYPEMISMATCH.
      if (FAILED(lObject->QueryInterface(IID_IDispatch, &lDispatch))) return DISP_E_TYPEMISMATCH;
      aResult.pdispVal = static_cast<IDispatch*>(lDispatch);
      return S_OK;
    }
    default:
      break;
  }
  if (!IsNumber(aType)) return DISP_E_BADVARTYPE;
  Number lNumber;
  if (aValue.vt == VT_BSTR) {
    if (HRESULT lResult = ParseNumber(aValue.bstrVal, lNumber); FAILED(lResult)) return lResult;
  } else if (IsNumber(aValue.vt)) {
    lNumber = NumberOf(aValue);
  } else if (aValue.vt != VT_EMPTY) {
    return DISP_E_TYPEMISMATCH;
  }
  return ToNumber(lNumber, aType, aResult);
}

}  // namespace

void VariantInit(VARIANT* aValue) {
  if (aValue == nullptr) return;
  std::memset(aValue, 0, sizeof(VARIANT));
  aValue->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* aValue) {
  if (aValue == nullptr) return E_INVALIDARG;
  // A by-reference value owns nothing, so it is only reset and the storage it points to stays
  // untouched.
  if ((aValue->vt & VT_BYREF) == 0) {
    if ((aValue->vt & VT_ARRAY) != 0) {
      // Returning before the reset keeps the array pointer in aValue when the array could not be
      // destroyed.
      if (HRESULT lResult = SafeArrayDestroy(aValue->parray); FAILED(lResult)) return lResult;
    } else if (aValue->vt == VT_BSTR) {
      SysFreeString(aValue->bstrVal);
    } else if ((aValue->vt == VT_UNKNOWN || aValue->vt == VT_DISPATCH) && aValue->punkVal != nullptr) {
      aValue->punkVal->Release();
    }
  }
  VariantInit(aValue);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* aDestination, const VARIANT* aSource) {
  if (aDestination == nullptr || aSource == nullptr) return E_INVALIDARG;
  // The duplicate is built in a local, so a failed allocation returns with aDestination unchanged.
  // For a VT_BYREF source this plain copy is the whole work: both then refer to the same storage.
  VARIANT lCopy = *aSource;
  if ((aSource->vt & VT_BYREF) == 0) {
    if ((aSource->vt & VT_ARRAY) != 0) {
      if (HRESULT lResult = SafeArrayCopy(aSource->parray, &lCopy.parray); FAILED(lResult)) return lResult;
    } else if (aSource->vt == VT_BSTR && aSource->bstrVal != nullptr) {
      // Copied by length rather than up to the first NUL, so embedded NUL characters survive. A
      // NULL BSTR skips this branch and stays NULL.
      lCopy.bstrVal = SysAllocStringLen(aSource->bstrVal, SysStringLen(aSource->bstrVal));
      if (lCopy.bstrVal == nullptr) return E_OUTOFMEMORY;
    } else if ((aSource->vt == VT_UNKNOWN || aSource->vt == VT_DISPATCH) && aSource->punkVal != nullptr) {
      aSource->punkVal->AddRef();
    }
  }
  if (aDestination != aSource) VariantClear(aDestination);
  *aDestination = lCopy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* aDestination, const VARIANT* aSource, USHORT aFlags, VARTYPE aType) {
  if (aDestination == nullptr || aSource == nullptr) return E_INVALIDARG;
  VARIANT lValue;
  if (!ReadThrough(*aSource, lValue)) return DISP_E_BADVARTYPE;
  VARIANT lResult;
  VariantInit(&lResult);
  // lValue may borrow from aDestination when source and destination are the same VARIANT, so the
  // conversion has to finish before the destination is cleared. On failure the destination keeps
  // its old value.
  HRESULT lStatus = Convert(lValue, aFlags, aType, lResult);
  if (FAILED(lStatus)) return lStatus;
  VariantClear(aDestination);
  *aDestination = lResult;
  return S_OK;
}
