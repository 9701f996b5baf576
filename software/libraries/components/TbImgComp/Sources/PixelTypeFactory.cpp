/*
 * Creates pixel type components and finds converters by type identifier, through the library's
 * static factory. A new pixel type is owned by the component that takes it, while a converter
 * stays with the library and is only referred to. Both travel as handle table tokens that
 * TbHandOut gives to a fresh component. The IUnknown versions call the typed ones and convert the
 * pointer.
 */
#include "PixelTypeFactory.h"

#include "HandOut.h"
#include "TbPixelConverter.h"
#include "TbPixelTypeFactory.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

HRESULT PixelTypeFactory::FinalConstruct() {
  OutputDebugString("PixelTypeFactory::FinalConstruct()\n");
  return ObjectRoot::FinalConstruct();
}

void PixelTypeFactory::FinalRelease() {
  ObjectRoot::FinalRelease();
  OutputDebugString("PixelTypeFactory::FinalRelease()\n");
}

HRESULT PixelTypeFactory::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbImgComp.TbPixelTypeFactory.1");
}

HRESULT PixelTypeFactory::SetError(ULONG aCode) {
  return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode));
}

HRESULT PixelTypeFactory::CreatePixelType2(PixelTypeID aType, ITbPixelType** aRet) {
  if (aRet == nullptr) return E_POINTER;
  *aRet = nullptr;
  // An identifier such as 0x80000001 arrives as a negative LONG and is widened to
  // 0xFFFFFFFF80000001. The check and the creation below must use this same value.
  const LONGLONG lType = aType;  // sign-extended
  // An identifier the library does not know gets no component at all.
  if (!TbPixelTypeFactory::HasPixelType(lType)) return SetError(18, "Invalid pixel type");
  TbPixelType* lObject = TbPixelTypeFactory::CreatePixelType(lType);
  if (lObject == nullptr) return SetError(24, "Not enough memory");
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  // Registered as unclaimed: until a component takes the token with aDelete 1, this function is
  // still responsible for the object. A token of 0 means it was not registered, and no component
  // is created.
  LONG lToken = lTable.AddUnclaimed(lObject, Wrapper<TbPixelType>::HandleClass());
  HRESULT lResult = lToken != 0 ? TbHandOut(*this, CLSID_TbPixelType, lToken, 1, aRet) : SetError(24, "Not enough memory");
  // No component took the new object: it is not left behind.
  if (lTable.OwnerOf(lToken) != tbcom::HandleOwner::Component) {
    // The owner recorded in the table decides this, not lResult, so an object that a component has
    // taken is not deleted a second time. It is withdrawn before the delete so that the table
    // keeps no token for freed memory.
    lTable.WithdrawObject(lObject);
    delete lObject;
  }
  return lResult;
}

HRESULT PixelTypeFactory::CreatePixelType(PixelTypeID aType, IUnknown** aRet) {
  if (aRet == nullptr) return E_POINTER;
  ITbPixelType* lType = nullptr;
  HRESULT lResult = CreatePixelType2(aType, &lType);
  *aRet = lType;
  return lResult;
}

// A pair that cannot be converted is not an error: the answer is 0 with S_OK.
HRESULT PixelTypeFactory::HasConverter(PixelTypeID aSource, PixelTypeID aDestination, LONG* aRet) {
  if (aRet == nullptr) return E_POINTER;
  *aRet = TbPixelTypeFactory::HasConverter(LONGLONG{aSource}, LONGLONG{aDestination}) ? 1 : 0;
  return S_OK;
}

HRESULT PixelTypeFactory::GetConverter2(PixelTypeID aSource, PixelTypeID aDestination, ITbPixelConverter** aRet) {
  if (aRet == nullptr) return E_POINTER;
  *aRet = nullptr;
  // Asked without HasConverter: a pair the library cannot convert gives a converter that refuses.
  const TbPixelConverter& lConverter = TbPixelTypeFactory::GetConverter(LONGLONG{aSource}, LONGLONG{aDestination});
  // Add, not AddUnclaimed, and a 0 for aDelete below: the library keeps this converter, so there
  // is nothing to delete if the hand-out fails. The const_cast is there because the table is given
  // a non-const pointer.
  LONG lToken = tbcom::HandleTable::Instance().Add(const_cast<TbPixelConverter*>(&lConverter),
                                                   Wrapper<TbPixelConverter>::HandleClass());
  return TbHandOut(*this, CLSID_TbPixelConverter, lToken, 0, aRet);
}

HRESULT PixelTypeFactory::GetConverter(PixelTypeID aSource, PixelTypeID aDestination, IUnknown** aRet) {
  if (aRet == nullptr) return E_POINTER;
  ITbPixelConverter* lConverter = nullptr;
  HRESULT lResult = GetConverter2(aSource, aDestination, &lConverter);
  *aRet = lConverter;
  return lResult;
}
