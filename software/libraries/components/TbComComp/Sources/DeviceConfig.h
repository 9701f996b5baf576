// The device configuration component: one device entry as properties. Unbound (as a client
// makes it) it keeps values of its own, for a configuration to copy; bound by Initialize it
// reads and writes entry N of a configuration, selecting that entry before each access.
#pragma once

#include "TbAdapterID.h"
#include "TbComCompInterfaces.h"
#include "TbConfig.h"
#include "TbString.h"
#include "wrapper.h"

class DeviceConfig : public TbComponent<ITbDeviceConfig> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText);
  HRESULT SetError(ULONG aCode);

  HRESULT get_AccessMode(LONG* aValue) override { return GetNumber(TbConfig::ID_ACCESS_MODE, mAccessMode, aValue); }
  HRESULT put_AccessMode(LONG aValue) override { return PutNumber(TbConfig::ID_ACCESS_MODE, mAccessMode, aValue); }
  HRESULT get_AnswerTimeOut(LONG* aValue) override {
    return GetNumber(TbConfig::ID_ANSWER_TIMEOUT, mAnswerTimeout, aValue);
  }
  HRESULT put_AnswerTimeOut(LONG aValue) override {
    return PutNumber(TbConfig::ID_ANSWER_TIMEOUT, mAnswerTimeout, aValue);
  }
  HRESULT get_FirstPacketTimeOut(LONG* aValue) override {
    return GetNumber(TbConfig::ID_FIRST_PACKET_TIMEOUT, mFirstPacketTimeout, aValue);
  }
  HRESULT put_FirstPacketTimeOut(LONG aValue) override {
    return PutNumber(TbConfig::ID_FIRST_PACKET_TIMEOUT, mFirstPacketTimeout, aValue);
  }
  HRESULT get_PacketTimeOut(LONG* aValue) override {
    return GetNumber(TbConfig::ID_PACKET_TIMEOUT, mPacketTimeout, aValue);
  }
  HRESULT put_PacketTimeOut(LONG aValue) override {
    return PutNumber(TbConfig::ID_PACKET_TIMEOUT, mPacketTimeout, aValue);
  }
  HRESULT get_RequestTimeOut(LONG* aValue) override {
    return GetNumber(TbConfig::ID_REQUEST_TIMEOUT, mRequestTimeout, aValue);
  }
  HRESULT put_RequestTimeOut(LONG aValue) override {
    return PutNumber(TbConfig::ID_REQUEST_TIMEOUT, mRequestTimeout, aValue);
  }
  HRESULT get_PacketSize(LONG* aValue) override { return GetNumber(TbConfig::ID_PACKET_SIZE, mPacketSize, aValue); }
  HRESULT put_PacketSize(LONG aValue) override { return PutNumber(TbConfig::ID_PACKET_SIZE, mPacketSize, aValue); }
  HRESULT get_DeviceType(BSTR* aValue) override { return GetText(&TbConfig::GetDeviceType, mDeviceType, aValue); }
  HRESULT put_DeviceType(BSTR aValue) override {
    return PutText(&TbConfig::SetDeviceType, mDeviceType, aValue, "Invalid device type");
  }
  HRESULT get_Address(BSTR* aValue) override { return GetText(&TbConfig::GetAddress, mAddress, aValue); }
  HRESULT put_Address(BSTR aValue) override {
    return PutText(&TbConfig::SetAddress, mAddress, aValue, "Invalid address");
  }
  HRESULT get_Name(BSTR* aValue) override;
  HRESULT put_Name(BSTR aValue) override;
  HRESULT get_MulticastAddress(BSTR* aValue) override {
    return GetText(&TbConfig::GetMulticastAddress, mMulticastAddress, aValue);
  }
  HRESULT put_MulticastAddress(BSTR aValue) override {
    return PutText(&TbConfig::SetMulticastAddress, mMulticastAddress, aValue, "Invalid multicast address");
  }
  HRESULT get_AdapterID(BSTR* aValue) override;
  HRESULT put_AdapterID(BSTR aValue) override;
  HRESULT get_MulticastEnabled(LONG* aValue) override;
  HRESULT get_MulticastMaster(LONG* aValue) override;
  HRESULT SetMulticast(LONG aEnabled, LONG aMaster) override;
  HRESULT Initialize(LONG aCfg, LONG aIndex) override;

 protected:
  ~DeviceConfig() override = default;

 private:
  using TextGetter = ULONG (TbConfig::*)(char*, ULONG) const;
  using TextSetter = ULONG (TbConfig::*)(const char*);

  bool Bound() const { return mConfig != 0; }
  // The bound configuration with the entry selected; NULL with the failure in aResult.
  TbConfig* Selected(HRESULT& aResult);
  HRESULT GetNumber(ULONG aIdentifier, ULONG aOwn, LONG* aValue);
  HRESULT PutNumber(ULONG aIdentifier, ULONG& aOwn, LONG aValue);
  HRESULT GetText(TextGetter aGet, const TbString& aOwn, BSTR* aValue);
  HRESULT PutText(TextSetter aSet, TbString& aOwn, BSTR aValue, const char* aNullText);

  // Bound: the configuration's token, resolved at each access, and a reference on the component
  // keeping it, so releasing that component first leaves the view on live memory.
  LONG mConfig = 0;
  TbKeptReference mKeeper;
  LONG mIndex = 0;
  // The own values.
  ULONG mAccessMode = 0;
  TbAdapterID mAdapter;
  TbString mAddress{"Default address"};
  ULONG mAnswerTimeout = 1000;
  TbString mDeviceType{"Default type"};
  ULONG mFirstPacketTimeout = 0;
  TbString mName{"Default name"};
  TbString mMulticastAddress;
  LONG mMulticastEnabled = 0;
  LONG mMulticastMaster = 0;
  ULONG mPacketSize = 8128;
  ULONG mPacketTimeout = 1;
  ULONG mRequestTimeout = 1;
};
