/*
 * Gives COM clients an image buffer object they can fill from a file, lock for reading and
 * question about received images. Calls that touch the buffer hold a Use, which counts them in,
 * while Initialize raises mReplacing, drives the running calls out and only then swaps the buffer.
 * Images handed out by Lock are noted in mLocked, and ReadEnd or WithdrawLocked takes them off
 * again and withdraws their memory tokens. mLock guards mReplacing, mUses and mLocked, and
 * mChanged signals their changes. Initialize must have supplied a buffer first, or the buffer
 * calls answer 28.
 */
#include "ImageBuffer.h"

#include <cstring>
#include <new>
#include <thread>

#include "ComBstr.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "Win32Trace.h"

namespace {
// The text that goes with code 28, given when a Use finds no buffer.
const char* const kNotInitialized = "Object is not initialized";
}

// Entry ticket for a call on the buffer. It waits out a running replacement, then takes the
// pointer and raises the count under one lock, so Initialize cannot swap the buffer between the
// two steps. With no buffer the count stays as it is and Get() gives null, which callers must test
// before using the arrow.
ImageBuffer::Use::Use(ImageBuffer& aOwner) : mOwner(aOwner) {
  std::unique_lock lGuard(aOwner.mLock);
  aOwner.mChanged.wait(lGuard, [&] { return !aOwner.mReplacing; });
  mBuffer = aOwner.mObj;
  if (mBuffer != nullptr) ++aOwner.mUses;
}

ImageBuffer::Use::~Use() {
  // A Use that found no buffer was never counted, so lowering mUses here would upset the count
  // Initialize relies on.
  if (mBuffer == nullptr) return;
  {
    std::lock_guard lGuard(mOwner.mLock);
    --mOwner.mUses;
  }
  mOwner.mChanged.notify_all();
}

HRESULT ImageBuffer::FinalConstruct() {
  OutputDebugString("ImageBuffer::FinalConstruct()\n");
  BindKeeper(Self());
  return ObjectRoot::FinalConstruct();
}

void ImageBuffer::FinalRelease() {
  // Tokens point into the images of the buffer, so they are withdrawn before the buffer is let go.
  WithdrawLocked();
  ReleaseObject();
  ObjectRoot::FinalRelease();
  OutputDebugString("ImageBuffer::FinalRelease()\n");
}

HRESULT ImageBuffer::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbCamComp.TbImageBuffer.1");
}

// Takes its own Use, so a method already holding one must call Result instead. If Initialize
// started in between, this second Use would wait for the replacement to end while Initialize waits
// for the first Use to leave, and neither would go on.
HRESULT ImageBuffer::SetError(ULONG aCode) {
  if (aCode == 0) return S_OK;
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(aCode, "");
  return Result(*lBuffer.Get(), aCode);
}

// Turns a code from the buffer into an HRESULT with the buffer's own message. It works on the
// reference the caller's Use protects and takes no Use itself, which is why it is fit for use
// inside one. Code 0 returns S_OK without reading the error record.
HRESULT ImageBuffer::Result(const TbImageBuffer& aBuffer, ULONG aCode) {
  if (aCode == 0) return S_OK;
  TbErrorInfo lInfo;
  aBuffer.GetErrorInfo(&lInfo);
  return SetError(aCode, lInfo.mMessage);
}

// Builds the new buffer before touching the old one, so a bad size (18) or lack of memory (24)
// leaves the current buffer and its locked images in place.
HRESULT ImageBuffer::Initialize(LONG aSizeX, LONG aSizeY, LONG aType) {
  if (aSizeX < 1 || aSizeY < 1) return SetError(18, "Invalid size");
  // The library's allocator gives NULL when out of memory.
  auto* lNew = new
      TbImageBuffer(static_cast<UINT>(aSizeX), static_cast<UINT>(aSizeY), static_cast<LONGLONG>(aType));
  if (lNew == nullptr) return SetError(24, "Not enough memory");
  std::unique_lock lGuard(mLock);
  // Two Initialize calls at once take turns: the second waits here until the first has cleared
  // mReplacing.
  mChanged.wait(lGuard, [&] { return !mReplacing; });
  // From here new Uses block in their constructor, so mUses can only fall and the loop below can
  // come to an end.
  mReplacing = true;
  // A reader may wait in the old buffer's LockForRead: abort until every call has left it. A
  // call about to wait misses an abort, so the abort is repeated rather than waited for.
  while (mUses > 0) {
    // mUses counts only calls that found a buffer, so mObj is not null while the loop runs.
    TbImageBuffer* lOld = mObj;
    // The lock must be open during the abort, because a leaving call needs mLock in ~Use to lower
    // the count.
    lGuard.unlock();
    lOld->AbortRead();
    std::this_thread::yield();
    lGuard.lock();
  }
  lGuard.unlock();
  // WithdrawLocked takes mLock itself, so the lock was released above; mReplacing still keeps
  // other calls out. The old images' tokens go before Attach puts the new buffer in place.
  WithdrawLocked();
  HRESULT lResult = Attach(lNew);
  lGuard.lock();
  mReplacing = false;
  lGuard.unlock();
  // Uses, GetPrivateHandle and other Initialize calls may all be waiting on this one condition, so
  // all are woken.
  mChanged.notify_all();
  return lResult;
}

