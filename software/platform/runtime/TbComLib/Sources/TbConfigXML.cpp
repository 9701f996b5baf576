// The device list in an XML document: element "DeviceList", one "Device" per entry.
#include <cstdlib>

#include "TbConfig.h"
#include "TbConfigEntries.h"
#include "TbXMLDocument.h"

using namespace tbconfig;

namespace {

constexpr const char* kListElement = "DeviceList";
constexpr const char* kEntryElement = "Device";
constexpr const char* kCurrentAttribute = "current";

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
  return TB_RESULT_OK;
}

ULONG WriteEntry(TbXMLDocument& aDocument, const TbConfig::Entry& aEntry) {
  ULONG lResult = aDocument.CreateElement(kEntryElement);
  for (const ParameterInfo& lInfo : kEntryParameters) {
    if (lResult != TB_RESULT_OK) return lResult;
    if (IsText(lInfo.mType)) {
      lResult = aDocument.CreateElement(lInfo.mName, aEntry.mTexts[lInfo.mIdentifier]);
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
  if (aDocument.GotoFirstChild() == TB_RESULT_OK) {
    do {
      TbString lChild;
      aDocument.GetName(lChild);
      if (lChild != kEntryElement) continue;
      Entry lEntry = DefaultEntry();
      lResult = ReadEntry(aDocument, lEntry);
      if (lResult != TB_RESULT_OK) break;
      lEntries.push_back(lEntry);
    } while (aDocument.GotoNextElement() == TB_RESULT_OK);
    aDocument.GotoParentElement();
  }
  LONG lCurrent = lEntries.empty() ? -1 : 0;
  TbString lCurrentText;
  if (lResult == TB_RESULT_OK &&
      aDocument.GetAttribute(kCurrentAttribute, lCurrentText) == TB_RESULT_OK) {
    char* lEnd = nullptr;
    const long lValue = std::strtol(lCurrentText.c_str_ascii(), &lEnd, 10);
    if (lEnd != lCurrentText.c_str_ascii() && *lEnd == '\0' && lValue >= -1 &&
        lValue < static_cast<long>(lEntries.size())) {
      lCurrent = static_cast<LONG>(lValue);
    }
  }
  aDocument.GotoParentElement();
  if (lResult != TB_RESULT_OK) return SetErrorInfo(aDocument);
  mEntries = std::move(lEntries);
  StoreCount();
  Show(lCurrent);
  return TB_RESULT_OK;
}

ULONG TbConfig::SaveToXML(TbXMLDocument& aDocument, bool) const {
  if (aDocument.GotoElement(kListElement) == TB_RESULT_OK &&
      aDocument.DeleteElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  ULONG lResult = aDocument.CreateElement(kListElement);
  if (lResult == TB_RESULT_OK) lResult = aDocument.SetAttribute(kCurrentAttribute, INT{mCurrent});
  for (size_t i = 0; lResult == TB_RESULT_OK && i < mEntries.size(); ++i) {
    lResult = WriteEntry(aDocument, mEntries[i]);
  }
  if (lResult == TB_RESULT_OK) lResult = aDocument.GotoParentElement();
  if (lResult != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}
