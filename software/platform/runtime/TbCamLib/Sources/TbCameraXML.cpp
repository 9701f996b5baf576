// The camera's XML element and the base's share of it.
#include <string>
#include <vector>

#include "TbCameraInterface.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

const char* const ELEMENT_CAMERA = "camera";
const char* const ATTRIBUTE_NAME = "name";
const char* const ATTRIBUTE_TYPE = "type";

// The first identifier the repository hands out automatically: model parameters.
constexpr ULONG FIRST_AUTOMATIC_ID = 0x80000000u;

}  // namespace

ULONG TbCameraInterface::SaveToXML(TbXMLDocument& aDocument) const {
  while (aDocument.GotoElement(ELEMENT_CAMERA) == TB_RESULT_OK) {
    if (aDocument.DeleteElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  }
  if (aDocument.CreateElement(ELEMENT_CAMERA) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  TbString lModel;
  GetParameter(TB_CAMERA_MODEL, lModel);
  ULONG lResult = aDocument.SetAttribute(ATTRIBUTE_NAME, lModel);
  if (lResult == TB_RESULT_OK) lResult = aDocument.SetAttribute(ATTRIBUTE_TYPE, GetCameraClass());
  lResult = lResult != TB_RESULT_OK ? SetErrorInfo(aDocument) : InternalSave(aDocument);
  // Back to where the caller stood, from wherever a failing hook left the cursor.
  TbString lName;
  while (aDocument.GetName(lName) == TB_RESULT_OK && lName != ELEMENT_CAMERA) {
    if (aDocument.GotoParentElement() != TB_RESULT_OK) break;
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK && lResult == TB_RESULT_OK) {
    lResult = SetErrorInfo(aDocument);
  }
  return lResult;
}

ULONG TbCameraInterface::LoadFromXML(TbXMLDocument& aDocument) {
  if (aDocument.GotoElement(ELEMENT_CAMERA) != TB_RESULT_OK) {
    return SetErrorInfo("No camera settings in XML", TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, 0);
  }
  ULONG lResult = InternalLoad(aDocument);
  TbString lName;
  while (aDocument.GetName(lName) == TB_RESULT_OK && lName != ELEMENT_CAMERA) {
    if (aDocument.GotoParentElement() != TB_RESULT_OK) break;
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK && lResult == TB_RESULT_OK) {
    lResult = SetErrorInfo(aDocument);
  }
  return lResult;
}

// The base keeps only its own parameters: model parameters live in the model's members and
// element, so their repository entries are marked read-only (which the persistent repository
// skips) for the length of one save or load.
std::vector<std::pair<ULONG, ULONG>> TbCameraInterface::HideModelParameters() const {
  auto& lSelf = const_cast<TbCameraInterface&>(*this);
  std::vector<std::pair<ULONG, ULONG>> lSaved;
  const ULONG lCount = GetParameterCount();
  for (ULONG lIndex = 0; lIndex < lCount; ++lIndex) {
    if (GetIdentifier(lIndex) < FIRST_AUTOMATIC_ID) continue;
    const ULONG lAttributes = GetAttributesByIndex(lIndex);
    lSaved.emplace_back(lIndex, lAttributes);
    lSelf.SetAttributesByIndex(lIndex, lAttributes | TB_ATTRIBUTE_READ_ONLY);
  }
  return lSaved;
}

void TbCameraInterface::RestoreModelParameters(const std::vector<std::pair<ULONG, ULONG>>& aSaved) const {
  auto& lSelf = const_cast<TbCameraInterface&>(*this);
  for (const auto& lEntry : aSaved) lSelf.SetAttributesByIndex(lEntry.first, lEntry.second);
}

ULONG TbCameraInterface::InternalSave(TbXMLDocument& aDocument) const {
  const auto lSaved = HideModelParameters();
  const ULONG lResult = SaveParametersToXML(aDocument);
  RestoreModelParameters(lSaved);
  return lResult;
}

ULONG TbCameraInterface::InternalLoad(TbXMLDocument& aDocument) {
  const auto lSaved = HideModelParameters();
  const ULONG lResult = LoadParametersFromXML(aDocument);
  RestoreModelParameters(lSaved);
  return lResult;
}
