/*
 * Passes COM calls on to a library converter that the component holds through Wrapper. The
 * conversion forms pack their arguments into a Job, and Run checks the buffers, the converter, the
 * sizes and the filter before the library touches a pixel. Type and size queries go straight to
 * the converter. SetPrivateHandle has to supply that converter first; until then these calls fail
 * with code 28, while the flag constants can still be read.
 */
#include "PixelConverter.h"

#include <algorithm>

#include "TbPixelTypeFactory.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

HRESULT PixelConverter::FinalConstruct() {
  OutputDebugString("PixelConverter::FinalConstruct()\n");
  BindKeeper(Self());
  return ObjectRoot::FinalConstruct();
}

void PixelConverter::FinalRelease() {
  ObjectRoot::FinalRelease();
  OutputDebugString("PixelConverter::FinalRelease()\n");
}

// ReportError's result is handed back, so a caller can report and leave in one statement, as Run
// does.
HRESULT PixelConverter::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbImgComp.TbPixelConverter.1");
}

// The library's codes use 0 for success, so a library call's result can be passed in directly: 0
// becomes S_OK, and another code is reported with its text from TrabonStatusMessage.
HRESULT PixelConverter::SetError(ULONG aCode) {
  return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode));
}

// A null return has already been reported as error 28. The HRESULT is dropped here, so callers
// return TbHResultOfCode(28) themselves.
TbPixelConverter* PixelConverter::Converter() {
  TbPixelConverter* lConverter = GetObject();
  if (lConverter == nullptr) SetError(28, "Object is not initialized");
  return lConverter;
}

// Static and independent of the held converter, so a flag can be read before SetPrivateHandle.
HRESULT PixelConverter::Flag(ULONG aFlag, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(aFlag);
  return S_OK;
}

