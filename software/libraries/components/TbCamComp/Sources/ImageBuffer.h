// The image buffer component: a TbImageBuffer it makes itself and owns, read by clients as byte
// arrays they own or as memory tokens of the locked image.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "TbCamCompInterfaces.h"
#include "TbImageBuffer.h"
#include "wrapper.h"

// Puts a COM face on one TbImageBuffer, with calls from several threads in mind. A call reaches
// the buffer through a Use, and Initialize, which can replace the buffer, must not delete the old
// one while a Use lasts; mLock, mUses, mReplacing and mChanged carry that agreement. The lock
// calls meet in Lock and the read ends in ReadEnd, so array and token clients follow the same
// path. mLocked ties an image's ID to its token from lock to read end, so a client should follow a
// lock with a read end.
class ImageBuffer : public TbComponent<ITbImageBuffer>, public Wrapper<TbImageBuffer> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT Initialize(LONG aSizeX, LONG aSizeY, LONG aType) override;
  HRESULT get_SizeX(LONG* aValue) override;
  HRESULT get_SizeY(LONG* aValue) override;
  HRESULT SetCapacity(LONG aX, LONG aY, LONG aType) override;
  HRESULT Load(BSTR aFileName, LONG aType, LONG aFlag) override;
  HRESULT GetPrivateHandle(LONG* aValue) override;
  HRESULT Save(BSTR aFileName, LONG aType, LONG aFlag) override;
  HRESULT get_FLAG_NO_FLUSH(LONG* aValue) override;
  HRESULT get_FLAG_NO_WAIT(LONG* aValue) override;
  // The four lock calls differ just in which outputs they pass: a null aID means the client did
  // not ask for the image ID, and one of array and token is null to choose the form of the image.
  HRESULT LockForRead(LONG aFlags, SAFEARRAY** aImage) override { return Lock(aFlags, nullptr, aImage, nullptr); }
  // The false says that the 0 beside it is not an image ID, so ReadEnd can tell this call from
  // SignalReadEnd2(0).
  HRESULT SignalReadEnd() override { return ReadEnd(false, 0); }
  HRESULT LockForReadPtr(LONG aFlags, LONG* aImage) override { return Lock(aFlags, nullptr, nullptr, aImage); }
  HRESULT get_FLAG_ERROR_IF_EMPTY(LONG* aValue) override;
  HRESULT get_QueueSize(LONG* aValue) override;
  HRESULT put_QueueSize(LONG aValue) override;
  HRESULT get_QueueItemCount(LONG* aValue) override;
  HRESULT LockForRead2(LONG aFlags, LONG* aID, SAFEARRAY** aImage) override { return Lock(aFlags, aID, aImage, nullptr); }
  HRESULT LockForReadPtr2(LONG aFlags, LONG* aID, LONG* aImage) override { return Lock(aFlags, aID, nullptr, aImage); }
  // Automation clients pass IDs as signed LONG, while the buffer counts in ULONG. The cast keeps
  // the bits: -1 from a client becomes 4294967295.
  HRESULT SignalReadEnd2(LONG aID) override { return ReadEnd(true, static_cast<ULONG>(aID)); }
  HRESULT get_ReadImageStatus(LONG* aValue) override;
  HRESULT get_ReadSubChannelID(LONG* aValue) override;
  HRESULT get_ReadTimestamp(LONG* aValue) override;
  HRESULT get_ReadSize(LONG* aValue) override;
  HRESULT get_ReadImageID(LONG* aValue) override;
  HRESULT get_ReadExpectedResendCount(LONG* aValue) override;
  HRESULT get_ReadIgnoredPacketCount(LONG* aValue) override;
  HRESULT get_ReadLostPacketCount(LONG* aValue) override;
  HRESULT get_ReadResendRequestCount(LONG* aValue) override;
  HRESULT get_ReadStartPacketCount(LONG* aValue) override;
  HRESULT get_ReadUnexpectedResendCount(LONG* aValue) override;
  HRESULT get_ReadImageStatus2(LONG aID, LONG* aValue) override;
  HRESULT get_ReadSubChannelID2(LONG aID, LONG* aValue) override;
  HRESULT get_ReadTimestamp2(LONG aID, LONG* aValue) override;
  HRESULT get_ReadSize2(LONG aID, LONG* aValue) override;
  HRESULT get_ReadImageID2(LONG aID, LONG* aValue) override;
  HRESULT get_ReadExpectedResendCount2(LONG aID, LONG* aValue) override;
  HRESULT get_ReadIgnoredPacketCount2(LONG aID, LONG* aValue) override;
  HRESULT get_ReadLostPacketCount2(LONG aID, LONG* aValue) override;
  HRESULT get_ReadResendRequestCount2(LONG aID, LONG* aValue) override;
  HRESULT get_ReadStartPacketCount2(LONG aID, LONG* aValue) override;
  HRESULT get_ReadUnexpectedResendCount2(LONG aID, LONG* aValue) override;
  HRESULT ClearQueue() override;
  HRESULT get_QueueMode(LONG* aValue) override;
  HRESULT put_QueueMode(LONG aValue) override;

 protected:
  // Protected, so code outside cannot delete the object past its reference count.
  ~ImageBuffer() override = default;

 private:
  // A call's use of the buffer: while one lasts, Initialize does not delete the buffer.
  class Use {
   public:
    explicit Use(ImageBuffer& aOwner);
    ~Use();
    // A copy would end the same use twice and upset the count in mUses.
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    TbImageBuffer* operator->() const { return mBuffer; }
    TbImageBuffer* Get() const { return mBuffer; }

   private:
    ImageBuffer& mOwner;
    TbImageBuffer* mBuffer;
  };
  // An image locked through this component, with the memory token handed out for it (0: none).
  struct Locked {
    // The key ReadEnd is given when a client names its image, kept unsigned like the ID that
    // ReadEnd takes.
    ULONG mImageID = 0;
    LONG mToken = 0;
  };

  HRESULT Result(const TbImageBuffer& aBuffer, ULONG aCode);
  HRESULT Lock(LONG aFlags, LONG* aID, SAFEARRAY** aArray, LONG* aToken);
  // aImageID counts just when aByImage is true.
  HRESULT ReadEnd(bool aByImage, ULONG aImageID);
  void WithdrawLocked();
  template <class R>
  HRESULT Last(R (TbImageBuffer::*aGetter)() const, LONG* aValue);
  template <class R>
  HRESULT ByImage(R (TbImageBuffer::*aGetter)(ULONG) const, LONG aID, LONG* aValue);

  std::mutex mLock;
  std::condition_variable mChanged;  // a use ended, or a replacement did
  // Read and changed under mLock, as the condition variable needs for a waiter not to miss a
  // wake-up.
  ULONG mUses = 0;
  bool mReplacing = false;
  std::vector<Locked> mLocked;  // in locking order, as the buffer keeps them
};