HRESULT ImageBuffer::get_SizeX(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  *aValue = static_cast<LONG>(lBuffer->GetSizeX());
  return S_OK;
}

HRESULT ImageBuffer::get_SizeY(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  *aValue = static_cast<LONG>(lBuffer->GetSizeY());
  return S_OK;
}

// Resizes the existing buffer rather than replacing it, so other calls may run alongside. The size
// rule is the one of Initialize: 0 or less in either direction gives 18.
HRESULT ImageBuffer::SetCapacity(LONG aX, LONG aY, LONG aType) {
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  if (aX < 1 || aY < 1) return SetError(18, "Invalid size");
  return Result(*lBuffer.Get(), lBuffer->SetCapacity(static_cast<UINT>(aX), static_cast<UINT>(aY),
                                                     static_cast<LONGLONG>(aType)));
}

// A null BSTR, which COM often treats as an empty string, is refused here with 18. The name is
// handed on in its ASCII form.
HRESULT ImageBuffer::Load(BSTR aFileName, LONG aType, LONG aFlag) {
  if (aFileName == nullptr) return SetError(18, "Invalid file name");
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  TbString lName = tbcom::StringFromBstr(aFileName);
  return Result(*lBuffer.Get(),
                lBuffer->Load(lName.c_str_ascii(), static_cast<LONGLONG>(aType), static_cast<ULONG>(aFlag)));
}

HRESULT ImageBuffer::Save(BSTR aFileName, LONG aType, LONG aFlag) {
  if (aFileName == nullptr) return SetError(18, "Invalid file name");
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  TbString lName = tbcom::StringFromBstr(aFileName);
  return Result(*lBuffer.Get(),
                lBuffer->Save(lName.c_str_ascii(), static_cast<LONGLONG>(aType), static_cast<ULONG>(aFlag)));
}

// Waits for a replacement like a Use does, but holds mLock throughout instead of raising mUses, so
// Initialize cannot begin a swap while the handle is being made.
HRESULT ImageBuffer::GetPrivateHandle(LONG* aValue) {
  std::unique_lock lGuard(mLock);
  mChanged.wait(lGuard, [&] { return !mReplacing; });
  return GetHandle(aValue);
}

// The flag getters return constants and take no Use, so they work before Initialize. This constant
// belongs to the grabber class, the other two to the buffer class.
HRESULT ImageBuffer::get_FLAG_NO_FLUSH(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbGrabber::FLAG_NO_FLUSH);
  return S_OK;
}

HRESULT ImageBuffer::get_FLAG_NO_WAIT(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbImageBuffer::FLAG_NO_WAIT);
  return S_OK;
}

HRESULT ImageBuffer::get_FLAG_ERROR_IF_EMPTY(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbImageBuffer::FLAG_ERROR_IF_EMPTY);
  return S_OK;
}

// The array form copies the image into an array the client owns, so that a script keeping it
// past SignalReadEnd or the buffer's end reads its own bytes, never a reused frame; the image
// stays locked until SignalReadEnd all the same. The Ptr form hands out a memory token of the
// image, withdrawn when the image is released or the buffer goes.
HRESULT ImageBuffer::Lock(LONG aFlags, LONG* aID, SAFEARRAY** aArray, LONG* aToken) {
  // Exactly one of aArray and aToken must be given; both or neither is E_POINTER. aID is optional.
  if ((aArray == nullptr && aToken == nullptr) || (aArray != nullptr && aToken != nullptr)) return E_POINTER;
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  const UCHAR* lData = nullptr;
  ULONG lSize = 0;
  ULONG lImageID = 0;
  // May block until an image arrives. The Use is held meanwhile, which is why Initialize has to
  // abort readers, and mLock is not, so other calls can still enter and leave.
  if (ULONG lCode = lBuffer->LockForRead(&lData, &lSize, &lImageID, static_cast<ULONG>(aFlags)); lCode != 0) {
    return Result(*lBuffer.Get(), lCode);
  }
  if (aID != nullptr) *aID = static_cast<LONG>(lImageID);
  // Token 0 marks an image handed out as an array; ReadEnd and WithdrawLocked then have nothing to
  // withdraw.
  Locked lLocked{lImageID, 0};
  HRESULT lResult = S_OK;
  if (aArray != nullptr) {
    *aArray = SafeArrayCreateVector(VT_UI1, 0, lSize);
    if (*aArray == nullptr) {
      // An image of size 0 skips the copy below and gives the client an empty array.
      lResult = E_OUTOFMEMORY;
    } else if (lSize > 0) {
      void* lTarget = nullptr;
      SafeArrayAccessData(*aArray, &lTarget);
      std::memcpy(lTarget, lData, lSize);
      SafeArrayUnaccessData(*aArray);
    }
  } else {
    lLocked.mToken = tbcom::HandleTable::Instance().AddMemory(const_cast<UCHAR*>(lData), lSize);
    *aToken = lLocked.mToken;
  }
  std::lock_guard lGuard(mLock);
  mLocked.push_back(lLocked);
  return lResult;
}

