/*
 * Answers questions about one library pixel type and finds converters between it and another type.
 * Simple queries read the held object through Type. Has and Get serve all the converter calls:
 * they take the library type out of the other component and ask the held type in the wanted
 * direction. A converter that is found is registered in the handle table and handed out as a new
 * component.
 */
#include "PixelType.h"

#include "HandOut.h"
#include "TbPixelConverter.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

HRESULT PixelType::FinalConstruct() {
  // The trace is written as the component has always written it.
  OutputDebugString("PixelType::FinalContruct()\n");
  BindKeeper(Self());
  return ObjectRoot::FinalConstruct();
}

void PixelType::FinalRelease() {
  ObjectRoot::FinalRelease();
  OutputDebugString("PixelType::FinalRelease()\n");
}

HRESULT PixelType::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbImgComp.TbPixelType.1");
}

HRESULT PixelType::SetError(ULONG aCode) { return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode)); }

// Null means error 28 has already been reported; callers then only return its HRESULT.
TbPixelType* PixelType::Type() {
  TbPixelType* lType = GetObject();
  if (lType == nullptr) SetError(28, "Object is not initialized");
  return lType;
}

// The identifier is cut to its low 32 bits, so one with the top bit set reads as a negative
// number.
HRESULT PixelType::get_TypeID(PixelTypeID* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPixelType* lType = Type();
  if (lType == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(static_cast<ULONG>(lType->GetTypeID() & 0xFFFFFFFF));
  return S_OK;
}

HRESULT PixelType::get_PixelBitSize(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPixelType* lType = Type();
  if (lType == nullptr) return TbHResultOfCode(28);
  *aValue = lType->GetPixelBitSize();
  return S_OK;
}

HRESULT PixelType::get_PixelByteSize(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPixelType* lType = Type();
  if (lType == nullptr) return TbHResultOfCode(28);
  *aValue = lType->GetPixelByteSize();
  return S_OK;
}

HRESULT PixelType::GetBufferSizeFor(LONG aSizeX, LONG aSizeY, LONG* aOut) {
  if (aOut == nullptr) return E_POINTER;
  TbPixelType* lType = Type();
  if (lType == nullptr) return TbHResultOfCode(28);
  // Zero and negative sizes are refused here, so the casts to unsigned below cannot turn -1 into
  // 4294967295.
  if (aSizeX <= 0 || aSizeY <= 0) return SetError(18, "Invalid size");
  *aOut = static_cast<LONG>(lType->GetBufferSizeFor(static_cast<ULONG>(aSizeX), static_cast<ULONG>(aSizeY)));
  return S_OK;
}

// aTo true asks for a conversion from this type to aType, false for the reverse. The answer is
// exactly 1 or 0, and *aRet is left untouched if aType is refused.
HRESULT PixelType::Has(IUnknown* aType, bool aTo, LONG* aRet) {
  if (aRet == nullptr) return E_POINTER;
  TbPixelType* lOther = nullptr;
  if (HRESULT lResult = TbTakePartner<ITbPixelType>(*this, aType, "Invalid pixel type", true, lOther); FAILED(lResult)) {
    return lResult;
  }
  *aRet = (aTo ? GetObject()->HasConverterTo(*lOther) : GetObject()->HasConverterFrom(*lOther)) ? 1 : 0;
  return S_OK;
}

// *aRet is cleared before aType is examined, so a refused type leaves null with the caller.
HRESULT PixelType::Get(IUnknown* aType, bool aTo, ITbPixelConverter** aRet) {
  if (aRet == nullptr) return E_POINTER;
  *aRet = nullptr;
  TbPixelType* lOther = nullptr;
  if (HRESULT lResult = TbTakePartner<ITbPixelType>(*this, aType, "Invalid pixel type", true, lOther); FAILED(lResult)) {
    return lResult;
  }
  // The library returns a reference, so there is no null to test; HasConverterTo and
  // HasConverterFrom are the calls that tell whether a pair is supported.
  const TbPixelConverter& lConverter = aTo ? GetObject()->GetConverterTo(*lOther) : GetObject()->GetConverterFrom(*lOther);
  // The library keeps its converters: the component only refers to one.
  LONG lToken = tbcom::HandleTable::Instance().Add(const_cast<TbPixelConverter*>(&lConverter),
                                                   Wrapper<TbPixelConverter>::HandleClass());
  // The 0 keeps ownership with the library: releasing the new component must not delete a
  // converter that others may be using.
  return TbHandOut(*this, CLSID_TbPixelConverter, lToken, 0, aRet);
}

// Get needs a typed pointer, so a local one takes the result and is then converted to IUnknown. It
// starts as null, so *aRet is defined even when Get fails.
HRESULT PixelType::GetConverterTo(IUnknown* aType, IUnknown** aRet) {
  if (aRet == nullptr) return E_POINTER;
  ITbPixelConverter* lConverter = nullptr;
  HRESULT lResult = Get(aType, true, &lConverter);
  *aRet = lConverter;
  return lResult;
}

HRESULT PixelType::GetConverterFrom(IUnknown* aType, IUnknown** aRet) {
  if (aRet == nullptr) return E_POINTER;
  ITbPixelConverter* lConverter = nullptr;
  HRESULT lResult = Get(aType, false, &lConverter);
  *aRet = lConverter;
  return lResult;
}
