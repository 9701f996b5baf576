/*
 * Identifies a network adapter by its MAC address, together with its text form and a validity
 * flag. These live in a block that each object owns alone: copying allocates a new block, and
 * assignment writes into the existing one. Comparison and ordering use the six MAC bytes only. The
 * static lookup passes an index on to the UDP or driver link, depending on the mode.
 */
#include "TbAdapterID.h"

#include <cstring>
#include <new>

#include "LinkDrv.h"
#include "LinkUDP.h"
#include "TbAddressText.h"
#include "TbDeviceFinder.h"

struct TbAdapterIDData {
  UCHAR mMAC[6];
  TbString mText;
  bool mValid;
};

namespace {

const UCHAR kDefaultMAC[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

TbAdapterIDData* NewData(const UCHAR aMAC[6], bool aValid) {
  // The block comes from TbObject's allocator, so the destructor must destroy and release it in
  // two matching steps.
  void* lBlock = TbObject::operator new(sizeof(TbAdapterIDData));
  if (lBlock == nullptr) throw std::bad_alloc();
  auto* lData = new (lBlock) TbAdapterIDData{{}, TbFormatAdapterMAC(aMAC), aValid};
  std::memcpy(lData->mMAC, aMAC, 6);
  return lData;
}

}  // namespace

TbAdapterID::TbAdapterID() : mData(NewData(kDefaultMAC, false)) {}

TbAdapterID::TbAdapterID(const UCHAR aMAC[6]) : mData(NewData(aMAC, true)) {}

// Unreadable text does not throw; it gives an invalid ID that compares equal to a
// default-constructed one.
TbAdapterID::TbAdapterID(const TbString& aIdentifier) {
  UCHAR lMAC[6];
  mData = TbReadMACText(aIdentifier.c_str_ascii(), lMAC) ? NewData(lMAC, true)
                                                         : NewData(kDefaultMAC, false);
}

TbAdapterID::TbAdapterID(const TbAdapterID& aOther)
    : mData(NewData(aOther.mData->mMAC, aOther.mData->mValid)) {
  mData->mText = aOther.mData->mText;
}

TbAdapterID& TbAdapterID::operator=(const TbAdapterID& aOther) {
  if (this != &aOther) {
    std::memcpy(mData->mMAC, aOther.mData->mMAC, 6);
    mData->mText = aOther.mData->mText;
    mData->mValid = aOther.mData->mValid;
  }
  return *this;
}

TbAdapterID::~TbAdapterID() {
  mData->~TbAdapterIDData();
  TbObject::operator delete(mData);
}

// Validity is ignored: an ID built from six 0xFF bytes is valid, yet equals the default ID.
bool TbAdapterID::operator==(const TbAdapterID& aOther) const {
  return std::memcmp(mData->mMAC, aOther.mData->mMAC, 6) == 0;
}

bool TbAdapterID::operator<(const TbAdapterID& aOther) const {
  return std::memcmp(mData->mMAC, aOther.mData->mMAC, 6) < 0;
}

const TbString& TbAdapterID::GetIdentifier() const { return mData->mText; }

const UCHAR* TbAdapterID::GetMAC() const { return mData->mMAC; }

bool TbAdapterID::IsValid() const { return mData->mValid; }

// Returns false for an index without an adapter and for an unknown mode.
bool TbAdapterID::GetIdentifier(ULONG aMode, ULONG aIndex, TbAdapterID& aAdapter) {
  switch (aMode) {
    case TbDeviceFinder::MODE_UDP:
      return LinkUDP::GetAdapterID(aIndex, aAdapter);
    case TbDeviceFinder::MODE_DRV:
      return LinkDrv::GetAdapterID(aIndex, false, aAdapter);
    case TbDeviceFinder::MODE_FILTER:
      return LinkDrv::GetAdapterID(aIndex, true, aAdapter);
    default:
      return false;
  }
}