// The buffer's answer is not reported: clients have always been given S_OK here.
HRESULT ImageBuffer::ReadEnd(bool aByImage, ULONG aImageID) {
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  // Held over both the buffer's release and the list update, so two threads ending reads cannot
  // interleave and drop each other's entries.
  std::lock_guard lGuard(mLock);
  ULONG lCode = aByImage ? lBuffer->SignalReadEnd(aImageID) : lBuffer->SignalReadEnd();
  // When the buffer refuses, the entry and its token stay in mLocked.
  if (lCode != 0) return S_OK;
  // The same image the buffer released: the last locked, or the first with the identifier.
  auto lAt = mLocked.end();
  // With images 5, 7, 5 locked in that order, a release by identifier 5 removes the first entry
  // and leaves 7, 5; a release without identifier then removes the last 5.
  if (!aByImage) {
    if (!mLocked.empty()) lAt = mLocked.end() - 1;
  } else {
    for (auto lEntry = mLocked.begin(); lEntry != mLocked.end(); ++lEntry) {
      if (lEntry->mImageID == aImageID) {
        lAt = lEntry;
        break;
      }
    }
  }
  if (lAt != mLocked.end()) {
    if (lAt->mToken != 0) tbcom::HandleTable::Instance().WithdrawMemory(lAt->mToken);
    mLocked.erase(lAt);
  }
  return S_OK;
}

void ImageBuffer::WithdrawLocked() {
  std::lock_guard lGuard(mLock);
  for (const Locked& lLocked : mLocked) {
    if (lLocked.mToken != 0) tbcom::HandleTable::Instance().WithdrawMemory(lLocked.mToken);
  }
  mLocked.clear();
}

HRESULT ImageBuffer::get_QueueSize(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  *aValue = static_cast<LONG>(lBuffer->GetQueueSize());
  return S_OK;
}

// The range is left to the buffer: the value is cast unchecked, so -1 arrives as 4294967295, and a
// refusal is reported through Result.
HRESULT ImageBuffer::put_QueueSize(LONG aValue) {
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  return Result(*lBuffer.Get(), lBuffer->SetQueueSize(static_cast<ULONG>(aValue)));
}

HRESULT ImageBuffer::get_QueueItemCount(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  *aValue = static_cast<LONG>(lBuffer->GetQueueItemCount());
  return S_OK;
}

HRESULT ImageBuffer::ClearQueue() {
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  lBuffer->ClearQueue();
  return S_OK;
}

HRESULT ImageBuffer::get_QueueMode(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  *aValue = lBuffer->GetQueueMode() ? 1 : 0;
  return S_OK;
}

// Any non-zero value switches the mode on, so both 1 and the Automation true value -1 work; the
// getter answers 1 or 0.
HRESULT ImageBuffer::put_QueueMode(LONG aValue) {
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  lBuffer->SetQueueMode(aValue != 0);
  return S_OK;
}

// Common body of the getters without an identifier. The parameter type picks the no-argument
// overload of the buffer's getter, and R is its return type. The template is defined here, so it
// serves only the getters in this source file.
template <class R>
HRESULT ImageBuffer::Last(R (TbImageBuffer::*aGetter)() const, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  *aValue = static_cast<LONG>((lBuffer.Get()->*aGetter)());
  return S_OK;
}

// The same for the overloads that take an image identifier. The getter's answer is the value
// itself, so S_OK comes back whatever aID names. Identifiers survive the signed interface:
// 4294967295 leaves Lock as -1 and the cast here turns it back.
template <class R>
HRESULT ImageBuffer::ByImage(R (TbImageBuffer::*aGetter)(ULONG) const, LONG aID, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  Use lBuffer(*this);
  if (lBuffer.Get() == nullptr) return SetError(28, kNotInitialized);
  *aValue = static_cast<LONG>((lBuffer.Get()->*aGetter)(static_cast<ULONG>(aID)));
  return S_OK;
}

