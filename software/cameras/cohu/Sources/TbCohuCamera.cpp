/*
 * Keeps a Cohu camera's settings in step with the device, the property page and the XML document.
 * The constructor sets defaults, then ReadCamera replaces those the camera answers for. Later
 * changes are stored by the setters and go out together when LocalUpdate calls SendSettings, ahead
 * of the base class update. The window position lives in mOffsetX and mOffsetY, and the exposure
 * helpers translate between microseconds, the camera's index and the page's list index. On a
 * multicast slave neither the constructor nor an update exchanges settings with the camera.
 */
#include "TbCohuCamera.h"

#include <cstdio>
#include <new>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbCameraUpdate.h"
#include "TbCohuPage.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelElement.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

const TbString sKey7700("cohu_7700");
const TbString sKey7800("cohu_7800");
const TbString sKeyOffsetX("offset_x");
const TbString sKeyOffsetY("offset_y");

// Exposure time in µs of each camera index.
constexpr ULONG EXPOSURES_7700[] = {39, 72, 105, 170, 300, 565, 1100, 2150, 4250, 8400, 16800};
// Indices 0 to 2 all stand for 2 µs, so a time does not lead back to one index; CameraIndexOf
// settles on index 2.
constexpr ULONG EXPOSURES_7800[] = {2, 2, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 4000, 8000, 16666, 33333};
constexpr UINT COUNT_7700 = sizeof EXPOSURES_7700 / sizeof EXPOSURES_7700[0];
constexpr UINT COUNT_7800 = sizeof EXPOSURES_7800 / sizeof EXPOSURES_7800[0];
// The 7800's page lists its times from index 2 on.
constexpr UINT PAGE_FIRST_7800 = 2;

}  // namespace

// The nothrow form yields null when the allocation fails, which is what the constructor tests for.
CohuCam* TbCohuCamera::NewProtocol(TbDevice& aDevice, bool a7700) {
  return new (std::nothrow) CohuCam(aDevice, TbString("8N1-9600"), a7700);
}

