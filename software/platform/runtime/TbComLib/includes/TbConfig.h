// The device list: connection entries with one current entry, kept as numbered parameters.
//
// The repository's parameters 0 to 18 show the current entry; writing parameter 1 selects an
// entry (a negative index selects none), and every write of parameters 2 to 18 lands in the
// current entry at once. Parameter 0 (the count) is read-only.
//
// Choices of this implementation:
// - A new entry holds the DEFAULT_ values, access mode MODE_UDP, heartbeat interval 1000 ms,
//   expiration 2000 ms, unicast, master 1 and empty texts.
// - Writing parameters 2 to 18 while no entry is selected gives 22 "No device selected".
// - DeleteDevice removes the current entry and selects the entry that took its place (or the
//   new last one); with no entry selected it gives 22.
// - XML: below the document's current element one element "DeviceList" with the attribute
//   "current" and one child "Device" per entry, holding one child per parameter under the
//   parameter's name. Loading reads every entry before it changes anything: a malformed list
//   (9) or a missing one (25) leaves the configuration as it was; a missing parameter child
//   keeps that parameter's default. Saving replaces an existing "DeviceList".
// - The adapter is stored as its identifier text; saved as index, its element also carries the
//   attribute "index", the adapter's position among those of the entry's access mode, and a
//   load takes the adapter at that position on this PC when there is one.
#pragma once

#include <vector>

#include "TbParameterRepository.h"
#include "TbString.h"
#include "Win32Types.h"

class TbAdapterID;
class TbXMLDocument;

class TbConfig : public TbParameterRepository {
 public:
  // Parameter identifiers of an entry.
  enum : ULONG {
    ID_COUNT = 0,
    ID_CURRENT = 1,
    ID_ANSWER_TIMEOUT = 2,
    ID_FIRST_PACKET_TIMEOUT = 3,
    ID_PACKET_TIMEOUT = 4,
    ID_REQUEST_TIMEOUT = 5,
    ID_PACKET_SIZE = 6,
    ID_COMMAND_RETRY_COUNT = 7,
    ID_ACCESS_MODE = 8,
    ID_ADAPTER_ID = 9,
    ID_ADDRESS = 10,
    ID_MAC_ADDRESS = 11,
    ID_NAME = 12,
    ID_DEVICE_TYPE = 13,
    ID_HEARTBEAT_INTERVAL = 14,
    ID_HEARTBEAT_EXPIRATION = 15,
    ID_TRANSMISSION_MODE = 16,
    ID_MULTICAST_MASTER = 17,
    ID_MULTICAST_ADDRESS = 18,
    ID_LAST = 18
  };

  // Access modes (parameter 8).
  static constexpr ULONG MODE_DRV = 0;
  static constexpr ULONG MODE_UDP = 1;
  static constexpr ULONG MODE_TCP = 2;
  static constexpr ULONG MODE_FILTER = 3;

  // The library's defaults, exported for the callers' own settings.
  static const ULONG DEFAULT_ANSWER_TIMEOUT;
  static const ULONG DEFAULT_FIRST_PACKET_TIMEOUT;
  static const ULONG DEFAULT_PACKET_TIMEOUT;
  static const ULONG DEFAULT_REQUEST_TIMEOUT;
  static const ULONG DEFAULT_COMMAND_RETRY_COUNT;
  static const ULONG DEFAULT_PACKET_SIZE_DRV;
  static const ULONG DEFAULT_PACKET_SIZE_UDP;

  TbConfig();
  ~TbConfig() override;
  TbConfig(const TbConfig&) = delete;
  TbConfig& operator=(const TbConfig&) = delete;

  // 6 when the document was never loaded and its file cannot be opened.
  virtual ULONG LoadFromXML(TbXMLDocument& aDocument);
  virtual ULONG SaveToXML(TbXMLDocument& aDocument, bool aSaveAdapterAsIndex) const;