// Only the low 32 bits of the library's identifier are returned. One with the top bit set comes
// out negative: 0x80000001 is returned as -2147483647.
HRESULT PixelConverter::get_SourceType(PixelTypeID* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPixelConverter* lConverter = Converter();
  if (lConverter == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(static_cast<ULONG>(lConverter->GetSourceType() & 0xFFFFFFFF));
  return S_OK;
}

HRESULT PixelConverter::get_DestinationType(PixelTypeID* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPixelConverter* lConverter = Converter();
  if (lConverter == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(static_cast<ULONG>(lConverter->GetDestinationType() & 0xFFFFFFFF));
  return S_OK;
}

// The count and the result cross the interface as signed LONG but are unsigned to the library. A
// result of 3000000000 bytes therefore reaches the client as -1294967296.
HRESULT PixelConverter::get_SourceByteSize(LONG aPixelCount, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPixelConverter* lConverter = Converter();
  if (lConverter == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(lConverter->GetSourceByteSize(static_cast<ULONG>(aPixelCount)));
  return S_OK;
}

HRESULT PixelConverter::get_DestinationByteSize(LONG aPixelCount, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbPixelConverter* lConverter = Converter();
  if (lConverter == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(lConverter->GetDestinationByteSize(static_cast<ULONG>(aPixelCount)));
  return S_OK;
}

// Returns the larger of the library's two answers, or all 64 bits set when the image is too large,
// a value no buffer size reaches, so Run refuses it.
ULONGLONG PixelConverter::Needed(const TbPixelConverter& aConverter, bool aSource, LONG aSizeX, LONG aSizeY) const {
  // Widened before multiplying: 65536 x 65536 gives 4294967296 and is refused on the next line. In
  // 32 bits it would wrap to 0, and any buffer would seem large enough.
  ULONGLONG lPixels = ULONGLONG{static_cast<ULONG>(aSizeX)} * static_cast<ULONG>(aSizeY);
  if (lPixels > 0xFFFFFFFFu) return ~ULONGLONG{0};
  ULONG lPixelCount = static_cast<ULONG>(lPixels);
  ULONG lBytes = aSource ? aConverter.GetSourceByteSize(lPixelCount) : aConverter.GetDestinationByteSize(lPixelCount);
  // Lines of packed pixels end on a whole byte: the image may need more than its pixels.
  const TbPixelType& lType =
      TbPixelTypeFactory::GetPixelType(aSource ? aConverter.GetSourceType() : aConverter.GetDestinationType());
  // With 12-bit packed pixels, a 3 x 3 image has 108 bits, or 14 bytes, counted as one run.
  // Counted by lines it is 36 bits, or 5 bytes, three times: 15 bytes.
  ULONG lImage = lType.GetBufferSizeFor(static_cast<ULONG>(aSizeX), static_cast<ULONG>(aSizeY));
  ULONGLONG lNeeded = std::max(lBytes, lImage);
  // A 32-bit size of 0xFFFFFFFF is taken as one that cannot be held and is widened to the refusing
  // value.
  return lNeeded == 0xFFFFFFFFu ? ~ULONGLONG{0} : lNeeded;
}

// The order of the checks decides which error a client sees when several things are wrong: a null
// filter comes first, then missing input, missing output and the missing converter.
HRESULT PixelConverter::Run(const Job& aJob) {
  // A filtered form called without a filter is an error; it does not fall back to an unfiltered
  // conversion.
  if (aJob.mFiltered && aJob.mFilter == nullptr) return SetError(18, "Invalid RGB Filter object");
  // Array forms bring a pointer to an array pointer. Both levels are tested because both are
  // dereferenced below.
  bool lInMissing = aJob.mPointers ? aJob.mIn == 0 : (aJob.mInArray == nullptr || *aJob.mInArray == nullptr);
  if (lInMissing) return SetError(18, "Invalid input array");
  bool lOutMissing = aJob.mPointers ? aJob.mOut == 0 : (aJob.mOutArray == nullptr || *aJob.mOutArray == nullptr);
  if (lOutMissing) return SetError(18, "Invalid output array");
  TbPixelConverter* lConverter = Converter();
  if (lConverter == nullptr) return TbHResultOfCode(28);

  // What the converter reads and writes must be there: arrays of one dimension of bytes, or
  // buffers a caller of this process registered, at least as large as the images.
  const void* lIn = nullptr;
  void* lOut = nullptr;
  ULONGLONG lInBytes = 0;
  ULONGLONG lOutBytes = 0;
  // A token is looked up in the handle table, which gives the address and size registered for it.
  // lAddress and lSize serve both lookups, so the input's values must be copied out before the
  // output is looked up.
  if (aJob.mPointers) {
    void* lAddress = nullptr;
    std::size_t lSize = 0;
    if (!tbcom::HandleTable::Instance().FindMemory(aJob.mIn, &lAddress, &lSize)) return SetError(18, "Invalid object");
    lIn = lAddress;
    lInBytes = lSize;
    if (!tbcom::HandleTable::Instance().FindMemory(aJob.mOut, &lAddress, &lSize)) return SetError(18, "Invalid object");
    lOut = lAddress;
    lOutBytes = lSize;
  } else {
    LONGLONG lInSize = tbcom::ByteArraySize(*aJob.mInArray);
    LONGLONG lOutSize = tbcom::ByteArraySize(*aJob.mOutArray);
    // A negative size marks an array that cannot be used. It must be caught before the cast to
    // unsigned, where -1 would become 18446744073709551615 and pass every size check.
    if (lInSize < 0) return SetError(18, "Invalid input array");
    if (lOutSize < 0) return SetError(18, "Invalid output array");
    lIn = (*aJob.mInArray)->pvData;
    lOut = (*aJob.mOutArray)->pvData;
    lInBytes = static_cast<ULONGLONG>(lInSize);
    lOutBytes = static_cast<ULONGLONG>(lOutSize);
  }
  // The whole images are measured, not just the mSizeX x mSizeY passed to Convert. A 640 x 480
  // source of 12-bit packed pixels needs 960 x 480 = 460800 bytes.
  if (lInBytes < Needed(*lConverter, true, aJob.mInSizeX, aJob.mInSizeY)) return SetError(18, "Invalid input array");
  if (lOutBytes < Needed(*lConverter, false, aJob.mOutSizeX, aJob.mOutSizeY)) {
    return SetError(18, "Invalid output array");
  }

  // Stays null for the unfiltered forms, and the library's Convert is then called without a
  // filter.
  const TbRGBFilter* lFilter = nullptr;
  if (aJob.mFiltered) {
    TbRGBFilter* lTaken = nullptr;
    // Fetches the library filter behind the client's filter component. A failure is returned as it
    // is, before the output is written.
    if (HRESULT lResult = TbTakePartner<ITbRGBFilter>(*this, aJob.mFilter, "Invalid RGB Filter object", false, lTaken);
        FAILED(lResult)) {
      return lResult;
    }
    lFilter = lTaken;
  }
  // The library's own code becomes the result through SetError, so 0 turns into S_OK.
  return SetError(lConverter->Convert(lFilter, lIn, static_cast<ULONG>(aJob.mInSizeX), static_cast<ULONG>(aJob.mInSizeY),
                                      lOut, static_cast<ULONG>(aJob.mOutSizeX), static_cast<ULONG>(aJob.mOutSizeY),
                                      static_cast<ULONG>(aJob.mSizeX), static_cast<ULONG>(aJob.mSizeY),
                                      static_cast<ULONG>(aJob.mFlags), 0));
}

HRESULT PixelConverter::Convert(SAFEARRAY** aIn, LONG aInSizeX, LONG aInSizeY, SAFEARRAY** aOut, LONG aOutSizeX,
                                LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) {
  // Job is filled by position: the zeros are the unused tokens, and the two bools are mPointers
  // and mFiltered. A change in the order of Job's fields must be followed in all four functions
  // that build one.
  Job lJob{aIn, aOut, 0, 0, false, false, nullptr, aInSizeX, aInSizeY, aOutSizeX, aOutSizeY, aSizeX, aSizeY, aFlags};
  return Run(lJob);
}

HRESULT PixelConverter::Convert2(IUnknown* aFilter, SAFEARRAY** aIn, LONG aInSizeX, LONG aInSizeY, SAFEARRAY** aOut,
                                 LONG aOutSizeX, LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) {
  // mFiltered is true even if aFilter is null, which lets Run refuse the call.
  Job lJob{aIn, aOut, 0, 0, false, true, aFilter, aInSizeX, aInSizeY, aOutSizeX, aOutSizeY, aSizeX, aSizeY, aFlags};
  return Run(lJob);
}

// Differs from Convert2 only in the filter's static type; the pointer converts to IUnknown.
HRESULT PixelConverter::Convert3(ITbRGBFilter* aFilter, SAFEARRAY** aIn, LONG aInSizeX, LONG aInSizeY,
                                 SAFEARRAY** aOut, LONG aOutSizeX, LONG aOutSizeY, LONG aSizeX, LONG aSizeY,
                                 LONG aFlags) {
  return Convert2(aFilter, aIn, aInSizeX, aInSizeY, aOut, aOutSizeX, aOutSizeY, aSizeX, aSizeY, aFlags);
}

HRESULT PixelConverter::ConvertPtr(LONG aIn, LONG aInSizeX, LONG aInSizeY, LONG aOut, LONG aOutSizeX, LONG aOutSizeY,
                                   LONG aSizeX, LONG aSizeY, LONG aFlags) {
  // The array pointers stay null and mPointers is true, so Run reads only the tokens.
  Job lJob{nullptr, nullptr, aIn, aOut, true, false, nullptr, aInSizeX, aInSizeY, aOutSizeX, aOutSizeY, aSizeX, aSizeY,
           aFlags};
  return Run(lJob);
}

HRESULT PixelConverter::ConvertPtr2(IUnknown* aFilter, LONG aIn, LONG aInSizeX, LONG aInSizeY, LONG aOut,
                                    LONG aOutSizeX, LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) {
  Job lJob{nullptr, nullptr, aIn, aOut, true, true, aFilter, aInSizeX, aInSizeY, aOutSizeX, aOutSizeY, aSizeX, aSizeY,
           aFlags};
  return Run(lJob);
}

HRESULT PixelConverter::ConvertPtr3(ITbRGBFilter* aFilter, LONG aIn, LONG aInSizeX, LONG aInSizeY, LONG aOut,
                                    LONG aOutSizeX, LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) {
  return ConvertPtr2(aFilter, aIn, aInSizeX, aInSizeY, aOut, aOutSizeX, aOutSizeY, aSizeX, aSizeY, aFlags);
}
