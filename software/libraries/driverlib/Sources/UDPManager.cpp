/*
 * Keeps a list of UDP connections, one per open port, each owned by a caller's number and holding
 * its own FIFO of received frames. ProcessPacket pushes a frame into the FIFO of its destination
 * port, and ReceiveFrom pops it later and copies out the payload. The list lock covers lookups and
 * changes of the chain; a reference count keeps a connection alive while a receiver uses it
 * outside that lock. LoadParameters affects only connections created afterwards.
 */
#include "UDPManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "KernelInterlocked.h"
#include "TbDriverStatus.h"

bool UDPParameters::Clamp() {
  ULONG lSize = std::clamp<ULONG>(mRxFifoSize, 4096, 60000);
  ULONG lTimeout = std::clamp<ULONG>(mRxTimeoutMs, 1, 30000);
  // Compared before the members are overwritten: a FIFO size of 1000 becomes 4096 and the result
  // is false.
  bool lInRange = lSize == mRxFifoSize && lTimeout == mRxTimeoutMs;
  mRxFifoSize = lSize;
  mRxTimeoutMs = lTimeout;
  return lInRange;
}

UDPConnection::UDPConnection(ULONG aOwner, USHORT aPort)
    : mScratch(new (std::nothrow) UCHAR[SCRATCH_SIZE]), mOwner(aOwner), mPort(aPort) {}

UDPConnection::~UDPConnection() = default;

void UDPConnection::AddReference() { InterlockedIncrement(&mReferences); }

// The object may be gone when this returns, so a caller must not touch it afterwards.
void UDPConnection::Release() {
  if (InterlockedDecrement(&mReferences) == 0) delete this;
}

ULONG UDPConnection::Init(const UDPParameters& aParameters) {
  // The constructor cannot report a failed scratch allocation, so it shows up here, before the
  // connection can enter the list.
  if (!mScratch) return TB_STATUS_NOT_ENOUGH_MEMORY;
  mFifo.SetTimeout(aParameters.mRxTimeoutMs);
  return mFifo.Allocate(aParameters.mRxFifoSize, NonPagedPool);
}

// On entry *aLength is the room in aBuffer, on success the bytes copied. When the pop fails it
// stays as it was. A frame that does not parse as UDP still gives success, with length 0 and the
// source outputs untouched.
ULONG UDPConnection::ReceiveFrom(UCHAR* aBuffer, ULONG* aLength, IP::IPAddress* aSource,
                                 USHORT* aSourcePort) {
  // The scratch buffer is shared by all receivers of this connection, so the mutex is held until
  // the payload has been copied out of it.
  mMutex.Wait();
  ULONG lFrameLength = SCRATCH_SIZE;
  ULONG lStatus = mFifo.Pop(mScratch.get(), &lFrameLength);
  if (lStatus == TB_STATUS_SUCCESS) {
    UDP lDatagram(IP(static_cast<const UCHAR*>(mScratch.get()), lFrameLength));
    ULONG lSize = lDatagram.IsValid() ? lDatagram.GetUDPDataSize() : 0;
    if (lSize > *aLength) {
      *aLength = 0;
      lStatus = TB_STATUS_BUFFER_TOO_SMALL;  // the datagram is consumed
    } else {
      if (lSize > 0) std::memcpy(aBuffer, lDatagram.GetUDPData(), lSize);
      *aLength = lSize;
      if (lDatagram.IsValid()) {
        if (aSource != nullptr) *aSource = lDatagram.GetIPSrcAddress();
        if (aSourcePort != nullptr) *aSourcePort = lDatagram.GetUDPSrcPort();
      }
    }
  }
  mMutex.Release();
  return lStatus;
}

bool UDPManager::LoadParameters(const UDPParameters& aParameters) {
  mParameters = aParameters;
  return mParameters.Clamp();
}

UDPConnection* UDPManager::FindLocked(USHORT aPort) {
  for (LinkedListItem* lItem = mFirst; lItem != nullptr; lItem = lItem->mNext) {
    auto* lConnection = static_cast<UDPConnection*>(lItem);
    if (lConnection->GetPort() == aPort) return lConnection;
  }
  return nullptr;
}

// Everything that allocates runs before the lock is taken, and the connection is linked in only
// when fully set up, so ProcessPacket never finds one without a FIFO.
ULONG UDPManager::Create(ULONG aOwner, USHORT aPort) {
  auto* lConnection = new (std::nothrow) UDPConnection(aOwner, aPort);
  if (lConnection == nullptr) return TB_STATUS_NOT_ENOUGH_MEMORY;
  ULONG lStatus = lConnection->Init(mParameters);
  if (lStatus != TB_STATUS_SUCCESS) {
    delete lConnection;
    return lStatus;
  }
  // Looked up again under the exclusive lock, so two openers never share a port.
  KIRQL lOld = Lock(true);
  UDPConnection* lExisting = FindLocked(aPort);
  if (lExisting == nullptr) InsertHead(lConnection);
  Unlock(true, lOld);
  if (lExisting != nullptr) {
    // It was never in the list, so nobody else can hold a reference and a plain delete will do.
    delete lConnection;
    return TB_STATUS_ALREADY_IN_USE;
  }
  return TB_STATUS_SUCCESS;
}

