// The device list in an XML document: element "DeviceList", one "Device" per entry.
#include <cstdlib>
#include <string>

#include "TbAdapterID.h"
#include "TbAddressText.h"
#include "TbConfig.h"
#include "TbConfigEntries.h"
#include "TbXMLDocument.h"

using namespace tbconfig;

namespace {

constexpr const char* kListElement = "DeviceList";
constexpr const char* kEntryElement = "Device";
constexpr const char* kCurrentAttribute = "current";
constexpr const char* kIndexAttribute = "index";
constexpr ULONG kMaximumAdapters = 64;

// The adapter's position among those of aMode, or -1.
LONG AdapterIndex(ULONG aMode, const TbString& aIdentifier) {
  const TbAdapterID lWanted(aIdentifier);
  if (!lWanted.IsValid()) return -1;
  TbAdapterID lAdapter;
  for (ULONG i = 0; i < kMaximumAdapters && TbAdapterID::GetIdentifier(aMode, i, lAdapter); ++i) {
    if (lAdapter == lWanted) return static_cast<LONG>(i);
  }
  return -1;
}

// An adapter saved as index: the adapter at that position on this PC, when there is one.
void ReadAdapterIndex(TbXMLDocument& aDocument, TbConfig::Entry& aEntry) {
  const char* lName = kEntryParameters[TbConfig::ID_ADAPTER_ID - 2].mName;
  if (aDocument.GotoElement(lName) != TB_RESULT_OK) return;
  TbString lText;
  if (aDocument.GetAttribute(kIndexAttribute, lText) == TB_RESULT_OK) {
    char* lEnd = nullptr;
    const unsigned long lIndex = std::strtoul(lText.c_str_ascii(), &lEnd, 10);
    TbAdapterID lAdapter;
    if (lEnd != lText.c_str_ascii() && *lEnd == '\0' && lIndex < kMaximumAdapters &&
        TbAdapterID::GetIdentifier(static_cast<ULONG>(aEntry.mValues[TbConfig::ID_ACCESS_MODE]),
                                   static_cast<ULONG>(lIndex), lAdapter)) {
      aEntry.mTexts[TbConfig::ID_ADAPTER_ID] = lAdapter.GetIdentifier();
    }
  }
  aDocument.GotoParentElement();
}

// The name of the first field of a read entry that no dialog would have written, or null.
const char* RefusedField(const TbConfig::Entry& aEntry) {
  const char* lField =
      RefusedConnectionField(static_cast<ULONG>(aEntry.mValues[TbConfig::ID_ANSWER_TIMEOUT]),
                             static_cast<ULONG>(aEntry.mValues[TbConfig::ID_PACKET_SIZE]));
  if (lField != nullptr) return lField;
  // A numeric address whose numbers are no address (a host name is the resolver's to judge).
  const char* lAddress = aEntry.mTexts[TbConfig::ID_ADDRESS].c_str_ascii();
  UCHAR lOctets[4];
  if (lAddress[0] == '[' && !TbReadIPText(lAddress, lOctets)) return "Address";
  return nullptr;
}

// Reads one entry from the document's current element; 0, or the document's code when a
// present value does not convert. Missing values keep their defaults.
ULONG ReadEntry(TbXMLDocument& aDocument, TbConfig::Entry& aEntry) {
  for (const ParameterInfo& lInfo : kEntryParameters) {
    ULONG lResult = TB_RESULT_OK;
    if (IsText(lInfo.mType)) {
      lResult = aDocument.GetValue(lInfo.mName, aEntry.mTexts[lInfo.mIdentifier]);
    } else {
      ULONG lValue = 0;
      lResult = aDocument.GetValue(lInfo.mName, lValue);
      if (lResult == TB_RESULT_OK) aEntry.mValues[lInfo.mIdentifier] = lValue;
    }
    if (lResult != TB_RESULT_OK && lResult != TB_RESULT_NOT_FOUND) return lResult;
  }
  ReadAdapterIndex(aDocument, aEntry);
  return TB_RESULT_OK;
}

ULONG WriteEntry(TbXMLDocument& aDocument, const TbConfig::Entry& aEntry, bool aAdapterAsIndex) {
  ULONG lResult = aDocument.CreateElement(kEntryElement);
  for (const ParameterInfo& lInfo : kEntryParameters) {
    if (lResult != TB_RESULT_OK) return lResult;
    if (IsText(lInfo.mType)) {
      lResult = aDocument.CreateElement(lInfo.mName, aEntry.mTexts[lInfo.mIdentifier]);
      const LONG lIndex =
          aAdapterAsIndex && lInfo.mIdentifier == TbConfig::ID_ADAPTER_ID
              ? AdapterIndex(static_cast<ULONG>(aEntry.mValues[TbConfig::ID_ACCESS_MODE]),
                             aEntry.mTexts[lInfo.mIdentifier])
              : -1;
      if (lResult == TB_RESULT_OK && lIndex >= 0) {
        // The element just made is the last child.
        lResult = aDocument.GotoLastChild();
        if (lResult == TB_RESULT_OK) lResult = aDocument.SetAttribute(kIndexAttribute, INT{lIndex});
        if (lResult == TB_RESULT_OK) lResult = aDocument.GotoParentElement();
      }
    } else {
      lResult = aDocument.CreateElement(
          lInfo.mName, static_cast<ULONG>(aEntry.mValues[lInfo.mIdentifier]));
    }
  }
  if (lResult != TB_RESULT_OK) return lResult;
  return aDocument.GotoParentElement();
}

}  // namespace

