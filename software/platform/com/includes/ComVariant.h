// VARIANT, the automation value, with the conversions between its kinds, and SAFEARRAY, the
// automation array (here of plain numbers; bytes above all).
#pragma once

#include "ComBstr.h"

struct IDispatch;

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DOUBLE = double;
using FLOAT = float;
using DISPID = LONG;
using LCID = DWORD;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];  // cDims of them; the rightmost dimension first
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    FLOAT* pfltVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    CHAR* pcVal;
    USHORT* puiVal;
    ULONG* pulVal;
    INT* pintVal;
    UINT* puintVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* aValue);
// Frees what the value owns (text, array, interface reference) and leaves it VT_EMPTY. A
// by-reference value owns nothing.
HRESULT VariantClear(VARIANT* aValue);
// A deep copy: a new text or array, one more interface reference.
HRESULT VariantCopy(VARIANT* aDestination, const VARIANT* aSource);
// aSource converted to aType into aDestination (which may be aSource itself); a by-reference
// source is read through. Numbers convert among each other with range checks
// (DISP_E_OVERFLOW), reals round half to even, booleans are -1 and 0, texts parse as numbers
// or "True"/"False", and every kind prints as text. What does not fit is DISP_E_TYPEMISMATCH;
// aDestination is then unchanged.
inline constexpr USHORT VARIANT_NOVALUEPROP = 1;
inline constexpr USHORT VARIANT_ALPHABOOL = 2;  // booleans print as "True" and "False", else "-1" and "0"
HRESULT VariantChangeType(VARIANT* aDestination, const VARIANT* aSource, USHORT aFlags, VARTYPE aType);

// Arrays of numbers (VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_R4,
// VT_R8); NULL for any other type or a size that cannot be held.
SAFEARRAY* SafeArrayCreate(VARTYPE aType, UINT aDims, const SAFEARRAYBOUND* aBounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE aType, LONG aLowerBound, ULONG aCount);
HRESULT SafeArrayDestroy(SAFEARRAY* aArray);
HRESULT SafeArrayCopy(SAFEARRAY* aSource, SAFEARRAY** aCopy);
UINT SafeArrayGetDim(SAFEARRAY* aArray);
UINT SafeArrayGetElemsize(SAFEARRAY* aArray);
HRESULT SafeArrayGetVartype(SAFEARRAY* aArray, VARTYPE* aType);
// aDim counts from 1 (the leftmost dimension).
HRESULT SafeArrayGetLBound(SAFEARRAY* aArray, UINT aDim, LONG* aBound);
HRESULT SafeArrayGetUBound(SAFEARRAY* aArray, UINT aDim, LONG* aBound);
HRESULT SafeArrayAccessData(SAFEARRAY* aArray, void** aData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* aArray);

namespace tbcom {

// The byte size of a one-dimensional array of bytes, or -1 when aArray is NULL, has other
// elements or another number of dimensions.
LONGLONG ByteArraySize(SAFEARRAY* aArray);

}  // namespace tbcom
