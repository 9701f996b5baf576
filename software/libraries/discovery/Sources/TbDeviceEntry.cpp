// The found-device record and the list that discovery fills.
#include <new>
#include <vector>

#include "TbDeviceFinder.h"

using DeviceEntry = TbDeviceFinder::DeviceEntry;
using DeviceList = TbDeviceFinder::DeviceList;

// Holds the entries in one contiguous vector, which is what lets an iterator be a bare pointer.
struct TbDeviceFinder::DeviceListData {
  std::vector<DeviceEntry> mEntries;
};

// Points straight into the vector's storage, so clear, or a push_back that makes the vector grow,
// invalidates the iterator.
struct TbDeviceFinder::IteratorData {
  DeviceEntry* mPosition;
};

namespace {

// Builds a T in memory from TbObject's allocator, with a null result turned into bad_alloc. Such a
// block must be released with DeleteBlock, not with a plain delete.
template <typename T, typename... Args>
T* NewBlock(Args&&... aArguments) {
  void* lBlock = TbObject::operator new(sizeof(T));
  if (lBlock == nullptr) throw std::bad_alloc();
  return new (lBlock) T{std::forward<Args>(aArguments)...};
}

template <typename T>
void DeleteBlock(T* aBlock) {
  // The object was constructed in place, so its destructor has to be called by hand before the
  // memory is returned.
  aBlock->~T();
  TbObject::operator delete(aBlock);
}

}  // namespace

// A new entry counts as a UDP device with one channel; the other numbers start at 0.
DeviceEntry::DeviceEntry()
    : mAccessMode(MODE_UDP), mDeviceID(0), mModuleID(0), mSubID(0), mVendorID(0),
      mSoftVerMaj(0), mSoftVerMin(0), mChannelCount(1), mTransmissionMode(0) {}

// Copies field by field, so a field added to the entry must be added here and in operator== as
// well.
DeviceEntry& DeviceEntry::operator=(const DeviceEntry& aOther) {
  if (this == &aOther) return *this;
  mAccessMode = aOther.mAccessMode;
  mAdapterID = aOther.mAdapterID;
  mAddressIP = aOther.mAddressIP;
  mAddressMAC = aOther.mAddressMAC;
  mDeviceID = aOther.mDeviceID;
  mModuleID = aOther.mModuleID;
  mSubID = aOther.mSubID;
  mVendorID = aOther.mVendorID;
  mSoftVerMaj = aOther.mSoftVerMaj;
  mSoftVerMin = aOther.mSoftVerMin;
  mMulticastAddress = aOther.mMulticastAddress;
  mName = aOther.mName;
  mChannelCount = aOther.mChannelCount;
  mTransmissionMode = aOther.mTransmissionMode;
  return *this;
}

// Each field counts, so one device found through two access modes, or before and after a change of
// name, gives two different entries.
bool DeviceEntry::operator==(const DeviceEntry& aOther) const {
  return mAccessMode == aOther.mAccessMode && mAdapterID == aOther.mAdapterID &&
         mAddressIP == aOther.mAddressIP && mAddressMAC == aOther.mAddressMAC &&
         mDeviceID == aOther.mDeviceID && mModuleID == aOther.mModuleID &&
         mSubID == aOther.mSubID && mVendorID == aOther.mVendorID &&
         mSoftVerMaj == aOther.mSoftVerMaj && mSoftVerMin == aOther.mSoftVerMin &&
         mMulticastAddress == aOther.mMulticastAddress && mName == aOther.mName &&
         mChannelCount == aOther.mChannelCount && mTransmissionMode == aOther.mTransmissionMode;
}

// Has no position until another iterator is assigned to it, and must not be dereferenced or
// advanced before that.
DeviceList::Iterator::Iterator() : mData(NewBlock<IteratorData>(nullptr)) {}

DeviceList::Iterator::Iterator(DeviceEntry* aPosition)
    : mData(NewBlock<IteratorData>(aPosition)) {}

// Each iterator owns its block, so a copy starts at the same position and then moves
// independently.
DeviceList::Iterator::Iterator(const Iterator& aOther)
    : mData(NewBlock<IteratorData>(aOther.mData->mPosition)) {}

DeviceList::Iterator::~Iterator() { DeleteBlock(mData); }

DeviceList::Iterator& DeviceList::Iterator::operator=(const Iterator& aOther) {
  mData->mPosition = aOther.mData->mPosition;
  return *this;
}

DeviceEntry& DeviceList::Iterator::operator*() const { return *mData->mPosition; }

DeviceList::Iterator& DeviceList::Iterator::operator++() {
  ++mData->mPosition;
  return *this;
}

// Allocates a block for the returned copy, which the prefix form avoids.
DeviceList::Iterator DeviceList::Iterator::operator++(int) {
  Iterator lOld(*this);
  ++mData->mPosition;
  return lOld;
}

// Compares positions, not the entries they point to.
bool DeviceList::Iterator::operator!=(const Iterator& aOther) const {
  return mData->mPosition != aOther.mData->mPosition;
}

DeviceList::DeviceList() : mData(NewBlock<DeviceListData>()) {}

DeviceList::~DeviceList() { DeleteBlock(mData); }

void DeviceList::clear() { mData->mEntries.clear(); }

ULONG DeviceList::size() const { return static_cast<ULONG>(mData->mEntries.size()); }

bool DeviceList::empty() const { return mData->mEntries.empty(); }

// For an empty list begin and end are equal, so a loop over it does not run. Constness does not
// reach through mData, so even a const list hands out entries that can be changed.
DeviceList::Iterator DeviceList::begin() const { return Iterator(mData->mEntries.data()); }

DeviceList::Iterator DeviceList::end() const {
  return Iterator(mData->mEntries.data() + mData->mEntries.size());
}

void DeviceList::push_back(const DeviceEntry& aEntry) { mData->mEntries.push_back(aEntry); }

// Searches linearly with full equality. push_back does not look for duplicates, so a caller that
// wants none must ask here first.
bool DeviceList::Contains(const DeviceEntry& aEntry) const {
  for (const DeviceEntry& lEntry : mData->mEntries) {
    if (lEntry == aEntry) return true;
  }
  return false;
}
