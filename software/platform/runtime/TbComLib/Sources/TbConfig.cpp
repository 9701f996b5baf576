/*
 * Keeps a list of device entries and presents the selected one through the repository's
 * parameters. Selecting an entry copies its values into the parameters (Show); a caller's change
 * of a parameter is first checked by OnParameterSet and then written back into the entry by
 * OnParameterChanged. The flag mShowing marks the class's own writes, which both hooks let pass.
 * An mCurrent of -1 means that nothing is selected, and the parameters then show the defaults.
 */
#include "TbConfig.h"

#include <cstdint>

#include "TbConfigEntries.h"
#include "TbStreamRecords.h"

// A macro, so that __FILE__ and __LINE__ name the place of the failure.
#define TB_CONFIG_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, 0)

const ULONG TbConfig::DEFAULT_ANSWER_TIMEOUT = 500;
const ULONG TbConfig::DEFAULT_FIRST_PACKET_TIMEOUT = 2000;
const ULONG TbConfig::DEFAULT_PACKET_TIMEOUT = 100;
const ULONG TbConfig::DEFAULT_REQUEST_TIMEOUT = 10000;
const ULONG TbConfig::DEFAULT_COMMAND_RETRY_COUNT = 3;
// New entries start in MODE_UDP and therefore with the UDP size; a later change of the access mode
// leaves the packet size as it is.
const ULONG TbConfig::DEFAULT_PACKET_SIZE_DRV = 8128;
const ULONG TbConfig::DEFAULT_PACKET_SIZE_UDP = 1440;

namespace tbconfig {

// Keep one row per identifier without gaps: the XML code finds a row at identifier minus 2. Text
// rows are registered without their range and default.
const ParameterInfo kEntryParameters[TbConfig::ID_LAST - 1] = {
    {TbConfig::ID_ANSWER_TIMEOUT, "AnswerTimeout", TB_PARAMETER_ULONG, 0, kULongMax,
     TbConfig::DEFAULT_ANSWER_TIMEOUT},
    {TbConfig::ID_FIRST_PACKET_TIMEOUT, "FirstPacketTimeout", TB_PARAMETER_ULONG, 0, kULongMax,
     TbConfig::DEFAULT_FIRST_PACKET_TIMEOUT},
    {TbConfig::ID_PACKET_TIMEOUT, "PacketTimeout", TB_PARAMETER_ULONG, 0, kULongMax,
     TbConfig::DEFAULT_PACKET_TIMEOUT},
    {TbConfig::ID_REQUEST_TIMEOUT, "RequestTimeout", TB_PARAMETER_ULONG, 0, kULongMax,
     TbConfig::DEFAULT_REQUEST_TIMEOUT},
    {TbConfig::ID_PACKET_SIZE, "PacketSize", TB_PARAMETER_ULONG, 0, kULongMax,
     TbConfig::DEFAULT_PACKET_SIZE_UDP},
    {TbConfig::ID_COMMAND_RETRY_COUNT, "CommandRetryCount", TB_PARAMETER_ULONG, 0, kULongMax,
     TbConfig::DEFAULT_COMMAND_RETRY_COUNT},
    {TbConfig::ID_ACCESS_MODE, "AccessMode", TB_PARAMETER_ULONG, 0, kULongMax,
     TbConfig::MODE_UDP},
    {TbConfig::ID_ADAPTER_ID, "AdapterID", TB_PARAMETER_STRING, 0, 0, 0},
    {TbConfig::ID_ADDRESS, "Address", TB_PARAMETER_STRING, 0, 0, 0},
    {TbConfig::ID_MAC_ADDRESS, "MACAddress", TB_PARAMETER_STRING, 0, 0, 0},
    {TbConfig::ID_NAME, "Name", TB_PARAMETER_STRING, 0, 0, 0},
    {TbConfig::ID_DEVICE_TYPE, "DeviceType", TB_PARAMETER_STRING, 0, 0, 0},
    {TbConfig::ID_HEARTBEAT_INTERVAL, "HeartbeatInterval", TB_PARAMETER_ULONG, 0, kULongMax,
     1000},
    {TbConfig::ID_HEARTBEAT_EXPIRATION, "HeartbeatExpiration", TB_PARAMETER_ULONG, 0, kULongMax,
     2000},
    {TbConfig::ID_TRANSMISSION_MODE, "TransmissionMode", TB_PARAMETER_ULONG, 0, kULongMax, 0},
    {TbConfig::ID_MULTICAST_MASTER, "MulticastMaster", TB_PARAMETER_ULONG, 0, kULongMax, 1},
    {TbConfig::ID_MULTICAST_ADDRESS, "MulticastAddress", TB_PARAMETER_STRING, 0, 0, 0},
};

// Both limits are inclusive, and the time-out is judged first, so two bad values report
// "AnswerTimeout".
const char* RefusedConnectionField(ULONG aAnswerTimeout, ULONG aPacketSize) {
  if (aAnswerTimeout == 0 || aAnswerTimeout > kMaximumAnswerTimeout) return "AnswerTimeout";
  if (aPacketSize < TB_STREAM_MIN_PACKET_SIZE || aPacketSize > TB_STREAM_MAX_PACKET_SIZE) return "PacketSize";
  return nullptr;
}

// Values are stored under the identifier, not the row number: the time-out in row 0 goes to
// mValues[2].
TbConfig::Entry DefaultEntry() {
  TbConfig::Entry lEntry;
  for (const ParameterInfo& lInfo : kEntryParameters) lEntry.mValues[lInfo.mIdentifier] = lInfo.mDefault;
  return lEntry;
}

}  // namespace tbconfig

