// The Photonfocus camera's XML element, by-name accessors and property page hooks.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbPhotonFocusCamera.h"
#include "TbPhotonFocusPage.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

namespace {

// The leading decimal digits of an attribute's text; 0 when there are none.
ULONG DecimalOf(const TbString& aText) {
  // Each digit shifts the value one decimal place: "12" gives 1, then 12. Parsing stops at the
  // first other character, so "12a" gives 12, while "-1" and " 5" give 0.
  const char* lText = aText.c_str_ascii();
  ULONG lValue = 0;
  for (; *lText >= '0' && *lText <= '9'; ++lText) lValue = lValue * 10 + static_cast<ULONG>(*lText - '0');
  return lValue;
}

}  // namespace

// Writes the base class's settings first, then one element for this camera with a nested LinLog
// group and, if it has tables, the LUT element. InternalLoad looks up the same names, so a setting
// added here needs its counterpart there.
ULONG TbPhotonFocusCamera::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const std::string lModel = mModelName.c_str_ascii();
  if ((lResult = tbcamlib::BeginElement(*this, aDocument, Name(PF_NAME_ELEMENT), lModel.c_str())) != TB_RESULT_OK) {
    return lResult;
  }
  // The chain stops at the first failure. Creating an element without a value, as for the LinLog
  // group, makes it the current one, so the four values land inside it and GotoParentElement has
  // to close it.
  if (aDocument.CreateElement(Name(PF_NAME_LINE_PAUSE), mLinePause) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_HIGH_GAIN), mHighGainActive) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_LUT_ENABLED), mLUTEnabled) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_CLOCK_SOURCE), mClockSource) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_CLOCK_INVERT), mClockInvert) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_SKIM), mSkim) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_CONSTANT_FRAME_RATE), mConstantFrameRate) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_LINLOG_GROUP)) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_LINLOG), mLinLog) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_LINLOG2L), mLinLog2L) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_LINLOG2H), mLinLog2H) != TB_RESULT_OK ||
      aDocument.CreateElement(Name(PF_NAME_LINLOG2F), mLinLog2F) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  // InternalLoad applies the same count test, so a camera without tables neither writes nor
  // expects a LUT element.
  if (mLUTCount > 0 && (lResult = SaveTables(aDocument)) != TB_RESULT_OK) return lResult;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The "LUT" element with every table that holds data, ending back at the camera element.