ULONG TbConfig::LoadFromXML(TbXMLDocument& aDocument) {
  TbString lName;
  if (aDocument.GetName(lName) == TB_RESULT_STATE_ERROR) {
    // Never loaded: the caller handed a document bound to a file.
    const ULONG lResult = aDocument.LoadDocument();
    if (lResult != TB_RESULT_OK) return SetErrorInfo(aDocument);
  }
  if (aDocument.GotoElement(kListElement) != TB_RESULT_OK) {
    return SetErrorInfo("The configuration holds no device list", TB_RESULT_NOT_FOUND,
                        __FILE__, __LINE__, 0);
  }
  std::vector<Entry> lEntries;
  ULONG lResult = TB_RESULT_OK;
  const char* lRefused = nullptr;
  if (aDocument.GotoFirstChild() == TB_RESULT_OK) {
    do {
      TbString lChild;
      aDocument.GetName(lChild);
      if (lChild != kEntryElement) continue;
      Entry lEntry = DefaultEntry();
      lResult = ReadEntry(aDocument, lEntry);
      if (lResult != TB_RESULT_OK) break;
      lRefused = RefusedField(lEntry);
      if (lRefused != nullptr) break;
      lEntries.push_back(lEntry);
    } while (aDocument.GotoNextElement() == TB_RESULT_OK);
    aDocument.GotoParentElement();
  }
  LONG lCurrent = lEntries.empty() ? -1 : 0;
  TbString lCurrentText;
  if (lResult == TB_RESULT_OK && lRefused == nullptr &&
      aDocument.GetAttribute(kCurrentAttribute, lCurrentText) == TB_RESULT_OK) {
    char* lEnd = nullptr;
    const long lValue = std::strtol(lCurrentText.c_str_ascii(), &lEnd, 10);
    // -1 is what a list without a current entry saves; any other value must name an entry.
    if (lEnd != lCurrentText.c_str_ascii() && *lEnd == '\0' && lValue >= -1 &&
        lValue < static_cast<long>(lEntries.size())) {
      lCurrent = static_cast<LONG>(lValue);
    } else {
      lRefused = kCurrentAttribute;
    }
  }
  aDocument.GotoParentElement();
  if (lResult != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if (lRefused != nullptr) {
    return SetErrorInfo((std::string("Invalid ") + lRefused + " in the device list").c_str(),
                        TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, 0);
  }
  mEntries = std::move(lEntries);
  StoreCount();
  Show(lCurrent);
  return TB_RESULT_OK;
}

ULONG TbConfig::SaveToXML(TbXMLDocument& aDocument, bool aSaveAdapterAsIndex) const {
  if (aDocument.GotoElement(kListElement) == TB_RESULT_OK &&
      aDocument.DeleteElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  ULONG lResult = aDocument.CreateElement(kListElement);
  if (lResult == TB_RESULT_OK) lResult = aDocument.SetAttribute(kCurrentAttribute, INT{mCurrent});
  for (size_t i = 0; lResult == TB_RESULT_OK && i < mEntries.size(); ++i) {
    lResult = WriteEntry(aDocument, mEntries[i], aSaveAdapterAsIndex);
  }
  if (lResult == TB_RESULT_OK) lResult = aDocument.GotoParentElement();
  if (lResult != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}