using namespace tbconfig;

TbConfig::TbConfig() : TbParameterRepository("TbConfig", 0) {
  TbParameterRepository::AddParameter("Count", TB_PARAMETER_ULONG, LONGLONG{0}, kULongMax,
                                      ID_COUNT, LONGLONG{0});
  // The fixed range only admits -1 and other 32-bit values; the upper limit depends on the list
  // and is checked in OnParameterSet.
  TbParameterRepository::AddParameter("CurrentIndex", TB_PARAMETER_LONG,
                                      LONGLONG{INT32_MIN}, LONGLONG{INT32_MAX}, ID_CURRENT,
                                      LONGLONG{-1});
  for (const ParameterInfo& lInfo : kEntryParameters) {
    if (IsText(lInfo.mType)) {
      TbParameterRepository::AddParameter(lInfo.mName, lInfo.mType, lInfo.mIdentifier,
                                          TbString());
    } else {
      TbParameterRepository::AddParameter(lInfo.mName, lInfo.mType, lInfo.mMinimum,
                                          lInfo.mMaximum, lInfo.mIdentifier, lInfo.mDefault);
    }
  }
  SetAttributes(ID_COUNT, TB_ATTRIBUTE_READ_ONLY);
}

TbConfig::~TbConfig() = default;

// Call this after every change of the list's size, since GetCount reads the parameter and not the
// list. The read-only attribute is lifted just for this write.
void TbConfig::StoreCount() {
  const bool lPrevious = mShowing;
  mShowing = true;
  SetAttributes(ID_COUNT, 0);
  TbParameterRepository::SetParameter(ID_COUNT, static_cast<ULONG>(mEntries.size()), false);
  SetAttributes(ID_COUNT, TB_ATTRIBUTE_READ_ONLY);
  mShowing = lPrevious;
}

// The caller guarantees that aIndex is below the entry count; a negative one shows the defaults.
// Without mShowing, moving from entry 0 to entry 1 would write entry 1's values into entry 0,
// because mCurrent still names the old entry during the loop.
void TbConfig::Show(LONG aIndex) {
  const bool lPrevious = mShowing;
  mShowing = true;
  const Entry lShown = aIndex >= 0 ? mEntries[static_cast<size_t>(aIndex)] : DefaultEntry();
  for (const ParameterInfo& lInfo : kEntryParameters) {
    if (IsText(lInfo.mType)) {
      TbParameterRepository::SetParameter(lInfo.mIdentifier, lShown.mTexts[lInfo.mIdentifier],
                                          false);
    } else {
      TbParameterRepository::SetParameter(lInfo.mIdentifier, lShown.mValues[lInfo.mIdentifier],
                                          false);
    }
  }
  mCurrent = aIndex;
  TbParameterRepository::SetParameter(ID_CURRENT, static_cast<LONGLONG>(aIndex), false);
  // Restores the earlier value instead of false, so a nested call does not end the outer call's
  // protection.
  mShowing = lPrevious;
}

ULONG TbConfig::OnParameterSet(ULONG, ULONG aIdentifier, const TbString&, bool aNotifyOnly,
                               const TbString&, LONGLONG aValue, double) {
  if (mShowing || aNotifyOnly) return TB_RESULT_OK;
  if (aIdentifier == ID_CURRENT) {
    // With three entries, 2 is shown, 3 is refused, and -5 selects nothing, as -1 does.
    if (aValue >= static_cast<LONGLONG>(mEntries.size())) {
      return TB_CONFIG_FAIL("Device index is out of range", TB_RESULT_INVALID_ARGUMENT);
    }
    Show(aValue < 0 ? -1 : static_cast<LONG>(aValue));
    return TB_RESULT_OK;
  }
  // Without a selection there is no entry to receive the value, so the set is refused instead of
  // changing the displayed defaults.
  if (aIdentifier >= ID_ANSWER_TIMEOUT && aIdentifier <= ID_LAST && mCurrent < 0) {
    return TB_CONFIG_FAIL("No device selected", TB_RESULT_NO_SELECTED_ITEM);
  }
  return TB_RESULT_OK;
}

