/*
 * Keeps named camera parameters in an XML document, one "model_parameter" element each, with the
 * name and the value as attributes. Saving turns each value into text according to the parameter's
 * type, and loading parses it by the same type, so the type itself is not stored. Both functions
 * work from the document's current element, return to the parent after each parameter and stop at
 * the first error.
 */
#include "TbSIParameters.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "TbParameterTypes.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace tbsi {

namespace {

const TbString sElement("model_parameter");
const TbString sName("name");
const TbString sValue("value");

// The parameter's value as text: "true"/"false", a decimal integer, or a real number's shortest
// round-trip text.
ULONG ValueText(const TbCameraLink& aCamera, const TbString& aName, std::string& aText) {
  const ULONG lType = aCamera.GetParameterType(aName);
  ULONG lResult = TB_RESULT_OK;
  if (lType == TB_PARAMETER_BOOL) {
    bool lValue = false;
    lResult = aCamera.GetParameter(aName, lValue);
    aText = lValue ? "true" : "false";
  } else if (IsFloatingPointType(lType)) {
    double lValue = 0.0;
    lResult = aCamera.GetParameter(aName, lValue);
    // The value is narrowed back to float before formatting, so that 0.1f is written as "0.1" and
    // not with the extra digits of its double form. to_chars adds no terminator, hence the pointer
    // range in assign.
    if (lType == TB_PARAMETER_FLOAT) {
      char lDigits[32];
      const auto lEnd = std::to_chars(lDigits, lDigits + sizeof lDigits, static_cast<float>(lValue));
      aText.assign(lDigits, lEnd.ptr);
    } else {
      char lDigits[32];
      const auto lEnd = std::to_chars(lDigits, lDigits + sizeof lDigits, lValue);
      aText.assign(lDigits, lEnd.ptr);
    }
  } else if (IsIntegerType(lType)) {
    LONGLONG lValue = 0;
    lResult = aCamera.GetParameter(aName, lValue);
    aText = std::to_string(lValue);
  } else {
    TbString lValue;
    lResult = aCamera.GetParameter(aName, lValue);
    aText = lValue.c_str_ascii();
  }
  return lResult;
}

// Sets the parameter from its text; 9 for a text that is no value of its type.
ULONG SetFromText(TbCameraLink& aCamera, const TbString& aName, const std::string& aText) {
  const ULONG lType = aCamera.GetParameterType(aName);
  const char* lBegin = aText.data();
  const char* lEnd = aText.data() + aText.size();
  if (lType == TB_PARAMETER_BOOL) {
    // Only the exact lower-case words that ValueText writes are accepted; "TRUE" or "1" is
    // refused.
    if (aText != "true" && aText != "false") return TB_RESULT_CORRUPTED_FILE;
    return aCamera.SetParameter(aName, aText == "true", false);
  }
  if (IsFloatingPointType(lType)) {
    double lValue = 0.0;
    const auto lParsed = std::from_chars(lBegin, lEnd, lValue);
    // The whole text must be used up: "1.5x" parses as 1.5 but stops before the end and is
    // refused. Empty text, a leading space or a plus sign fails as well.
    if (lParsed.ec != std::errc() || lParsed.ptr != lEnd) return TB_RESULT_CORRUPTED_FILE;
    return aCamera.SetParameter(aName, lValue, false);
  }
  if (IsIntegerType(lType)) {
    LONGLONG lValue = 0;
    // Digits beyond the 64-bit range are reported as an error by from_chars and refused like
    // malformed text.
    const auto lParsed = std::from_chars(lBegin, lEnd, lValue);
    if (lParsed.ec != std::errc() || lParsed.ptr != lEnd) return TB_RESULT_CORRUPTED_FILE;
    return aCamera.SetParameter(aName, lValue, false);
  }
  return aCamera.SetParameter(aName, TbString(aText.c_str()), false);
}

}  // namespace

ULONG SaveNamedParameters(const TbCameraLink& aCamera, TbXMLDocument& aDocument,
                          std::initializer_list<const TbString*> aNames) {
  for (const TbString* lName : aNames) {
    std::string lText;
    const ULONG lResult = ValueText(aCamera, *lName, lText);
    if (lResult != TB_RESULT_OK) return lResult;
    const TbString lValue(lText.c_str());
    // An element found under this name is deleted before the new one is created, so saving again
    // into the same document replaces the value instead of adding a second entry.
    if (aDocument.GotoElement(sElement, sName, *lName) == TB_RESULT_OK && aDocument.DeleteElement() != TB_RESULT_OK) {
      return aCamera.SetErrorInfo(aDocument);
    }
    if (aDocument.CreateElement(sElement) != TB_RESULT_OK) return aCamera.SetErrorInfo(aDocument);
    const bool lWritten = aDocument.SetAttribute(sName, *lName) == TB_RESULT_OK &&
                          aDocument.SetAttribute(sValue, lValue) == TB_RESULT_OK;
    // GotoParentElement stands first so that it runs even when an attribute could not be written;
    // otherwise the next element would be created inside this one.
    if (aDocument.GotoParentElement() != TB_RESULT_OK || !lWritten) return aCamera.SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

ULONG LoadNamedParameters(TbCameraLink& aCamera, TbXMLDocument& aDocument,
                          std::initializer_list<const TbString*> aNames) {
  for (const TbString* lName : aNames) {
    // A parameter without an element keeps its current value, so documents that lack some names
    // still load.
    if (aDocument.GotoElement(sElement, sName, *lName) != TB_RESULT_OK) continue;
    TbString lValue;
    const bool lRead = aDocument.GetAttribute(sValue, lValue) == TB_RESULT_OK;
    // The step back to the parent comes before the read result is judged, for the same reason as
    // in saving.
    if (aDocument.GotoParentElement() != TB_RESULT_OK || !lRead) return aCamera.SetErrorInfo(aDocument);
    const ULONG lResult = SetFromText(aCamera, *lName, lValue.c_str_ascii());
    // SetFromText returns this code without recording a message, so the error text is set here;
    // other codes are passed on as they are.
    if (lResult == TB_RESULT_CORRUPTED_FILE) {
      return aCamera.SetErrorInfo("Invalid model parameter value in XML", lResult, __FILE__, __LINE__, 0);
    }
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

}  // namespace tbsi
