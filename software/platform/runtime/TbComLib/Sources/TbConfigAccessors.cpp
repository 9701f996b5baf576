// The named accessors of the configuration header: each one call of the repository on the
// current entry.
#include <cstring>

#include "TbAdapterID.h"
#include "TbComAssert.h"
#include "TbConfig.h"
#include "TbParameterAccess.h"

ULONG TbConfig::GetCount() const { return TbGetParameterValue(*this, ID_COUNT); }

// Show keeps this parameter equal to mCurrent, and its 32-bit range makes the cast lossless.
LONG TbConfig::GetCurrentIndex() const {
  return static_cast<LONG>(TbGetParameterValue(*this, ID_CURRENT));
}

bool TbConfig::IsDeviceSelected() const { return GetCurrentIndex() >= 0; }

// Going through the repository brings in the hooks: with no device selected the set fails with
// TB_RESULT_NO_SELECTED_ITEM, otherwise the value also reaches the current entry.
ULONG TbConfig::SetUnsigned(ULONG aIdentifier, ULONG aValue) {
  return TbParameterRepository::SetParameter(aIdentifier, aValue, false);
}

// Reading needs no selection: without one the parameters hold the defaults, for example 500 for
// the answer time-out.
ULONG TbConfig::GetUnsigned(ULONG aIdentifier, ULONG* aValue) const {
  TB_COM_ASSERT(aValue != 0);
  return TbParameterRepository::GetParameter(aIdentifier, *aValue);
}

// A null pointer is stored as an empty text, so it clears the value.
ULONG TbConfig::SetText(ULONG aIdentifier, const char* aValue) {
  const TbString lText(aValue != nullptr ? aValue : "");
  return TbParameterRepository::SetParameter(aIdentifier, lText, false);
}