HRESULT ImageBuffer::get_ReadImageStatus(LONG* aValue) { return Last<ULONG>(&TbImageBuffer::GetReadImageStatus, aValue); }
// This getter returns UCHAR, unlike its ULONG neighbours, so R must differ and the result lies
// between 0 and 255.
HRESULT ImageBuffer::get_ReadSubChannelID(LONG* aValue) { return Last<UCHAR>(&TbImageBuffer::GetReadSubChannelID, aValue); }
HRESULT ImageBuffer::get_ReadTimestamp(LONG* aValue) { return Last<ULONG>(&TbImageBuffer::GetReadTimestamp, aValue); }
HRESULT ImageBuffer::get_ReadSize(LONG* aValue) { return Last<ULONG>(&TbImageBuffer::GetReadSize, aValue); }
HRESULT ImageBuffer::get_ReadImageID(LONG* aValue) { return Last<ULONG>(&TbImageBuffer::GetReadImageID, aValue); }
HRESULT ImageBuffer::get_ReadExpectedResendCount(LONG* aValue) {
  return Last<ULONG>(&TbImageBuffer::GetReadExpectedResendCount, aValue);
}
HRESULT ImageBuffer::get_ReadIgnoredPacketCount(LONG* aValue) {
  return Last<ULONG>(&TbImageBuffer::GetReadIgnoredPacketCount, aValue);
}
HRESULT ImageBuffer::get_ReadLostPacketCount(LONG* aValue) {
  return Last<ULONG>(&TbImageBuffer::GetReadLostPacketCount, aValue);
}
HRESULT ImageBuffer::get_ReadResendRequestCount(LONG* aValue) {
  return Last<ULONG>(&TbImageBuffer::GetReadResendRequestCount, aValue);
}
HRESULT ImageBuffer::get_ReadStartPacketCount(LONG* aValue) {
  return Last<ULONG>(&TbImageBuffer::GetReadStartPacketCount, aValue);
}
HRESULT ImageBuffer::get_ReadUnexpectedResendCount(LONG* aValue) {
  return Last<ULONG>(&TbImageBuffer::GetReadUnexpectedResendCount, aValue);
}
// The getters ending in 2 ask about the image named by aID and go through ByImage.
HRESULT ImageBuffer::get_ReadImageStatus2(LONG aID, LONG* aValue) {
  return ByImage<ULONG>(&TbImageBuffer::GetReadImageStatus, aID, aValue);
}
HRESULT ImageBuffer::get_ReadSubChannelID2(LONG aID, LONG* aValue) {
  return ByImage<UCHAR>(&TbImageBuffer::GetReadSubChannelID, aID, aValue);
}
// Unsigned values above 2147483647 appear negative to the client: a timestamp of 3000000000
// arrives as -1294967296 and must be read as unsigned 32-bit.
HRESULT ImageBuffer::get_ReadTimestamp2(LONG aID, LONG* aValue) {
  return ByImage<ULONG>(&TbImageBuffer::GetReadTimestamp, aID, aValue);
}
HRESULT ImageBuffer::get_ReadSize2(LONG aID, LONG* aValue) {
  return ByImage<ULONG>(&TbImageBuffer::GetReadSize, aID, aValue);
}
HRESULT ImageBuffer::get_ReadImageID2(LONG aID, LONG* aValue) {
  return ByImage<ULONG>(&TbImageBuffer::GetReadImageID, aID, aValue);
}
HRESULT ImageBuffer::get_ReadExpectedResendCount2(LONG aID, LONG* aValue) {
  return ByImage<ULONG>(&TbImageBuffer::GetReadExpectedResendCount, aID, aValue);
}
HRESULT ImageBuffer::get_ReadIgnoredPacketCount2(LONG aID, LONG* aValue) {
  return ByImage<ULONG>(&TbImageBuffer::GetReadIgnoredPacketCount, aID, aValue);
}
HRESULT ImageBuffer::get_ReadLostPacketCount2(LONG aID, LONG* aValue) {
  return ByImage<ULONG>(&TbImageBuffer::GetReadLostPacketCount, aID, aValue);
}
HRESULT ImageBuffer::get_ReadResendRequestCount2(LONG aID, LONG* aValue) {
  return ByImage<ULONG>(&TbImageBuffer::GetReadResendRequestCount, aID, aValue);
}
HRESULT ImageBuffer::get_ReadStartPacketCount2(LONG aID, LONG* aValue) {
  return ByImage<ULONG>(&TbImageBuffer::GetReadStartPacketCount, aID, aValue);
}
HRESULT ImageBuffer::get_ReadUnexpectedResendCount2(LONG aID, LONG* aValue) {
  return ByImage<ULONG>(&TbImageBuffer::GetReadUnexpectedResendCount, aID, aValue);
}