// Opening a port again with the same owner succeeds and resets the existing FIFO; another owner's
// port is refused.
ULONG UDPManager::Open(ULONG aOwner, USHORT aPort) {
  KIRQL lOld = Lock(false);
  UDPConnection* lExisting = FindLocked(aPort);
  bool lSameOwner = lExisting != nullptr && lExisting->GetOwner() == aOwner;
  if (lSameOwner) lExisting->GetFifo().Reset();
  Unlock(false, lOld);
  if (lExisting != nullptr) return lSameOwner ? TB_STATUS_SUCCESS : TB_STATUS_ALREADY_IN_USE;
  return Create(aOwner, aPort);
}

// Picks the port after the highest one in use: with 60000 as the highest it tries 60001, provided
// the automatic range starts no later. The choice is made without keeping the lock, so Create may
// find the port taken and the search starts over.
ULONG UDPManager::Open(ULONG aOwner, USHORT* aPort) {
  for (;;) {
    std::vector<bool> lInUse(65536, false);
    ULONG lHighest = 0;
    {
      KIRQL lOld = Lock(false);
      for (LinkedListItem* lItem = mFirst; lItem != nullptr; lItem = lItem->mNext) {
        USHORT lPort = static_cast<UDPConnection*>(lItem)->GetPort();
        lInUse[lPort] = true;
        lHighest = std::max<ULONG>(lHighest, lPort);
      }
      Unlock(false, lOld);
    }
    ULONG lPort = std::max<ULONG>(lHighest + 1, FIRST_AUTOMATIC_PORT);
    if (lPort > 0xFFFF) {
      // The highest port is taken: the lowest free one instead of wrapping to 0.
      lPort = FIRST_AUTOMATIC_PORT;
      while (lPort <= 0xFFFF && lInUse[lPort]) ++lPort;
      if (lPort > 0xFFFF) return TB_STATUS_ALREADY_IN_USE;
    }
    ULONG lStatus = Create(aOwner, static_cast<USHORT>(lPort));
    if (lStatus == TB_STATUS_ALREADY_IN_USE) continue;  // taken meanwhile: look again
    if (lStatus == TB_STATUS_SUCCESS) *aPort = static_cast<USHORT>(lPort);
    return lStatus;
  }
}

// Works in two passes: the owner's connections move to a private chain under the exclusive lock,
// then are woken and released without it. A receiver still inside ReceiveFrom holds its own
// reference, so the last Release may be its own.
void UDPManager::Close(ULONG aOwner) {
  LinkedListItem* lRemoved = nullptr;
  {
    LinkedListIterator<UDPConnection> lAt(*this, true);
    while (lAt.Current() != nullptr) {
      if (lAt.Current()->GetOwner() == aOwner) {
        UDPConnection* lConnection = lAt.Unlink();
        lConnection->mNext = lRemoved;
        lRemoved = lConnection;
      } else {
        lAt.Next();
      }
    }
  }
  while (lRemoved != nullptr) {
    auto* lConnection = static_cast<UDPConnection*>(lRemoved);
    // The next link is read before Release, which may delete the connection.
    lRemoved = lRemoved->mNext;
    lConnection->mNext = nullptr;
    lConnection->GetFifo().Reset();  // wakes a receiver waiting on it
    lConnection->Release();
  }
}

// True means that the port is open, not that the frame was stored, as the result of Push is not
// looked at.
bool UDPManager::ProcessPacket(const UDP& aPacket) {
  if (!aPacket.IsValid()) return false;
  USHORT lPort = aPacket.GetUDPDstPort();
  KIRQL lOld = Lock(false);
  UDPConnection* lConnection = FindLocked(lPort);
  // The whole frame is queued, headers included, because ReceiveFrom takes the sender's address
  // and port from it.
  if (lConnection != nullptr) lConnection->GetFifo().Push(aPacket.GetFrame(), aPacket.GetSize());
  Unlock(false, lOld);
  return lConnection != nullptr;
}

ULONG UDPManager::ReceiveFrom(ULONG aOwner, USHORT aPort, UCHAR* aBuffer, ULONG* aLength,
                              IP::IPAddress* aSource, USHORT* aSourcePort) {
  KIRQL lOld = Lock(false);
  UDPConnection* lConnection = FindLocked(aPort);
  bool lMine = lConnection != nullptr && lConnection->GetOwner() == aOwner;
  // Taken while the lock still keeps Close from unlinking the connection; the wait for a datagram
  // then runs without the lock.
  if (lMine) lConnection->AddReference();
  Unlock(false, lOld);
  if (!lMine) return TB_STATUS_INVALID_ARGUMENT;
  ULONG lStatus = lConnection->ReceiveFrom(aBuffer, aLength, aSource, aSourcePort);
  lConnection->Release();
  return lStatus;
}