// The size counts the terminating zero: a text of 4 characters needs a buffer of 5. When the
// buffer is too small, nothing is written to it.
ULONG TbConfig::GetText(ULONG aIdentifier, char* aValue, ULONG aValueSize) const {
  TB_COM_ASSERT(aValue != 0);
  TB_COM_ASSERT(aValueSize > 0);
  TbString lText;
  if (TbParameterRepository::GetParameter(aIdentifier, lText) != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  // Computed in 64 bits so that adding 1 cannot wrap.
  if (static_cast<ULONGLONG>(lText.size()) + 1 > aValueSize) {
    return SetErrorInfo("Buffer size is too small", TB_RESULT_BUFFER_TOO_SMALL, __FILE__,
                        __LINE__, 0);
  }
  std::memcpy(aValue, lText.c_str_ascii(), lText.size() + 1);
  return TB_RESULT_OK;
}

// The setters for numbers take the table's full range of 0 to kULongMax. The narrower limits of
// RefusedConnectionField are applied when a list is loaded from XML, so a value accepted here can
// make a saved list fail to load.
ULONG TbConfig::SetAnswerTimeout(ULONG aValue) { return SetUnsigned(ID_ANSWER_TIMEOUT, aValue); }
ULONG TbConfig::SetFirstPacketTimeout(ULONG aValue) {
  return SetUnsigned(ID_FIRST_PACKET_TIMEOUT, aValue);
}
ULONG TbConfig::SetPacketTimeout(ULONG aValue) { return SetUnsigned(ID_PACKET_TIMEOUT, aValue); }
ULONG TbConfig::SetRequestTimeout(ULONG aValue) {
  return SetUnsigned(ID_REQUEST_TIMEOUT, aValue);
}
ULONG TbConfig::SetPacketSize(ULONG aValue) { return SetUnsigned(ID_PACKET_SIZE, aValue); }
ULONG TbConfig::SetCommandRetryCount(ULONG aValue) {
  return SetUnsigned(ID_COMMAND_RETRY_COUNT, aValue);
}
ULONG TbConfig::SetAccessMode(ULONG aValue) { return SetUnsigned(ID_ACCESS_MODE, aValue); }
ULONG TbConfig::SetAdapterID(const char* aValue) { return SetText(ID_ADAPTER_ID, aValue); }
ULONG TbConfig::SetAddress(const char* aValue) { return SetText(ID_ADDRESS, aValue); }
ULONG TbConfig::SetMACAddress(const char* aValue) { return SetText(ID_MAC_ADDRESS, aValue); }
ULONG TbConfig::SetName(const char* aValue) { return SetText(ID_NAME, aValue); }
ULONG TbConfig::SetDeviceType(const char* aValue) { return SetText(ID_DEVICE_TYPE, aValue); }
ULONG TbConfig::SetMulticastAddress(const char* aValue) {
  return SetText(ID_MULTICAST_ADDRESS, aValue);
}

ULONG TbConfig::GetAnswerTimeout(ULONG* aValue) const {
  return GetUnsigned(ID_ANSWER_TIMEOUT, aValue);
}
ULONG TbConfig::GetFirstPacketTimeout(ULONG* aValue) const {
  return GetUnsigned(ID_FIRST_PACKET_TIMEOUT, aValue);
}
ULONG TbConfig::GetPacketTimeout(ULONG* aValue) const {
  return GetUnsigned(ID_PACKET_TIMEOUT, aValue);
}
ULONG TbConfig::GetRequestTimeout(ULONG* aValue) const {
  return GetUnsigned(ID_REQUEST_TIMEOUT, aValue);
}
ULONG TbConfig::GetPacketSize(ULONG* aValue) const { return GetUnsigned(ID_PACKET_SIZE, aValue); }
ULONG TbConfig::GetCommandRetryCount(ULONG* aValue) const {
  return GetUnsigned(ID_COMMAND_RETRY_COUNT, aValue);
}
ULONG TbConfig::GetAccessMode(ULONG* aValue) const { return GetUnsigned(ID_ACCESS_MODE, aValue); }
// Stores the adapter's identifier text, so both overloads fill the same parameter.
ULONG TbConfig::SetAdapterID(const TbAdapterID& aID) {
  return SetText(ID_ADAPTER_ID, aID.GetIdentifier().c_str_ascii());
}

// Needs no buffer size, unlike the other text getters, because the text is turned into an object.
// On failure *aID keeps its value.
ULONG TbConfig::GetAdapterID(TbAdapterID* aID) const {
  TB_COM_ASSERT(aID != 0);
  TbString lText;
  if (TbParameterRepository::GetParameter(ULONG{ID_ADAPTER_ID}, lText) != TB_RESULT_OK) {
    return GetErrorInfo(nullptr);
  }
  *aID = TbAdapterID(lText);
  return TB_RESULT_OK;
}
ULONG TbConfig::GetAddress(char* aValue, ULONG aValueSize) const {
  return GetText(ID_ADDRESS, aValue, aValueSize);
}
ULONG TbConfig::GetMACAddress(char* aValue, ULONG aValueSize) const {
  return GetText(ID_MAC_ADDRESS, aValue, aValueSize);
}
ULONG TbConfig::GetName(char* aValue, ULONG aValueSize) const {
  return GetText(ID_NAME, aValue, aValueSize);
}
ULONG TbConfig::GetDeviceType(char* aValue, ULONG aValueSize) const {
  return GetText(ID_DEVICE_TYPE, aValue, aValueSize);
}
ULONG TbConfig::GetMulticastAddress(char* aValue, ULONG aValueSize) const {
  return GetText(ID_MULTICAST_ADDRESS, aValue, aValueSize);
}

// Only transmission mode 1 counts as enabled, while any master value other than 0 counts as
// master. With nothing selected, the defaults 0 and 1 give disabled and master.
void TbConfig::GetMulticast(bool* aEnabled, bool* aMaster) const {
  TB_COM_ASSERT(aEnabled != 0);
  TB_COM_ASSERT(aMaster != 0);
  *aEnabled = TbGetParameterValue(*this, ID_TRANSMISSION_MODE) == 1;
  *aMaster = TbGetParameterValue(*this, ID_MULTICAST_MASTER) != 0;
}

// Disabling also resets the master value to its default: after SetMulticast(false, false),
// GetMulticast reports false and true.
ULONG TbConfig::SetMulticast(bool aEnabled, bool aMaster) {
  const ULONG lResult =
      TbParameterRepository::SetParameter(ULONG{ID_TRANSMISSION_MODE}, LONG{aEnabled ? 1 : 0}, false);
  // Stops before the master value is touched, for instance when no device is selected. If only the
  // second set fails, the new mode remains.
  if (lResult != TB_RESULT_OK) return lResult;
  return TbParameterRepository::SetParameter(ULONG{ID_MULTICAST_MASTER}, aEnabled ? aMaster : true,
                                             false);
}
