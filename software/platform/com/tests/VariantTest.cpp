/*
 * Checks the conversion and copying of VARIANTs and the bounds and locks of SAFEARRAYs. Small
 * builders make a variant of a given type, and the table-driven tests run it through
 * VariantChangeType and read the result back as a number or as text. Text and array variants own
 * memory, so the tests end each one's life with VariantClear, and bare arrays with
 * SafeArrayDestroy. A failed conversion must leave its destination as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "ComDispatch.h"
#include "ComVariant.h"

namespace {

VARIANT Long(LONG aValue) {
  VARIANT lValue;
  VariantInit(&lValue);
  lValue.vt = VT_I4;
  lValue.lVal = aValue;
  return lValue;
}
VARIANT Real(double aValue) {
  VARIANT lValue;
  VariantInit(&lValue);
  lValue.vt = VT_R8;
  lValue.dblVal = aValue;
  return lValue;
}
VARIANT Bool(bool aValue) {
  VARIANT lValue;
  VariantInit(&lValue);
  lValue.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, which is why the tables expect -1 for true.
  lValue.boolVal = aValue ? VARIANT_TRUE : VARIANT_FALSE;
  return lValue;
}
// The variant owns the newly allocated string, so the caller has to clear it.
VARIANT Text(const char* aText) {
  VARIANT lValue;
  VariantInit(&lValue);
  lValue.vt = VT_BSTR;
  lValue.bstrVal = tbcom::BstrFromUtf8(aText);
  return lValue;
}
std::string Utf8(const VARIANT& aValue) {
  std::string lText;
  // Narrows each UTF-16 unit to one char, which is right for ASCII only; the expected texts here
  // are all ASCII.
  for (UINT lAt = 0; lAt < SysStringLen(aValue.bstrVal); ++lAt) lText += static_cast<char>(aValue.bstrVal[lAt]);
  return lText;
}

// One conversion and its expected outcome. When mResult is a failure, mValue is not looked at.
struct NumberCase {
  const char* mName;
  VARIANT mSource;
  VARTYPE mType;
  HRESULT mResult;
  LONGLONG mValue;  // read as the target type's integer, or the real times 1000
};

LONGLONG Read(const VARIANT& aValue) {
  switch (aValue.vt) {
    case VT_I1: return aValue.cVal;
    case VT_UI1: return aValue.bVal;
    case VT_I2: return aValue.iVal;
    case VT_UI2: return aValue.uiVal;
    case VT_I4: case VT_INT: return aValue.lVal;
    case VT_UI4: case VT_UINT: return aValue.ulVal;
    case VT_BOOL: return aValue.boolVal;
    // Three decimals survive as an integer: 0.25 reads as 250 and -3 as -3000.
    case VT_R8: return static_cast<LONGLONG>(aValue.dblVal * 1000);
    case VT_R4: return static_cast<LONGLONG>(aValue.fltVal * 1000);
    // A value no case expects, so a result of an unlisted type fails the comparison.
    default: return -999999;
  }
}

TEST(VariantChangeType, ConvertsNumbersTextsAndBooleansWithRangeChecks) {
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0. Range limits
  // are tried from just outside: 256 does not fit a byte and 4294967296 is one more than VT_UI4
  // can hold. "64O" ends in a letter, so it is no number.
  const NumberCase lCases[] = {
      {"text to long", Text("640"), VT_I4, S_OK, 640},
      {"text with blanks", Text(" -12 "), VT_I2, S_OK, -12},
      {"text real to long", Text("2.5"), VT_I4, S_OK, 2},
      {"text not a number", Text("64O"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"empty text", Text(""), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"text True", Text("true"), VT_BOOL, S_OK, -1},
      {"text False to long", Text("False"), VT_I4, S_OK, 0},
      {"text too big", Text("4294967296"), VT_UI4, DISP_E_OVERFLOW, 0},
      {"half to even down", Real(2.5), VT_I4, S_OK, 2},
      {"half to even up", Real(3.5), VT_I4, S_OK, 4},
      {"negative half", Real(-0.5), VT_I2, S_OK, 0},
      {"real too big", Real(1e10), VT_I4, DISP_E_OVERFLOW, 0},
      {"long to byte too big", Long(256), VT_UI1, DISP_E_OVERFLOW, 0},
      {"long to byte", Long(255), VT_UI1, S_OK, 255},
      {"negative to unsigned", Long(-1), VT_UI4, DISP_E_OVERFLOW, 0},
      {"long to I1", Long(-128), VT_I1, S_OK, -128},
      {"long to UI2", Long(65536), VT_UI2, DISP_E_OVERFLOW, 0},
      {"true to long", Bool(true), VT_I4, S_OK, -1},
      {"long to bool", Long(5), VT_BOOL, S_OK, -1},
      {"zero to bool", Long(0), VT_BOOL, S_OK, 0},
      {"long to real", Long(-3), VT_R8, S_OK, -3000},
      {"text to real", Text("0.25"), VT_R4, S_OK, 250},
      {"real too big for float", Real(1e300), VT_R4, DISP_E_OVERFLOW, 0},
      {"unsigned max to int", Long(-1), VT_INT, S_OK, -1},
  };
  for (const NumberCase& lCase : lCases) {
    // A plain struct copy shares the string with the table entry. The VariantClear at the end of
    // the round frees it once, and the entry is not used again.
    VARIANT lSource = lCase.mSource;
    // A recognisable 77 in the destination shows whether a failed conversion wrote to it.
    VARIANT lResult = Long(77);
    HRESULT lStatus = VariantChangeType(&lResult, &lSource, 0, lCase.mType);
    EXPECT_EQ(lStatus, lCase.mResult) << lCase.mName;
    if (SUCCEEDED(lStatus)) {
      EXPECT_EQ(lResult.vt, lCase.mType) << lCase.mName;
      EXPECT_EQ(Read(lResult), lCase.mValue) << lCase.mName;
    } else {
      EXPECT_EQ(lResult.vt, VT_I4) << lCase.mName << ": the destination is left alone";
      EXPECT_EQ(lResult.lVal, 77) << lCase.mName;
    }
    VariantClear(&lSource);
  }
}

TEST(VariantChangeType, PrintsEveryKindAsText) {
  // Without VARIANT_ALPHABOOL a boolean prints as its number, so true becomes "-1". These sources
  // own no memory and need no clearing.
  struct {
    VARIANT mSource;
    USHORT mFlags;
    const char* mText;
  } lCases[] = {
      {Long(-640), 0, "-640"}, {Real(0.5), 0, "0.5"}, {Real(1.0 / 3), 0, "0.333333333333333"},
      {Bool(true), 0, "-1"},   {Bool(true), VARIANT_ALPHABOOL, "True"}, {Bool(false), VARIANT_ALPHABOOL, "False"},
  };
  for (auto& lCase : lCases) {
    VARIANT lResult;
    VariantInit(&lResult);
    ASSERT_EQ(VariantChangeType(&lResult, &lCase.mSource, lCase.mFlags, VT_BSTR), S_OK);
    EXPECT_EQ(Utf8(lResult), lCase.mText);
    VariantClear(&lResult);
  }
}

TEST(VariantChangeType, ReadsThroughReferencesAndConvertsInPlace) {
  LONG lStored = 480;
  VARIANT lReference;
  VariantInit(&lReference);
  lReference.vt = VT_BYREF | VT_I4;
  // The variant only points at lStored and does not own it, so lStored has to outlive the
  // conversion.
  lReference.plVal = &lStored;
  VARIANT lText;
  VariantInit(&lText);
  ASSERT_EQ(VariantChangeType(&lText, &lReference, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Utf8(lText), "480");
  // In place: the text is freed, the number stays.
  ASSERT_EQ(VariantChangeType(&lText, &lText, 0, VT_I4), S_OK);
  EXPECT_EQ(lText.vt, VT_I4);
  EXPECT_EQ(lText.lVal, 480);

  VARIANT lNothing;
  VariantInit(&lNothing);
  // VT_NULL and an empty variant behave differently: null refuses to become a number, while empty
  // turns into 0.
  lNothing.vt = VT_NULL;
  EXPECT_EQ(VariantChangeType(&lText, &lNothing, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VARIANT lEmpty;
  VariantInit(&lEmpty);
  ASSERT_EQ(VariantChangeType(&lText, &lEmpty, 0, VT_I4), S_OK);
  EXPECT_EQ(lText.lVal, 0);
}

TEST(VariantCopy, CopiesTextsAndArraysDeeply) {
  VARIANT lSource = Text("abc");
  VARIANT lCopy;
  VariantInit(&lCopy);
  ASSERT_EQ(VariantCopy(&lCopy, &lSource), S_OK);
  // Each variant must have its own string, as both are cleared below and a shared one would be
  // freed twice.
  EXPECT_NE(lCopy.bstrVal, lSource.bstrVal);
  EXPECT_EQ(Utf8(lCopy), "abc");
  VariantClear(&lSource);
  VariantClear(&lCopy);

  VARIANT lArray;
  VariantInit(&lArray);
  lArray.vt = VT_ARRAY | VT_UI1;
  lArray.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  // Marks the last of the three bytes, so a copy that stops short would be noticed.
  static_cast<BYTE*>(lArray.parray->pvData)[2] = 9;
  ASSERT_EQ(VariantCopy(&lCopy, &lArray), S_OK);
  ASSERT_NE(lCopy.parray, lArray.parray);
  EXPECT_EQ(static_cast<BYTE*>(lCopy.parray->pvData)[2], 9);
  // An array does not convert to a number, not even a byte array.
  EXPECT_EQ(VariantChangeType(&lCopy, &lArray, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&lArray);
  VariantClear(&lCopy);
}

TEST(SafeArray, HoldsBytesWithBoundsAndLocks) {
  // The arguments are the lower bound and the element count, so the indexes run from 1 to 1 + 640
  // - 1 = 640.
  SAFEARRAY* lArray = SafeArrayCreateVector(VT_UI1, 1, 640);
  ASSERT_NE(lArray, nullptr);
  EXPECT_EQ(SafeArrayGetDim(lArray), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(lArray), 1u);
  LONG lLower = 0;
  LONG lUpper = 0;
  ASSERT_EQ(SafeArrayGetLBound(lArray, 1, &lLower), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(lArray, 1, &lUpper), S_OK);
  EXPECT_EQ(lLower, 1);
  EXPECT_EQ(lUpper, 640);
  // Dimensions are numbered from 1, so 2 is out of range for a vector.
  EXPECT_EQ(SafeArrayGetLBound(lArray, 2, &lLower), DISP_E_BADINDEX);
  VARTYPE lType = 0;
  ASSERT_EQ(SafeArrayGetVartype(lArray, &lType), S_OK);
  EXPECT_EQ(lType, VT_UI1);
  EXPECT_EQ(tbcom::ByteArraySize(lArray), 640);
  void* lData = nullptr;
  ASSERT_EQ(SafeArrayAccessData(lArray, &lData), S_OK);
  // The raw data counts from 0 whatever the lower bound is: offset 639 is the element with index
  // 640.
  static_cast<BYTE*>(lData)[639] = 1;
  // A refused destroy leaves the array intact; it can go only after the matching
  // SafeArrayUnaccessData.
  EXPECT_EQ(SafeArrayDestroy(lArray), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(lArray), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(lArray), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(lArray), S_OK);
}

TEST(SafeArray, OnlyOneDimensionOfBytesIsAByteArray) {
  // Each bound is an element count and a lower bound, so 480 elements from 0 end at index 479.
  SAFEARRAYBOUND lBounds[2] = {{480, 0}, {640, 0}};
  SAFEARRAY* lPlane = SafeArrayCreate(VT_UI1, 2, lBounds);
  ASSERT_NE(lPlane, nullptr);
  LONG lUpper = 0;
  SafeArrayGetUBound(lPlane, 1, &lUpper);
  EXPECT_EQ(lUpper, 479) << "the first dimension is the leftmost";
  SafeArrayGetUBound(lPlane, 2, &lUpper);
  EXPECT_EQ(lUpper, 639);
  SAFEARRAY* lLongs = SafeArrayCreateVector(VT_I4, 0, 4);
  SAFEARRAY* lEmpty = SafeArrayCreateVector(VT_UI1, 0, 0);
  EXPECT_EQ(tbcom::ByteArraySize(lPlane), -1);
  EXPECT_EQ(tbcom::ByteArraySize(lLongs), -1);
  EXPECT_EQ(tbcom::ByteArraySize(nullptr), -1);
  // An empty byte array has size 0, while -1 means that it is no byte array at all.
  EXPECT_EQ(tbcom::ByteArraySize(lEmpty), 0);
  SafeArrayDestroy(lPlane);
  SafeArrayDestroy(lLongs);
  SafeArrayDestroy(lEmpty);
  // Types without a plain element and sizes past 2 GiB are refused.
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
  // 0x10000 * 0x10000 is 2^32 bytes, which would wrap to 0 in 32-bit arithmetic and pass for a
  // tiny array.
  SAFEARRAYBOUND lHuge[2] = {{0x10000, 0}, {0x10000, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, lHuge), nullptr);
}

}  // namespace