ULONG TbPhotonFocusCamera::SaveTables(TbXMLDocument& aDocument) const {
  // The quantity is the camera's table count, not the number of tables written. With 4 tables of
  // which 0 and 2 are valid, it says 4 and two table elements follow.
  if (aDocument.CreateElement(Name(PF_NAME_LUT)) != TB_RESULT_OK ||
      aDocument.SetAttribute(Name(PF_NAME_QUANTITY), mLUTCount) != TB_RESULT_OK ||
      aDocument.SetAttribute(Name(PF_NAME_ACTIVE), mActiveLUT) != TB_RESULT_OK ||
      aDocument.SetAttribute(Name(PF_NAME_NON_VOLATILE), mNonVolatileLUT ? "true" : "false") != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  for (ULONG lTable = 0; lTable < mLUTCount; ++lTable) {
    // Gaps are harmless to the reader because each table carries its index as an attribute.
    if (!mLUTValid[lTable]) continue;
    if (aDocument.CreateElement(Name(PF_NAME_TABLE)) != TB_RESULT_OK ||
        aDocument.SetAttribute(Name(PF_NAME_QUANTITY), "1024") != TB_RESULT_OK ||
        aDocument.SetAttribute(Name(PF_NAME_INDEX), lTable) != TB_RESULT_OK) {
      return SetErrorInfo(aDocument);
    }
    // Fetched once per table, since the loop below creates one element per byte.
    const TbString lEntry = Name(PF_NAME_ENTRY);
    for (UCHAR lByte : mLUTData[lTable]) {
      if (aDocument.CreateElement(lEntry, lByte) != TB_RESULT_OK) {
        // The error is recorded before the document moves, so that it describes the failed
        // creation and not the step back.
        const ULONG lCode = SetErrorInfo(aDocument);
        aDocument.GotoParentElement();
        return lCode;
      }
    }
    if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Values pass through the setters as they are read, so a failure part way leaves the earlier ones
// in force. Only the tables are collected first and taken over as a whole, in LoadTables.
ULONG TbPhotonFocusCamera::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aDocument.GotoElement(Name(PF_NAME_ELEMENT)) != TB_RESULT_OK) {
    const std::string lText = "Inexistent " + std::string(mModelName.c_str_ascii()) + " tag";
    return SetErrorInfo(lText.c_str(), aDocument.GetErrorInfo(nullptr), __FILE__, __LINE__, GetLastError());
  }
  USHORT lPause = 0;
  if (aDocument.GetValue(Name(PF_NAME_LINE_PAUSE), lPause) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  // A refused value is the camera's error, not the document's, so the camera's own error code is
  // returned. The flags below do the same.
  if (SetLinePause(lPause) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  // The order must match the consecutive name numbers starting at PF_NAME_HIGH_GAIN: entry 2 is
  // read under PF_NAME_HIGH_GAIN + 2 and goes to SetClockSource. Inserting a flag in only one of
  // the two lists would send values to the wrong setters.
  ULONG (TbPhotonFocusCamera::*const lFlags[])(bool) = {
      &TbPhotonFocusCamera::SetHighGainActive, &TbPhotonFocusCamera::SetLUTEnabled,
      &TbPhotonFocusCamera::SetClockSource,    &TbPhotonFocusCamera::SetClockInvert,
      &TbPhotonFocusCamera::SetSkim,           &TbPhotonFocusCamera::SetConstantFrameRate};
  for (ULONG lAt = 0; lAt < 6; ++lAt) {
    bool lValue = false;
    if (aDocument.GetValue(Name(PF_NAME_HIGH_GAIN + lAt), lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    if ((this->*lFlags[lAt])(lValue) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  }
  if (aDocument.GotoElement(Name(PF_NAME_LINLOG_GROUP)) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  USHORT lLinLog = 0, lLow = 0, lHigh = 0;
  float lPercent = 0.0f;
  // All four values are read and the group is left before the first setter runs, so a missing one
  // changes none of them.
  if (aDocument.GetValue(Name(PF_NAME_LINLOG), lLinLog) != TB_RESULT_OK ||
      aDocument.GetValue(Name(PF_NAME_LINLOG2L), lLow) != TB_RESULT_OK ||
      aDocument.GetValue(Name(PF_NAME_LINLOG2H), lHigh) != TB_RESULT_OK ||
      aDocument.GetValue(Name(PF_NAME_LINLOG2F), lPercent) != TB_RESULT_OK ||
      aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  SetLinLog(lLinLog);
  SetLinLog2L(lLow);
  SetLinLog2H(lHigh);
  SetLinLog2F(lPercent);
  if (mLUTCount > 0 && (lResult = LoadTables(aDocument)) != TB_RESULT_OK) return lResult;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// The tables of the "LUT" element, at most as many as the camera has, ending back at the
// camera element. A table index or an active table beyond the camera's tables is a corrupted
// file: nothing of the tables is taken.
ULONG TbPhotonFocusCamera::LoadTables(TbXMLDocument& aDocument) {
  const std::string lCorrupted = "Invalid LUT index in " + std::string(mModelName.c_str_ascii()) + " tag";
  TbString lQuantity, lActive, lNonVolatile;
  if (aDocument.GotoElement(Name(PF_NAME_LUT)) != TB_RESULT_OK ||
      aDocument.GetAttribute(Name(PF_NAME_QUANTITY), lQuantity) != TB_RESULT_OK ||
      aDocument.GetAttribute(Name(PF_NAME_ACTIVE), lActive) != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  // Checked before any table is read. With 2 tables, an active index of "2" is already out of
  // range.
  const ULONG lActiveLUT = DecimalOf(lActive);
  if (lActiveLUT >= mLUTCount) {
    aDocument.GotoParentElement();
    return SetErrorInfo(lCorrupted.c_str(), TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, 0);
  }
  // Optional: when the attribute is absent the flag becomes false. It has to be read here, while
  // the LUT element is still the current one.
  const bool lVolatileGiven = aDocument.GetAttribute(Name(PF_NAME_NON_VOLATILE), lNonVolatile) == TB_RESULT_OK;
  // A quantity of 8 on a camera with 4 tables reads at most 4. Text without leading digits gives
  // 0, so no table is read, yet the active index is still taken.
  const ULONG lCount = std::min(mLUTCount, DecimalOf(lQuantity));
  // Work goes into copies that start from the present tables, so an error below leaves the members
  // untouched and tables the document doesn't mention keep their contents.
  std::array<Table, LUT_TABLES> lData = mLUTData;
  std::array<bool, LUT_TABLES> lValid = mLUTValid;
  // Remembers whether the document really moved down a level, because the way back at the end
  // depends on it.
  const bool lEntered = lCount > 0 && aDocument.GotoFirstChild() == TB_RESULT_OK;
  bool lHasChild = lEntered;
  for (ULONG lRead = 0; lHasChild && lRead < lCount; ++lRead) {
    TbString lIndexText;
    if (aDocument.GetAttribute(Name(PF_NAME_INDEX), lIndexText) != TB_RESULT_OK) {
      const ULONG lCode = SetErrorInfo(aDocument);
      aDocument.GotoParentElement();
      aDocument.GotoParentElement();
      return lCode;
    }
    const ULONG lIndex = DecimalOf(lIndexText);
    // This index subscripts the arrays below. Two steps up lead from the table through the LUT
    // element to the camera element.
    if (lIndex >= mLUTCount) {
      aDocument.GotoParentElement();
      aDocument.GotoParentElement();
      return SetErrorInfo(lCorrupted.c_str(), TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, 0);
    }
    lValid[lIndex] = true;
    // A table with fewer than LUT_SIZE entries keeps its former bytes beyond them, and if an index
    // occurs twice the later table overwrites the earlier.
    if (aDocument.GotoFirstChild() == TB_RESULT_OK) {
      ULONG lByte = 0;
      do {
        UCHAR lValue = 0;
        if (aDocument.GetValue(lValue) != TB_RESULT_OK) {
          const ULONG lCode = SetErrorInfo(aDocument);
          // One level deeper than the index errors: from entry to table, to LUT, to camera
          // element.
          aDocument.GotoParentElement();
          aDocument.GotoParentElement();
          aDocument.GotoParentElement();
          return lCode;
        }
        lData[lIndex][lByte++] = lValue;
      } while (lByte < LUT_SIZE && aDocument.GotoNextElement() == TB_RESULT_OK);
      // Back to the table level, so that GotoNextElement below finds the next table and not
      // another entry.
      aDocument.GotoParentElement();
    }
    lHasChild = aDocument.GotoNextElement() == TB_RESULT_OK;
  }
  // The first step leaves the table level and is taken only if it was entered; the second leaves
  // the LUT element. An empty LUT element therefore needs just one.
  if ((lEntered && aDocument.GotoParentElement() != TB_RESULT_OK) || aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  // Members change only from here on, after the last step that can fail, so active index, flag,
  // data and validity always come from the same successful load.
  mActiveLUT = lActiveLUT;
  mNonVolatileLUT = lVolatileGiven && lNonVolatile == TbString("true");
  mLUTData = lData;
  mLUTValid = lValid;
  return TB_RESULT_OK;
}