  // 0 and the named entry current, or 25 and nothing changed.
  virtual ULONG FindDeviceByName(const TbString& aName);
  // Appends an entry with the defaults and makes it current.
  virtual ULONG AddDevice();
  virtual ULONG DeleteDevice();
  // 21 when there is no such entry; the current entry stays.
  virtual ULONG GoFirst();
  virtual ULONG GoLast();
  virtual ULONG GoNext();
  virtual ULONG GoPrevious();
  // -1 (or any negative index) selects none; 18 past the last entry.
  virtual ULONG SetCurrentIndex(LONG aIndex);
  // Everything, the current entry too.
  static ULONG CopyConfig(const TbConfig& aFrom, TbConfig& aTo);

  // --- the accessors of the configuration header, each on the current entry ---
  ULONG GetCount() const;
  LONG GetCurrentIndex() const;
  bool IsDeviceSelected() const;

  ULONG SetAnswerTimeout(ULONG aValue);
  ULONG SetFirstPacketTimeout(ULONG aValue);
  ULONG SetPacketTimeout(ULONG aValue);
  ULONG SetRequestTimeout(ULONG aValue);
  ULONG SetPacketSize(ULONG aValue);
  ULONG SetCommandRetryCount(ULONG aValue);
  ULONG SetAccessMode(ULONG aValue);
  ULONG SetAdapterID(const char* aValue);
  ULONG SetAdapterID(const TbAdapterID& aID);
  ULONG SetAddress(const char* aValue);
  ULONG SetMACAddress(const char* aValue);
  ULONG SetName(const char* aValue);
  ULONG SetDeviceType(const char* aValue);
  ULONG SetMulticastAddress(const char* aValue);

  ULONG GetAnswerTimeout(ULONG* aValue) const;
  ULONG GetFirstPacketTimeout(ULONG* aValue) const;
  ULONG GetPacketTimeout(ULONG* aValue) const;
  ULONG GetRequestTimeout(ULONG* aValue) const;
  ULONG GetPacketSize(ULONG* aValue) const;
  ULONG GetCommandRetryCount(ULONG* aValue) const;
  ULONG GetAccessMode(ULONG* aValue) const;
  // The text with its terminator into aValue; 4 "Buffer size is too small" when it does not
  // fit, the buffer untouched.
  ULONG GetAdapterID(TbAdapterID* aID) const;
  ULONG GetAddress(char* aValue, ULONG aValueSize) const;
  ULONG GetMACAddress(char* aValue, ULONG aValueSize) const;
  using TbParameterRepository::GetName;
  ULONG GetName(char* aValue, ULONG aValueSize) const;
  ULONG GetDeviceType(char* aValue, ULONG aValueSize) const;
  ULONG GetMulticastAddress(char* aValue, ULONG aValueSize) const;
  // Enabled: parameter 16 is 1 (multicast); master: parameter 17 is not 0.
  void GetMulticast(bool* aEnabled, bool* aMaster) const;
  // Parameter 16 := 1 (multicast) or 0 (unicast), then 17 := aMaster when enabled, true when
  // not; the first refused write ends it with its code.
  ULONG SetMulticast(bool aEnabled, bool aMaster);

 protected:
  ULONG OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName, bool aNotifyOnly,
                       const TbString& aValueText, LONGLONG aValue, double aRealValue) override;
  ULONG OnParameterChanged(ULONG aIndex, ULONG aIdentifier, const TbString& aName,
                           const TbString& aValueText, LONGLONG aValue,
                           double aRealValue) override;

 public:
  // One entry: the integer and text values by parameter identifier.
  struct Entry {
    LONGLONG mValues[ID_LAST + 1] = {};
    TbString mTexts[ID_LAST + 1];
  };

 private:
  ULONG SetUnsigned(ULONG aIdentifier, ULONG aValue);
  ULONG GetUnsigned(ULONG aIdentifier, ULONG* aValue) const;
  ULONG SetText(ULONG aIdentifier, const char* aValue);
  ULONG GetText(ULONG aIdentifier, char* aValue, ULONG aValueSize) const;
  // Shows entry aIndex (or none) in the parameters; the count too.
  void Show(LONG aIndex);
  void StoreCount();

  std::vector<Entry> mEntries;
  LONG mCurrent = -1;
  // Set while the list itself writes the shown values: no hook work then.
  bool mShowing = false;
};
