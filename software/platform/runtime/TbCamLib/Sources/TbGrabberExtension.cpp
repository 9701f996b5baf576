/*
 * Moves a set of named parameters between an extension and another parameter repository, and from
 * the extension to the device. CopyFrom takes over names, types, ranges and values, creating what
 * the extension lacks, while CopyTo writes back only values the target knows and lets be written.
 * SaveToDevice hands the whole extension to the grabber it belongs to, and fails if there is none.
 */
#include "TbGrabberExtension.h"

#include "TbGrabber.h"
#include "TbResultCodes.h"

TbGrabberExtension::TbGrabberExtension(ULONG aType)
    : TbParameterRepository("Grabber extension", aType), mType(aType) {}

TbGrabberExtension::~TbGrabberExtension() = default;

ULONG TbGrabberExtension::CopyFrom(const TbParameterRepository& aBlock) {
  const ULONG lCount = aBlock.GetParameterCount();
  for (ULONG lIndex = 0; lIndex < lCount; ++lIndex) {
    const TbString lName = aBlock.GetParameterNameByIndex(lIndex);
    const ULONG lType = aBlock.GetParameterTypeByIndex(lIndex);
    const ULONG lIdentifier = aBlock.GetIdentifier(lIndex);
    ULONG lResult = TB_RESULT_OK;
    // Ranged values copy alike whatever their number type.
    auto lCopyRanged = [&](auto aZero) -> ULONG {
      decltype(aZero) lMinimum = aZero;
      decltype(aZero) lMaximum = aZero;
      decltype(aZero) lValue = aZero;
      ULONG lStep = aBlock.GetParameterRangeByIndex(lIndex, lMinimum, lMaximum);
      if (lStep == TB_RESULT_OK) lStep = aBlock.GetParameterByIndex(lIndex, lValue);
      if (lStep != TB_RESULT_OK) return SetErrorInfo(aBlock);
      // A parameter that already exists keeps its own range and only takes the value. Copying
      // stops at the first failure, and parameters copied before it stay changed.
      if (!HasParameter(lName)) {
        lStep = AddParameter(lName, lType, lMinimum, lMaximum, lIdentifier, lValue);
        if (lStep != TB_RESULT_OK) return lStep;
      }
      return SetParameter(lName, lValue, false);
    };
    if (IsIntegerType(lType)) {
      lResult = lCopyRanged(LONGLONG{0});
    } else if (IsFloatingPointType(lType)) {
      lResult = lCopyRanged(0.0);
    } else {
      TbString lValue;
      if (aBlock.GetParameterByIndex(lIndex, lValue) != TB_RESULT_OK) return SetErrorInfo(aBlock);
      if (!HasParameter(lName)) {
        lResult = AddParameter(lName, lType, lIdentifier, lValue);
        if (lResult != TB_RESULT_OK) return lResult;
      }
      lResult = SetParameter(lName, lValue, false);
    }
    if (lResult != TB_RESULT_OK) return lResult;
    const TbString& lDescription = aBlock.GetParameterDescriptionByIndex(lIndex);
    // An empty description in the source leaves the present one in place.
    if (!lDescription.empty()) SetParameterDescription(lName, lDescription);
  }
  return TB_RESULT_OK;
}

ULONG TbGrabberExtension::CopyTo(TbParameterRepository& aBlock) const {
  const ULONG lCount = GetParameterCount();
  for (ULONG lIndex = 0; lIndex < lCount; ++lIndex) {
    const TbString lName = GetParameterNameByIndex(lIndex);
    // Skipping unknown and read-only parameters lets a target with fewer parameters take what it
    // can without failing the copy.
    if (!aBlock.HasParameter(lName)) continue;
    if ((aBlock.GetAttributes(lName) & TB_ATTRIBUTE_READ_ONLY) != 0) continue;
    const ULONG lType = GetParameterTypeByIndex(lIndex);
    ULONG lResult = TB_RESULT_OK;
    if (IsIntegerType(lType)) {
      LONGLONG lValue = 0;
      GetParameterByIndex(lIndex, lValue);
      lResult = aBlock.SetParameter(lName, lValue, false);
    } else if (IsFloatingPointType(lType)) {
      double lValue = 0.0;
      GetParameterByIndex(lIndex, lValue);
      lResult = aBlock.SetParameter(lName, lValue, false);
    } else {
      TbString lValue;
      GetParameterByIndex(lIndex, lValue);
      lResult = aBlock.SetParameter(lName, lValue, false);
    }
    if (lResult != TB_RESULT_OK) return SetErrorInfo(aBlock);
  }
  return TB_RESULT_OK;
}

ULONG TbGrabberExtension::SaveToDevice() {
  if (mGrabber == nullptr) {
    return SetErrorInfo("The extension belongs to no grabber", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  }
  // The grabber's error is copied here, so the caller can read it from the extension.
  if (mGrabber->SetExtension(*this) != TB_RESULT_OK) return SetErrorInfo(*mGrabber);
  return TB_RESULT_OK;
}
