#include "TbErrorInterface.h"

#include <cstring>
#include <new>

#include "TbErrorCopy.h"

namespace {

void CopyText(char* aDestination, const char* aSource) {
  if (aSource == nullptr) return;
  std::size_t lLength = strnlen(aSource, TbErrorInfo::TEXT_SIZE - 1);
  std::memcpy(aDestination, aSource, lLength);
  aDestination[lLength] = '\0';
}

// A zeroed record from the library's own heap. A constructor cannot report a failure, so an
// exhausted heap ends in the standard exception.
TbErrorInfo* NewRecord() {
  void* lBlock = TbObject::operator new(sizeof(TbErrorInfo));
  if (lBlock == nullptr) throw std::bad_alloc();
  return new (lBlock) TbErrorInfo();
}

}  // namespace

void TbFillErrorRecord(TbErrorInfo& aRecord, const char* aMessage, ULONG aCode, const char* aFile,
                       ULONG aLine, ULONG aSystemError) {
  aRecord = TbErrorInfo();
  CopyText(aRecord.mMessage, aMessage);
  aRecord.mCode = aCode;
  CopyText(aRecord.mFile, aFile);
  aRecord.mLine = aLine;
  aRecord.mSystemError = aSystemError;
}

TbErrorInterface::TbErrorInterface() : mErrorInfo(NewRecord()) {}

TbErrorInterface::TbErrorInterface(const TbErrorInterface& aOther)
    : TbObject(aOther), mErrorInfo(NewRecord()) {
  *mErrorInfo = *aOther.mErrorInfo;
}

TbErrorInterface& TbErrorInterface::operator=(const TbErrorInterface& aOther) {
  *mErrorInfo = *aOther.mErrorInfo;
  return *this;
}

TbErrorInterface::~TbErrorInterface() { TbObject::operator delete(mErrorInfo); }

ULONG TbErrorInterface::SetErrorInfo(const TbErrorInfo& aRecord) const {
  *mErrorInfo = aRecord;
  return mErrorInfo->mCode;
}

ULONG TbErrorInterface::SetErrorInfo(const TbErrorInterface& aOther) const {
  // Through the other object's reader and our own writer: either may keep its record under a
  // lock (TbSynchro does), which a direct copy would pass by.
  TbErrorInfo lRecord;
  aOther.GetErrorInfo(&lRecord);
  return SetErrorInfo(lRecord);
}

ULONG TbErrorInterface::SetErrorInfo(const char* aMessage, ULONG aCode, const char* aFile,
                                     ULONG aLine, ULONG aSystemError) const {
  // The message may point into this very record (re-recording our own text).
  TbErrorInfo lRecord;
  TbFillErrorRecord(lRecord, aMessage, aCode, aFile, aLine, aSystemError);
  *mErrorInfo = lRecord;
  return aCode;
}

ULONG TbErrorInterface::GetErrorInfo(TbErrorInfo* aDestination) const {
  if (aDestination != nullptr) *aDestination = *mErrorInfo;
  return mErrorInfo->mCode;
}

ULONG TbErrorInterface::ClearErrorInfo() const {
  ULONG lCode = mErrorInfo->mCode;
  *mErrorInfo = TbErrorInfo();
  return lCode;
}
