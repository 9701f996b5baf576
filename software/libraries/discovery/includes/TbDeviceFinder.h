// The device finder: finds the devices that answer on the host's adapters, lets a user pick one,
// and gives a device an IP address.
//
// Discovery runs through the host's network stack (UDP broadcast on every adapter), through the
// grabber driver or through the filter driver. Each answer becomes a DeviceEntry; an answer
// equal in every field to a listed entry is dropped.
#pragma once

#include "TbAdapterID.h"
#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32Types.h"

class TbDeviceFinder : public TbErrorInterface {
 public:
  // Access modes; the same numbers name the link mode of a device connection everywhere.
  static constexpr ULONG MODE_DRV = 0;
  static constexpr ULONG MODE_UDP = 1;
  static constexpr ULONG MODE_TCP = 2;  // not served by the finder
  static constexpr ULONG MODE_FILTER = 3;

  struct DeviceEntry {
    DeviceEntry();
    DeviceEntry(const DeviceEntry& aOther) = default;
    ~DeviceEntry() = default;
    DeviceEntry& operator=(const DeviceEntry& aOther);
    // Every field; the adapter by its MAC.
    bool operator==(const DeviceEntry& aOther) const;
    bool operator!=(const DeviceEntry& aOther) const { return !(*this == aOther); }

    ULONG mAccessMode;
    TbAdapterID mAdapterID;
    TbString mAddressIP;          // "[a.b.c.d]", empty when the device has none
    TbString mAddressMAC;         // "%02X-%02X-%02X-%02X-%02X-%02X"
    UCHAR mDeviceID;
    UCHAR mModuleID;
    UCHAR mSubID;
    UCHAR mVendorID;
    UCHAR mSoftVerMaj;
    UCHAR mSoftVerMin;
    TbString mMulticastAddress;   // "[224.64.x.y]", empty when none
    TbString mName;               // at most 32 characters
    UCHAR mChannelCount;
    ULONG mTransmissionMode;      // 0 unicast, 1 multicast, 2 multi-unicast, 3 round robin,
                                  // 4 trigger queue
  };

  struct DeviceListData;
  struct IteratorData;

  // Entries in order of arrival.
  class DeviceList {
   public:
    class Iterator {
     public:
      Iterator();
      Iterator(const Iterator& aOther);
      ~Iterator();
      Iterator& operator=(const Iterator& aOther);
      DeviceEntry& operator*() const;
      DeviceEntry* operator->() const { return &**this; }
      Iterator& operator++();
      Iterator operator++(int);
      bool operator!=(const Iterator& aOther) const;
      bool operator==(const Iterator& aOther) const { return !(*this != aOther); }

     private:
      friend class DeviceList;
      explicit Iterator(DeviceEntry* aPosition);
      IteratorData* mData;
    };

    DeviceList();
    ~DeviceList();
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    void clear();
    ULONG size() const;
    bool empty() const;
    Iterator begin() const;
    Iterator end() const;
    void push_back(const DeviceEntry& aEntry);  // discovery appends; nobody else
    bool Contains(const DeviceEntry& aEntry) const;

   private:
    DeviceListData* mData;
  };

  // Called for every new device before it is appended; false stops reading answers from the
  // current adapter or driver instance (the device is kept all the same).
  using FindCallback = bool (*)(const DeviceEntry& aEntry, void* aContext);

  TbDeviceFinder();
  ~TbDeviceFinder() override;

  virtual ULONG SelectDevice(DeviceEntry& aEntry, void* aParentWindow, const char* aTitle);
  virtual ULONG Find(ULONG aMode, DeviceList& aList, ULONG aTimeout, bool aFlush,
                     FindCallback aCallback, void* aContext);
  virtual ULONG SetIP(ULONG aMode, const TbAdapterID& aAdapter, const TbString& aMAC,
                      const TbString& aIP, const TbString& aSubnetMask,
                      const TbString& aGateway);
  // Names are kept nowhere: both answer 26 (TB_RESULT_NOT_SUPPORTED) and change nothing.
  virtual ULONG SetName(const TbString& aMAC, const TbString& aName);
  virtual ULONG GetName(const TbString& aMAC, TbString& aName);

  // One answer of a search: checks it, builds the entry, drops a duplicate, asks the callback,
  // appends. The result is the callback's (true when there is none or the answer is dropped).
  bool ProcessAnswer(ULONG aMode, const TbAdapterID& aAdapter, DeviceList& aList,
                     FindCallback aCallback, void* aContext, const UCHAR* aAnswer,
                     ULONG aLength);

 private:
  ULONG FindUDP(DeviceList& aList, ULONG aTimeout, FindCallback aCallback, void* aContext);
  ULONG FindDriver(bool aFilter, DeviceList& aList, ULONG aTimeout, FindCallback aCallback,
                   void* aContext);
};
