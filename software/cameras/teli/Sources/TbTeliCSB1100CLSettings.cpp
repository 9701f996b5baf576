// The CSB cameras' own settings: their setters and getters, by name too, the XML element with
// its sixteen windows, and the two pages that show them.
#include <cstdio>
#include <string>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbTeli1100CLPage.h"
#include "TbTeliCSB1100CL.h"
#include "TbTeliKeys.h"
#include "TbTeliWindowingPage.h"
#include "TbXMLDocument.h"

using namespace tbteli;

// Puts the two limits behind aText, which must therefore end in a space, as in "Invalid horizontal
// offset, must be between 0 and 1279." Text beyond the buffer is cut off. The error carries the
// file and line of this function, not those of the setter that called it.
ULONG TbTeliCSB1100CL::OutOfRange(const char* aText, ULONG aMinimum, ULONG aMaximum) const {
  char lText[160];
  std::snprintf(lText, sizeof lText, "%s%lu and %lu.", aText, static_cast<unsigned long>(aMinimum),
                static_cast<unsigned long>(aMaximum));
  return SetErrorInfo(lText, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
}

// The setters in this file change only the object. The camera sees a new value when WriteSettings
// next sends the whole set.
ULONG TbTeliCSB1100CL::SetRollingShutter(bool aValue) {
  mRollingShutter = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::GetRollingShutter(bool& aValue) const {
  aValue = mRollingShutter;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::SetPixelCorrection(bool aValue) {
  mPixelCorrection = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::GetPixelCorrection(bool& aValue) const {
  aValue = mPixelCorrection;
  return TB_RESULT_OK;
}

// True stands for positive polarity, which WriteSettings sends as bit 1 of register 0x6A, beside
// the bit for the external modes.
ULONG TbTeliCSB1100CL::SetTriggerPolarity(bool aPositive) {
  mTriggerPositive = aPositive;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::GetTriggerPolarity(bool& aPositive) const {
  aPositive = mTriggerPositive;
  return TB_RESULT_OK;
}

// Gamma is a plain switch on these cameras, so its parameter is handled by the bool overloads
// under the shared gamma key.
ULONG TbTeliCSB1100CL::SetGammaCorrection(bool aValue) {
  mGamma = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::GetGammaCorrection(bool& aValue) const {
  aValue = mGamma;
  return TB_RESULT_OK;
}

// The only place that changes mCurrentWindow, and so the guard for all window accessors below:
// they index the arrays with it unchecked and rely on it staying below WINDOWS.
ULONG TbTeliCSB1100CL::SetCurrentWindow(UCHAR aWindow) {
  if (aWindow >= WINDOWS) {
    return SetErrorInfo("Invalid window index, must be between 0 and 15", TB_RESULT_INVALID_ARGUMENT, __FILE__,
                        __LINE__, 0);
  }
  mCurrentWindow = aWindow;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::GetCurrentWindow(UCHAR& aWindow) const {
  aWindow = mCurrentWindow;
  return TB_RESULT_OK;
}

// Acts on the window chosen last with SetCurrentWindow. Disabling a window keeps its size and
// offsets in the object, so enabling it again brings them back.
ULONG TbTeliCSB1100CL::SetWindowEnabled(bool aValue) {
  mWindowEnabled[mCurrentWindow] = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::GetWindowEnabled(bool& aValue) const {
  aValue = mWindowEnabled[mCurrentWindow];
  return TB_RESULT_OK;
}

// The range comes from the limits of the model: an offset of 1500 is refused on the 1100CL, which
// ends at 1279, and accepted on the 4000CL. Both limits themselves are valid values, and a refusal
// keeps the old offset.
ULONG TbTeliCSB1100CL::SetWindowOffsetX(USHORT aValue) {
  const TbCameraLimits& lLimits = GetLimits();
  if (aValue < lLimits.mMinOffsetX || aValue > lLimits.mMaxOffsetX) {
    return OutOfRange("Invalid horizontal offset, must be between ", lLimits.mMinOffsetX, lLimits.mMaxOffsetX);
  }
  mWindowOffsetX[mCurrentWindow] = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::GetWindowOffsetX(USHORT& aValue) const {
  aValue = mWindowOffsetX[mCurrentWindow];
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::SetWindowOffsetY(USHORT aValue) {
  const TbCameraLimits& lLimits = GetLimits();
  if (aValue < lLimits.mMinOffsetY || aValue > lLimits.mMaxOffsetY) {
    return OutOfRange("Invalid vertical offset, must be between ", lLimits.mMinOffsetY, lLimits.mMaxOffsetY);
  }
  mWindowOffsetY[mCurrentWindow] = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::GetWindowOffsetY(USHORT& aValue) const {
  aValue = mWindowOffsetY[mCurrentWindow];
  return TB_RESULT_OK;
}

// Width and offset are each checked against their own limits only. With a minimum size of 1, a
// width of 0 is refused, so switching a window off has to go through SetWindowEnabled.
ULONG TbTeliCSB1100CL::SetWindowSizeX(USHORT aValue) {
  const TbCameraLimits& lLimits = GetLimits();
  if (aValue < lLimits.mMinSizeX || aValue > lLimits.mMaxSizeX) {
    return OutOfRange("Invalid image width, must be between ", lLimits.mMinSizeX, lLimits.mMaxSizeX);
  }
  mWindowWidth[mCurrentWindow] = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::GetWindowSizeX(USHORT& aValue) const {
  aValue = mWindowWidth[mCurrentWindow];
  return TB_RESULT_OK;
}

// Same scheme as the width, with the vertical limits: at most 1024 lines on the 1100CL and 2048 on
// the 4000CL.
ULONG TbTeliCSB1100CL::SetWindowSizeY(USHORT aValue) {
  const TbCameraLimits& lLimits = GetLimits();
  if (aValue < lLimits.mMinSizeY || aValue > lLimits.mMaxSizeY) {
    return OutOfRange("Invalid image height, must be between ", lLimits.mMinSizeY, lLimits.mMaxSizeY);
  }
  mWindowHeight[mCurrentWindow] = aValue;
  return TB_RESULT_OK;
}

ULONG TbTeliCSB1100CL::GetWindowSizeY(USHORT& aValue) const {
  aValue = mWindowHeight[mCurrentWindow];
  return TB_RESULT_OK;
}

// The window flag goes to the current window, so a caller working by name has to set the current
// window first. The same holds for the offsets and sizes in the USHORT overload.
ULONG TbTeliCSB1100CL::SetParameter(const TbString& aName, bool aValue) {
  if (aName == sKeyRollingShutter) return SetRollingShutter(aValue);
  if (aName == sKeyDefectPixelCorrection) return SetPixelCorrection(aValue);
  if (aName == sKeyTriggerPolarity) return SetTriggerPolarity(aValue);
  if (aName == sKeyGammaCorrection) return SetGammaCorrection(aValue);
  if (aName == sKeyWindowEnabled) return SetWindowEnabled(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbTeliCSB1100CL::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == sKeyCurrentWindow) return SetCurrentWindow(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

// Names not matched here go to TbParameterRepository directly, whereas the bool and UCHAR
// overloads pass theirs to TbCameraLink.
ULONG TbTeliCSB1100CL::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName == sKeyWindowOffsetX) return SetWindowOffsetX(aValue);
  if (aName == sKeyWindowOffsetY) return SetWindowOffsetY(aValue);
  if (aName == sKeyWindowSizeX) return SetWindowSizeX(aValue);
  if (aName == sKeyWindowSizeY) return SetWindowSizeY(aValue);
  return TbParameterRepository::SetParameter(aName, aValue, false);
}

ULONG TbTeliCSB1100CL::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == sKeyRollingShutter) return GetRollingShutter(aValue);
  if (aName == sKeyDefectPixelCorrection) return GetPixelCorrection(aValue);
  if (aName == sKeyTriggerPolarity) return GetTriggerPolarity(aValue);
  if (aName == sKeyGammaCorrection) return GetGammaCorrection(aValue);
  if (aName == sKeyWindowEnabled) return GetWindowEnabled(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

ULONG TbTeliCSB1100CL::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == sKeyCurrentWindow) return GetCurrentWindow(aValue);
  return TbCameraLink::GetParameter(aName, aValue);
}

// Reads the geometry of the current window. As in the matching setter, other names are looked up
// in TbParameterRepository.
ULONG TbTeliCSB1100CL::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName == sKeyWindowOffsetX) return GetWindowOffsetX(aValue);
  if (aName == sKeyWindowOffsetY) return GetWindowOffsetY(aValue);
  if (aName == sKeyWindowSizeX) return GetWindowSizeX(aValue);
  if (aName == sKeyWindowSizeY) return GetWindowSizeY(aValue);
  return TbParameterRepository::GetParameter(aName, aValue);
}

// Both models save under the same key; the model name appears only in the error texts.
ULONG TbTeliCSB1100CL::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const std::string lModel = mModel.c_str_ascii();
  // An element left from an earlier save is removed first, so that saving twice into one document
  // does not leave two of them.
  if (aDocument.GotoElement(sKeyCSB1100CL) == TB_RESULT_OK) {
    if ((lResult = aDocument.DeleteElement()) != TB_RESULT_OK) {
      return SetErrorInfo(("Could not delete " + lModel + " tag.").c_str(), lResult, __FILE__, __LINE__, 0);
    }
  }
  if ((lResult = aDocument.CreateElement(sKeyCSB1100CL)) != TB_RESULT_OK) {
    return SetErrorInfo(("Could not create " + lModel + " tag.").c_str(), lResult, __FILE__, __LINE__, 0);
  }
  if (aDocument.CreateElement(sKeyRollingShutter, mRollingShutter) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyDefectPixelCorrection, mPixelCorrection) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyTriggerPolarity, mTriggerPositive) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyGammaCorrection, mGamma) != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  // Disabled windows are written too, because InternalLoad expects all sixteen ids and fails if
  // one is missing. The step back to the parent at the end of each round makes the next window a
  // sibling and not a child.
  for (UINT lWindow = 0; lWindow < WINDOWS; ++lWindow) {
    if (aDocument.CreateElement(sKeyWindow) != TB_RESULT_OK ||
        aDocument.SetAttribute(sKeyId, static_cast<ULONG>(lWindow)) != TB_RESULT_OK ||
        aDocument.SetAttribute(sKeyEnabled, static_cast<ULONG>(mWindowEnabled[lWindow] ? 1 : 0)) != TB_RESULT_OK ||
        aDocument.CreateElement(sKeyWidth, mWindowWidth[lWindow]) != TB_RESULT_OK ||
        aDocument.CreateElement(sKeyHeight, mWindowHeight[lWindow]) != TB_RESULT_OK ||
        aDocument.CreateElement(sKeyOffsetX, mWindowOffsetX[lWindow]) != TB_RESULT_OK ||
        aDocument.CreateElement(sKeyOffsetY, mWindowOffsetY[lWindow]) != TB_RESULT_OK ||
        aDocument.GotoParentElement() != TB_RESULT_OK) {
      return SetErrorInfo(aDocument);
    }
  }
  // Leaves the model's element, so that later output goes beside it.
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// "enabled" is an attribute of each window element, as saved.
ULONG TbTeliCSB1100CL::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  // A document without this element counts as corrupted; the settings do not fall back to
  // defaults.
  if (aDocument.GotoElement(sKeyCSB1100CL) != TB_RESULT_OK) {
    const std::string lText = "No settings for " + std::string(mModel.c_str_ascii()) + " in XML document.";
    return SetErrorInfo(lText.c_str(), TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, 0);
  }
  // These values are read straight into the members, so those read before a failure have already
  // been replaced.
  if (aDocument.GetValue(sKeyRollingShutter, mRollingShutter) != TB_RESULT_OK ||
      aDocument.GetValue(sKeyDefectPixelCorrection, mPixelCorrection) != TB_RESULT_OK ||
      aDocument.GetValue(sKeyTriggerPolarity, mTriggerPositive) != TB_RESULT_OK ||
      aDocument.GetValue(sKeyGammaCorrection, mGamma) != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  for (UINT lWindow = 0; lWindow < WINDOWS; ++lWindow) {
    char lId[8];
    std::snprintf(lId, sizeof lId, "%u", lWindow);
    // The window's values go into locals first. A window that cannot be read completely therefore
    // changes nothing, though the windows before it are already stored.
    TbString lEnabled;
    USHORT lWidth = 0;
    USHORT lHeight = 0;
    USHORT lOffsetX = 0;
    USHORT lOffsetY = 0;
    if (aDocument.GotoElement(sKeyWindow, sKeyId, TbString(lId)) != TB_RESULT_OK ||
        aDocument.GetAttribute(sKeyEnabled, lEnabled) != TB_RESULT_OK ||
        aDocument.GetValue(sKeyWidth, lWidth) != TB_RESULT_OK ||
        aDocument.GetValue(sKeyHeight, lHeight) != TB_RESULT_OK ||
        aDocument.GetValue(sKeyOffsetX, lOffsetX) != TB_RESULT_OK ||
        aDocument.GetValue(sKeyOffsetY, lOffsetY) != TB_RESULT_OK || aDocument.GotoParentElement() != TB_RESULT_OK) {
      return SetErrorInfo(aDocument);
    }
    // The flag is read as text: "1", as InternalSave writes it, or "true" enables the window, and
    // any other text disables it.
    const std::string lFlag = lEnabled.c_str_ascii();
    // SetCurrentWindow has to come first, as the other setters write to the window it selects.
    // Going through the setters applies the model's limits: a window 2048 wide, saved from a
    // 4000CL, is refused on an 1100CL, whose maximum is 1280. A complete load leaves window 15 as
    // the current one.
    if ((lResult = SetCurrentWindow(static_cast<UCHAR>(lWindow))) != TB_RESULT_OK ||
        (lResult = SetWindowEnabled(lFlag == "1" || lFlag == "true")) != TB_RESULT_OK ||
        (lResult = SetWindowOffsetX(lOffsetX)) != TB_RESULT_OK ||
        (lResult = SetWindowOffsetY(lOffsetY)) != TB_RESULT_OK || (lResult = SetWindowSizeX(lWidth)) != TB_RESULT_OK ||
        (lResult = SetWindowSizeY(lHeight)) != TB_RESULT_OK) {
      return lResult;
    }
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Adds the base class's pages, then the camera page and the windowing page, each filled with the
// present values before it joins the sheet.
ULONG TbTeliCSB1100CL::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__, 0);
  }
  // Needed before either page is constructed, so that MFC finds their dialog resources in this
  // module.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // The page is given the model's name and its highest gain, 16 or 255, as one page class serves
  // both models.
  auto* lPage = new TbTeli1100CLPage(this, mModel.c_str_ascii(), static_cast<UINT>(GetLimits().mMaxGain));
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // Maps synchronization modes 2 and 3 to the page's 1 and 2, and the rest to 0; OnApply reverses
  // it.
  lPage->mControlMode = lMode == 2 ? 1 : lMode == 3 ? 2 : 0;
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  lPage->mExposure = static_cast<UINT>(lExposure);
  lPage->mRollingShutter = mRollingShutter ? TRUE : FALSE;
  UCHAR lGain = 0;
  GetParameter(TB_CAMERA_GAIN + 1, lGain);
  lPage->mGain = lGain;
  lPage->mPixelCorrection = mPixelCorrection ? TRUE : FALSE;
  lPage->mTriggerPositive = mTriggerPositive ? TRUE : FALSE;
  lPage->mGamma = mGamma ? TRUE : FALSE;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  mCameraPage = lPage;
  auto* lWindows = new TbTeliWindowingPage(this, std::string(mModel.c_str_ascii()) + " Windowing");
  for (UINT lWindow = 0; lWindow < WINDOWS; ++lWindow) {
    // The fields are filled by position: enabled, width, height, offset X, offset Y. This is not
    // the register order in WriteSettings, where the offsets come first.
    lWindows->mWindows[lWindow] = {static_cast<BYTE>(mWindowEnabled[lWindow] ? 1 : 0), mWindowWidth[lWindow],
                                   mWindowHeight[lWindow], mWindowOffsetX[lWindow], mWindowOffsetY[lWindow]};
  }
  static_cast<CPropertySheet*>(aSheet)->AddPage(lWindows);
  // Both page pointers are kept, as OnApply recognises its pages by comparing addresses.
  mWindowingPage = lWindows;
  return TB_RESULT_OK;
}

// The camera page's values are stored in turn and the first refusal ends the apply with its
// error; the windowing page's records were range-checked by the page. They are sent at once
// unless the sheet only stores.
ULONG TbTeliCSB1100CL::OnApply(void* aPropertyPage) {
  // Null is ruled out first because the page pointers are null until AddPropertyPage has run and
  // would match a null argument.
  if (aPropertyPage == nullptr || (aPropertyPage != mCameraPage && aPropertyPage != mWindowingPage)) {
    return TbCameraLink::OnApply(aPropertyPage);
  }
  if (aPropertyPage == mCameraPage) {
    // On a slave the camera page's values are not even stored. For the windowing page it is
    // LocalUpdate that keeps a slave from writing.
    if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
    const TbTeli1100CLPage& lPage = *mCameraPage;
    // All setters have run by the time the loop checks the results. After a refusal the other
    // accepted values remain stored in the object, but nothing is sent to the camera.
    const ULONG lSteps[] = {
        SetSynchronizationMode(lPage.mControlMode == 1 ? 2 : lPage.mControlMode == 2 ? 3 : 0),
        SetExposureTime(lPage.mExposure),
        SetRollingShutter(lPage.mRollingShutter != 0),
        SetGain(1, static_cast<LONG>(lPage.mGain)),
        SetPixelCorrection(lPage.mPixelCorrection != 0),
        SetTriggerPolarity(lPage.mTriggerPositive != 0),
        SetGammaCorrection(lPage.mGamma != 0),
    };
    for (ULONG lResult : lSteps) {
      if (lResult != TB_RESULT_OK) return lResult;
    }
  } else {
    // Fills the arrays directly instead of going through the window setters, so the current window
    // stays as the user of the parameters left it.
    for (UINT lWindow = 0; lWindow < WINDOWS; ++lWindow) {
      const TbTeliWindowingPage::Window& lRecord = mWindowingPage->mWindows[lWindow];
      mWindowEnabled[lWindow] = lRecord.mEnabled != 0;
      mWindowWidth[lWindow] = lRecord.mWidth;
      mWindowHeight[lWindow] = lRecord.mHeight;
      mWindowOffsetX[lWindow] = lRecord.mOffsetX;
      mWindowOffsetY[lWindow] = lRecord.mOffsetY;
    }
  }
  if (tbcamlib::SheetStoresOnly(aPropertyPage)) return TB_RESULT_OK;
  // Sends the full set of registers whichever page was applied, so settings stored earlier without
  // being sent go out as well.
  return LocalUpdate(false);
}
