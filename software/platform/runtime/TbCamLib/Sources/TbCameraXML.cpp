// The camera's XML element and the base's share of it.
#include <string>
#include <vector>

#include "TbCameraInterface.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

const char* const ELEMENT_CAMERA = "camera";
const char* const ATTRIBUTE_NAME = "name";
const char* const ATTRIBUTE_TYPE = "type";

// The first identifier the repository hands out automatically: model parameters.
constexpr ULONG FIRST_AUTOMATIC_ID = 0x80000000u;

}  // namespace

void TbCameraInterface::GetElementKey(TbString& aName, TbString& aType) const {
  aName = TbString();
  aType = TbString();
  GetParameter(TB_CAMERA_MODEL, aType);
  // The device entry's name; empty while the device never connected or for a camera made
  // without a grabber (a camera kept only for its settings).
  if (mGrabber != nullptr) {
    GetGrabber().GetDevice().GetConfig().GetParameter(ULONG{TbConfig::ID_NAME}, aName);
  }
}

// Enters the first "camera" child of the current element with this camera's name and type.
ULONG TbCameraInterface::GotoOwnElement(TbXMLDocument& aDocument) const {
  TbString lName;
  TbString lType;
  GetElementKey(lName, lType);
  if (aDocument.GotoFirstChild() != TB_RESULT_OK) return TB_RESULT_NOT_FOUND;
  do {
    TbString lElement;
    TbString lHasName;
    TbString lHasType;
    if (aDocument.GetName(lElement) == TB_RESULT_OK && lElement == ELEMENT_CAMERA &&
        aDocument.GetAttribute(ATTRIBUTE_NAME, lHasName) == TB_RESULT_OK && lHasName == lName &&
        aDocument.GetAttribute(ATTRIBUTE_TYPE, lHasType) == TB_RESULT_OK && lHasType == lType) {
      return TB_RESULT_OK;
    }
  } while (aDocument.GotoNextElement() == TB_RESULT_OK);
  aDocument.GotoParentElement();
  return TB_RESULT_NOT_FOUND;
}

// Back to the element that held the camera's element, from wherever a failing hook left the
// cursor inside it.
static ULONG LeaveCameraElement(TbXMLDocument& aDocument) {
  TbString lName;
  while (aDocument.GetName(lName) == TB_RESULT_OK && lName != ELEMENT_CAMERA) {
    if (aDocument.GotoParentElement() != TB_RESULT_OK) break;
  }
  return aDocument.GotoParentElement();
}

ULONG TbCameraInterface::SaveToXML(TbXMLDocument& aDocument) const {
  // Other devices' and other models' elements stay; only this camera's own is replaced.
  if (GotoOwnElement(aDocument) == TB_RESULT_OK && aDocument.DeleteElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  if (aDocument.CreateElement(ELEMENT_CAMERA) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  TbString lName;
  TbString lType;
  GetElementKey(lName, lType);
  ULONG lResult = aDocument.SetAttribute(ATTRIBUTE_NAME, lName);
  if (lResult == TB_RESULT_OK) lResult = aDocument.SetAttribute(ATTRIBUTE_TYPE, lType);
  lResult = lResult != TB_RESULT_OK ? SetErrorInfo(aDocument) : InternalSave(aDocument);
  if (LeaveCameraElement(aDocument) != TB_RESULT_OK && lResult == TB_RESULT_OK) {
    lResult = SetErrorInfo(aDocument);
  }
  return lResult;
}

ULONG TbCameraInterface::LoadFromXML(TbXMLDocument& aDocument) {
  if (GotoOwnElement(aDocument) != TB_RESULT_OK) {
    return SetErrorInfo("No camera settings in XML", TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, 0);
  }
  ULONG lResult = InternalLoad(aDocument);
  if (LeaveCameraElement(aDocument) != TB_RESULT_OK && lResult == TB_RESULT_OK) {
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
