/*
 * Gives COM clients a colour filter table that they can create, read and change. The filter comes
 * either from Initialize or from a handle set from outside, and both ways lead through
 * SetPrivateHandle. The other calls fetch it through Filter, check the index where there is one,
 * and pass the library's codes through SetError. Without a filter they fail with code 28.
 */
#include "RGBFilter.h"

#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

HRESULT RGBFilter::FinalConstruct() {
  OutputDebugString("RGBFilter::FinalConstruct()\n");
  BindKeeper(Self());
  return ObjectRoot::FinalConstruct();
}

void RGBFilter::FinalRelease() {
  ObjectRoot::FinalRelease();
  OutputDebugString("RGBFilter::FinalRelease()\n");
}

HRESULT RGBFilter::SetError(ULONG aCode, const char* aText) { return ReportError(aCode, aText, "TbImgComp.RGBFilter.1"); }

HRESULT RGBFilter::SetError(ULONG aCode) { return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode)); }

// Null is returned only after error 28 has been reported, so callers add just the HRESULT.
TbRGBFilter* RGBFilter::Filter() {
  TbRGBFilter* lFilter = GetObject();
  if (lFilter == nullptr) SetError(28, "Object is not initialized");
  return lFilter;
}

HRESULT RGBFilter::Initialize(LONG aBitSize) {
  auto* lFilter = new TbRGBFilter(static_cast<ULONG>(aBitSize));
  if (lFilter == nullptr) return SetError(24);
  // Through the component's own handle member, as a filter handed to it.
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  // The filter is registered without an owner first; SetPrivateHandle with 1 then makes this
  // component its owner. A token of 0 means the registration failed.
  LONG lToken = lTable.AddUnclaimed(lFilter, HandleClass());
  HRESULT lResult = lToken != 0 ? SetPrivateHandle(lToken, 1) : SetError(24);
  if (FAILED(lResult)) {
    // After a failure the filter is still this function's to free. It leaves the table before the
    // delete, so no token is left pointing at freed memory.
    lTable.WithdrawObject(lFilter);
    delete lFilter;
  }
  return lResult;
}

HRESULT RGBFilter::get_BitSize(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbRGBFilter* lFilter = Filter();
  if (lFilter == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(lFilter->GetBitSize());
  return S_OK;
}

HRESULT RGBFilter::get_EntryCount(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbRGBFilter* lFilter = Filter();
  if (lFilter == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(lFilter->GetEntryCount());
  return S_OK;
}

// The index range is fixed at 0 to 255, whatever the filter's entry count; Get16 is the call whose
// range follows the table.
HRESULT RGBFilter::Get8(TbRGBFilter::Channel aChannel, LONG aIndex, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbRGBFilter* lFilter = Filter();
  if (lFilter == nullptr) return TbHResultOfCode(28);
  if (aIndex < 0 || aIndex > 255) return SetError(18);
  *aValue = lFilter->GetValue8(aChannel, static_cast<ULONG>(aIndex));
  return S_OK;
}

HRESULT RGBFilter::Get16(TbRGBFilter::Channel aChannel, LONG aIndex, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbRGBFilter* lFilter = Filter();
  if (lFilter == nullptr) return TbHResultOfCode(28);
  // The last valid index is one below the entry count: with 1024 entries, 1023 is accepted and
  // 1024 gives error 18.
  if (aIndex < 0 || static_cast<ULONG>(aIndex) >= lFilter->GetEntryCount()) return SetError(18);
  *aValue = lFilter->GetValue16(aChannel, static_cast<ULONG>(aIndex));
  return S_OK;
}

// Indexes are limited as in Get16, but values are cut rather than refused: 65536 is stored as 0
// and -1 as 65535. A code from the library's SetValue becomes the result.
HRESULT RGBFilter::Put(TbRGBFilter::Channel aChannel, LONG aIndex, LONG aValue) {
  TbRGBFilter* lFilter = Filter();
  if (lFilter == nullptr) return TbHResultOfCode(28);
  if (aIndex < 0 || static_cast<ULONG>(aIndex) >= lFilter->GetEntryCount()) return SetError(18);
  // The value's low 16 bits, as the interface has always taken it.
  return SetError(lFilter->SetValue(aChannel, static_cast<ULONG>(aIndex), static_cast<USHORT>(aValue & 0xFFFF)));
}

// Gains go to the library unchanged, while each offset keeps only its low 16 bits, so -1 is passed
// as 65535. Any refusal comes from the library's code.
HRESULT RGBFilter::SetMultipliers(DOUBLE aRedGain, DOUBLE aGreenGain, DOUBLE aBlueGain, LONG aRedOffset,
                                  LONG aGreenOffset, LONG aBlueOffset) {
  TbRGBFilter* lFilter = Filter();
  if (lFilter == nullptr) return TbHResultOfCode(28);
  return SetError(lFilter->SetMultipliers(aRedGain, aGreenGain, aBlueGain, static_cast<USHORT>(aRedOffset & 0xFFFF),
                                          static_cast<USHORT>(aGreenOffset & 0xFFFF),
                                          static_cast<USHORT>(aBlueOffset & 0xFFFF)));
}