TbCohuCamera::TbCohuCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool a7700, MakeProtocol aMake)
    : TbCameraLink(aGrabber, aLimits, true, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mOffsetX(0),
      mOffsetY(0),
      m7700(a7700),
      mPage(nullptr) {
  // An error left by the base constructor ends the work here; going on would lose it, since the
  // last step clears the error info.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  mCohu.reset(aMake(GetGrabber().GetDevice(), a7700));
  // Without its protocol the camera does no camera I/O, and the host is told.
  if (mCohu == nullptr) {
    SetErrorInfo("Not enough Memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, 0);
    return;
  }
  // The defaults have to come before ReadCamera, which overwrites them where the camera gave an
  // answer.
  SetTapQuantity(1);
  SetImageType(1);
  SetFrameRate(0.5);
  if (m7700) {
    SetPixelType(0x10002);
    SetExposureTime(39);
    TbCameraLink::SetOffsetY(0);
    SetSizeX(GetLimits().mMaxSizeX);
  } else {
    SetPixelType(0x10001);
    SetExposureTime(2);
  }
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  // While this constructor runs, virtual calls stop at TbCohuCamera, so ReadCamera cannot reach an
  // override in a series class.
  ReadCamera();
  // A value that could not be read is no failed construction: its default stands and the error is
  // dropped.
  ClearErrorInfo();
}

TbCohuCamera::~TbCohuCamera() = default;

// Each value is taken only from an answer that came and parsed; a failed read leaves its
// default.
void TbCohuCamera::ReadCamera() {
  bool lContinuous = true;
  if (!m7700) {
    bool lFirst = false;
    bool lSecond = false;
    mCohu->GetTrigger(lFirst, lSecond);
  }
  // Mode 0 is free-run and mode 3 external sync, the same pair the page offers.
  if (mCohu->GetContinuous(lContinuous) == TB_RESULT_OK) SetSynchronizationMode(lContinuous ? 0 : 3);
  if (m7700) {
    SetExposureTime(16800);
  } else {
    UCHAR lIndex = 0;
    // An index beyond the camera's table keeps the exposure.
    if (mCohu->GetExposureTime(lIndex) == TB_RESULT_OK && lIndex < COUNT_7800) SetExposureTime(EXPOSURES_7800[lIndex]);
  }
  USHORT lOffsetX = 0;
  USHORT lOffsetY = 0;
  USHORT lWidth = 0;
  USHORT lHeight = 0;
  if (mCohu->GetWindowing(lOffsetX, lOffsetY, lWidth, lHeight) == TB_RESULT_OK) {
    if (m7700) {
      SetOffsetY(lOffsetY);
      // Undoes the rounding of SendSettings: a size of 100 goes out as 104 lines, the camera's
      // first and last line then differ by 103, and (103 - 1) / 4 * 4 gives 100 again.
      SetSizeY(static_cast<USHORT>(static_cast<USHORT>(lHeight - 1) / 4 * 4));
    } else {
      SetOffsetXOf(lOffsetX);
      SetOffsetY(lOffsetY);
      SetSizeX(lWidth);
      SetSizeY(lHeight);
    }
  }
  USHORT lValue = 0;
  if (mCohu->GetGain(lValue) == TB_RESULT_OK) SetGain(1, lValue);
  if (mCohu->GetOffset(lValue) == TB_RESULT_OK) SetOffset(1, lValue);
}

ULONG TbCohuCamera::NoProtocol() const {
  return SetErrorInfo("Not enough Memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, 0);
}

// Maps any time to an index of the series' table. The 7700 takes the first entry not below the
// time, so 100 µs becomes 105 at index 2, and anything above 8400 ends at the last entry. The 7800
// takes the last entry not above it, so 300 µs becomes 200 at index 8, and times under 5 stay at
// index 2.
UCHAR TbCohuCamera::CameraIndexOf(ULONG aMicroseconds) const {
  if (m7700) {
    for (UINT lIndex = 0; lIndex < COUNT_7700 - 1; ++lIndex) {
      if (EXPOSURES_7700[lIndex] >= aMicroseconds) return static_cast<UCHAR>(lIndex);
    }
    return COUNT_7700 - 1;
  }
  UINT lIndex = PAGE_FIRST_7800;
  while (lIndex + 1 < COUNT_7800 && EXPOSURES_7800[lIndex + 1] <= aMicroseconds) ++lIndex;
  return static_cast<UCHAR>(lIndex);
}

// For the 7800 CameraIndexOf never goes below 2, so the result cannot be negative: 300 µs is
// camera index 8 and page index 6.
int TbCohuCamera::PageIndexOf(ULONG aMicroseconds) const {
  return m7700 ? CameraIndexOf(aMicroseconds) : CameraIndexOf(aMicroseconds) - static_cast<int>(PAGE_FIRST_7800);
}

// Goes from a list entry back to its time. An index outside the list, such as the -1 of a combo
// box without a selection, gives the first time, 39 or 2 µs.
ULONG TbCohuCamera::PageExposureOf(int aIndex) const {
  const ULONG* lList = m7700 ? EXPOSURES_7700 : EXPOSURES_7800 + PAGE_FIRST_7800;
  const int lCount = static_cast<int>(m7700 ? COUNT_7700 : COUNT_7800 - PAGE_FIRST_7800);
  return aIndex >= 0 && aIndex < lCount ? lList[aIndex] : lList[0];
}

// The range is checked first, so a refused value leaves mOffsetX as it was. The base class gets 0
// because the camera already cuts out the window; the same offset in the grabber would shift the
// picture a second time.
ULONG TbCohuCamera::SetOffsetXOf(USHORT aValue) {
  const TbCameraLimits& lLimits = GetLimits();
  if (aValue < lLimits.mMinOffsetX || aValue > lLimits.mMaxOffsetX) {
    char lText[128];
    std::snprintf(lText, sizeof lText, "Invalid horizontal offset, must be between %lu and %lu.",
                  static_cast<unsigned long>(lLimits.mMinOffsetX), static_cast<unsigned long>(lLimits.mMaxOffsetX));
    return SetErrorInfo(lText, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mOffsetX = aValue;
  return TbCameraLink::SetOffsetX(0);
}

ULONG TbCohuCamera::SetOffsetY(USHORT aValue) {
  const TbCameraLimits& lLimits = GetLimits();
  if (aValue < lLimits.mMinOffsetY || aValue > lLimits.mMaxOffsetY) {
    char lText[128];
    std::snprintf(lText, sizeof lText, "Invalid vertical offset, must be between %lu and %lu.",
                  static_cast<unsigned long>(lLimits.mMinOffsetY), static_cast<unsigned long>(lLimits.mMaxOffsetY));
    return SetErrorInfo(lText, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mOffsetY = aValue;
  return TbCameraLink::SetOffsetY(0);
}

// Answers from the member, because the base class's parameter holds 0 whatever the window is.
ULONG TbCohuCamera::GetOffsetY(USHORT& aValue) const {
  aValue = mOffsetY;
  return TB_RESULT_OK;
}

ULONG TbCohuCamera::GetProductID(TbString& aProductID) const {
  if (mCohu == nullptr) return NoProtocol();
  return mCohu->GetProductID(aProductID);
}

ULONG TbCohuCamera::ResetCamera() {
  if (mCohu == nullptr) return NoProtocol();
  return mCohu->ResetCamera();
}

// Needs mCohu, which LocalUpdate checks beforehand. From the window on, the first command that
// fails ends the sequence and its code is returned; the commands before it have already reached
// the camera.
ULONG TbCohuCamera::SendSettings() const {
  mCohu->ResetCamera();
  USHORT lSizeX = 0;
  USHORT lSizeY = 0;
  GetSizeX(lSizeX);
  GetSizeY(lSizeY);
  USHORT lOffsetX = mOffsetX;
  if (m7700) GetParameter(TB_CAMERA_OFFSET_X, lOffsetX);
  // The 7700 takes whole groups of four lines and one more.
  const USHORT lHeight = m7700 ? static_cast<USHORT>(lSizeY / 4 * 4 + 4) : lSizeY;
  // On the 7700 a size of 100 is sent as 104 lines, and the largest, 1003, as 1004, the camera's
  // last line.
  ULONG lResult = mCohu->SetWindowing(lOffsetX, mOffsetY, lSizeX, lHeight);
  if (lResult != TB_RESULT_OK) return lResult;
  // The 7700's gain and offset go past 255.
  USHORT lGain = 0;
  USHORT lOffset = 0;
  if (m7700) {
    GetGain(1, lGain);
    GetParameter(TB_CAMERA_OFFSET + 1, lOffset);
  } else {
    UCHAR lByte = 0;
    GetParameter(TB_CAMERA_GAIN + 1, lByte);
    lGain = lByte;
    GetParameter(TB_CAMERA_OFFSET + 1, lByte);
    lOffset = lByte;
  }
  if ((lResult = mCohu->SetGain(lGain)) != TB_RESULT_OK) return lResult;
  if ((lResult = mCohu->SetOffset(lOffset)) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  if ((lResult = mCohu->SetExposureTime(CameraIndexOf(lExposure))) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The 7700 closes the sequence with ApplyChanges. The 7800 has its trigger set instead, and only
  // for external sync, once continuous mode is off.
  if (m7700) {
    if ((lResult = mCohu->SetContinuous(lMode == 0)) != TB_RESULT_OK) return lResult;
    return mCohu->ApplyChanges();
  }
  if (lMode == 0) return mCohu->SetContinuous(true);
  if (lMode == 3) {
    if ((lResult = mCohu->SetContinuous(false)) != TB_RESULT_OK) return lResult;
    return mCohu->SetTrigger(true, true);
  }
  return TB_RESULT_OK;
}

ULONG TbCohuCamera::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  if (mCohu == nullptr) return NoProtocol();
  return SendSettings();
}

// LocalUpdate runs while the arguments are evaluated, so the camera has its commands before the
// helper can start the base class update through the lambda.
ULONG TbCohuCamera::InternalUpdate(bool aFlag) const {
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), 0,
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}

// Writes the base class's part first, then the series' element with the offsets. Only the 7800
// stores offset_x, and InternalLoad expects exactly this layout. The last step returns to the
// parent element, so that whatever is written next does not land inside this one.
ULONG TbCohuCamera::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const char* lName = m7700 ? "Cohu 7700" : "Cohu 7800";
  if ((lResult = tbcamlib::BeginElement(*this, aDocument, m7700 ? sKey7700 : sKey7800, lName)) != TB_RESULT_OK) {
    return lResult;
  }
  if ((!m7700 && aDocument.CreateElement(sKeyOffsetX, mOffsetX) != TB_RESULT_OK) ||
      aDocument.CreateElement(sKeyOffsetY, mOffsetY) != TB_RESULT_OK || aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

ULONG TbCohuCamera::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  const char* lName = m7700 ? "Cohu 7700" : "Cohu 7800";
  if ((lResult = tbcamlib::EnterElement(*this, aDocument, m7700 ? sKey7700 : sKey7800, lName)) != TB_RESULT_OK) {
    return lResult;
  }
  USHORT lValue = 0;
  if (!m7700) {
    if (aDocument.GetValue(sKeyOffsetX, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    // Loaded offsets pass through the checking setters, so a value outside the limits fails the
    // load instead of being stored.
    if ((lResult = SetOffsetXOf(lValue)) != TB_RESULT_OK) return lResult;
  }
  if (aDocument.GetValue(sKeyOffsetY, lValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  if ((lResult = SetOffsetY(lValue)) != TB_RESULT_OK) return lResult;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

ULONG TbCohuCamera::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__, 0);
  }
  ULONG lExposure = 0;
  const ULONG lRead = GetExposureTime(lExposure);
  if (m7700 && lRead != TB_RESULT_OK) return lRead;
  // Has to precede Make: the dialog templates are registered under this module's state, and the
  // page must be created with that state current.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbCohuPage* lPage = TbCohuPage::Make(this, m7700);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  lPage->mControlMode = lMode == 3 ? 1 : 0;
  lPage->mExposure = PageIndexOf(lExposure);
  USHORT lValue = 0;
  if (m7700) {
    GetGain(1, lValue);
    lPage->mGain = lValue;
    GetParameter(TB_CAMERA_OFFSET + 1, lValue);
    lPage->mOffset = lValue;
  } else {
    UCHAR lByte = 0;
    GetParameter(TB_CAMERA_GAIN + 1, lByte);
    lPage->mGain = lByte;
    GetParameter(TB_CAMERA_OFFSET + 1, lByte);
    lPage->mOffset = lByte;
  }
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Remembered so that OnApply can tell this page from those of the base class.
  mPage = lPage;
  return TB_RESULT_OK;
}

// Passes foreign pages on to the base class. For its own page it stores the four values through
// the setters, then either stops there, if the sheet only stores, or sends everything to the
// camera at once.
ULONG TbCohuCamera::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr || aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  SetGain(1, static_cast<LONG>(mPage->mGain));
  SetOffset(1, static_cast<LONG>(mPage->mOffset));
  SetSynchronizationMode(mPage->mControlMode == 1 ? 3 : 0);
  SetExposureTime(PageExposureOf(mPage->mExposure));
  if (tbcamlib::SheetStoresOnly(mPage)) return TB_RESULT_OK;
  return LocalUpdate(false);
}