ULONG TbConfig::OnParameterChanged(ULONG, ULONG aIdentifier, const TbString&,
                                   const TbString& aValueText, LONGLONG aValue, double) {
  if (mShowing || mCurrent < 0) return TB_RESULT_OK;
  // Count and CurrentIndex describe the list and belong to no entry.
  if (aIdentifier < ID_ANSWER_TIMEOUT || aIdentifier > ID_LAST) return TB_RESULT_OK;
  Entry& lEntry = mEntries[static_cast<size_t>(mCurrent)];
  if (IsText(GetParameterType(aIdentifier))) {
    lEntry.mTexts[aIdentifier] = aValueText;
  } else {
    lEntry.mValues[aIdentifier] = aValue;
  }
  return TB_RESULT_OK;
}

// Selects the first match when several entries share a name; when none matches, the selection
// stays.
ULONG TbConfig::FindDeviceByName(const TbString& aName) {
  for (size_t i = 0; i < mEntries.size(); ++i) {
    if (mEntries[i].mTexts[ID_NAME] == aName) {
      Show(static_cast<LONG>(i));
      return TB_RESULT_OK;
    }
  }
  return TB_CONFIG_FAIL("Device not found", TB_RESULT_NOT_FOUND);
}

// The entry must be in the list before Show, which reads it by index.
ULONG TbConfig::AddDevice() {
  mEntries.push_back(DefaultEntry());
  StoreCount();
  Show(static_cast<LONG>(mEntries.size() - 1));
  return TB_RESULT_OK;
}

ULONG TbConfig::DeleteDevice() {
  if (mCurrent < 0) return TB_CONFIG_FAIL("No device selected", TB_RESULT_NO_SELECTED_ITEM);
  mEntries.erase(mEntries.begin() + mCurrent);
  StoreCount();
  const LONG lCount = static_cast<LONG>(mEntries.size());
  // The entry after the deleted one moves into its index and is selected. Deleting 1 of three
  // shows 1 again, now the former 2; deleting 2 shows 1; deleting a sole entry gives -1 and the
  // defaults.
  Show(mCurrent < lCount ? mCurrent : lCount - 1);
  return TB_RESULT_OK;
}

ULONG TbConfig::GoFirst() {
  if (mEntries.empty()) return TB_CONFIG_FAIL("No device in the list", TB_RESULT_NO_MORE_ITEM);
  Show(0);
  return TB_RESULT_OK;
}

ULONG TbConfig::GoLast() {
  if (mEntries.empty()) return TB_CONFIG_FAIL("No device in the list", TB_RESULT_NO_MORE_ITEM);
  Show(static_cast<LONG>(mEntries.size() - 1));
  return TB_RESULT_OK;
}

// Fails without a selection too, so a walk through the list starts with GoFirst. A failed move
// leaves the selection alone.
ULONG TbConfig::GoNext() {
  if (mCurrent < 0 || mCurrent + 1 >= static_cast<LONG>(mEntries.size())) {
    return TB_CONFIG_FAIL("No next device", TB_RESULT_NO_MORE_ITEM);
  }
  Show(mCurrent + 1);
  return TB_RESULT_OK;
}

ULONG TbConfig::GoPrevious() {
  // Covers both the first entry (0) and no selection (-1).
  if (mCurrent <= 0) return TB_CONFIG_FAIL("No previous device", TB_RESULT_NO_MORE_ITEM);
  Show(mCurrent - 1);
  return TB_RESULT_OK;
}

// Only sets the parameter; the range check and the switch of entry happen in OnParameterSet.
ULONG TbConfig::SetCurrentIndex(LONG aIndex) {
  return TbParameterRepository::SetParameter(ID_CURRENT, aIndex < 0 ? LONG{-1} : aIndex, false);
}

// Replaces the target's whole list and takes over the source's selection. The entries come first
// because StoreCount and Show read them.
ULONG TbConfig::CopyConfig(const TbConfig& aFrom, TbConfig& aTo) {
  if (&aFrom == &aTo) return TB_RESULT_OK;
  aTo.mEntries = aFrom.mEntries;
  aTo.StoreCount();
  aTo.Show(aFrom.mCurrent);
  return TB_RESULT_OK;
}
