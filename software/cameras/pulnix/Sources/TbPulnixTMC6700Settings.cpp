// The TMC-6700CL's XML element, property pages and OnApply.
#include "MfcPropertySheet.h"
#include "TbGrabber.h"
#include "TbPulnixElement.h"
#include "TbPulnixKeys.h"
#include "TbPulnixPage.h"
#include "TbPulnixTMC6700.h"
#include "TbResultCodes.h"
#include "TbTMC6700CLPage.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

namespace {

// One constant serves both InternalSave and InternalLoad, so the name passed to the model-element
// helpers cannot differ between the two.
constexpr const char* DISPLAY_NAME = "Pulnix TMC-6700CL";

}  // namespace

// Writes the base class's settings, then a model element holding the scalar settings followed by
// three groups of numbered values. The first call that fails ends the save with its error, so a
// failed save can leave a partly written document. InternalLoad looks for the same keys and
// attributes, so a change to either has to be made in both.
ULONG TbPulnixTMC6700::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraLink::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  // The model element becomes the parent of everything written from here on; the last
  // GotoParentElement of this method leaves it again.
  lResult = tbpulnix::CreateModelElement(*this, aDocument, sKeyPulnixTMC6700, DISPLAY_NAME, "TMC-6700CL");
  if (lResult != TB_RESULT_OK) return lResult;
  // The || chain stops at the first element that cannot be created, and the later ones are then
  // not attempted.
  if (aDocument.CreateElement(sKeyRAMBank, mRAMBank) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyDirectShutterMode, mShutterMode) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyShutterDial, mShutterDial) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyManualDirectShutter, mManualDirectShutter) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyAsyncDirectShutter, mAsyncDirectShutter) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyGammaCorrection, mGammaCorrection) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyEdgeEnhancementMode, mEdgeEnhMode) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyEdgeEnhancementLevel, mEdgeEnhLevel) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyExternalWhiteBalance, mExternalWhiteBalance) != TB_RESULT_OK ||
      aDocument.CreateElement(sKeyADCRefTop, mADCReferenceTop) != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  // Three groups, each a child element told apart by its attribute.
  const auto lGroup = [&](const TbString& aName, const TbString& aAttribute, INT aCount, const TbString* aKeys,
                          auto aValueOf) {
    // An element created without a value becomes the current one, so the attribute and the values
    // below land inside it. One created with a value needs no step back, which is why a single
    // GotoParentElement closes the whole group.
    if (aDocument.CreateElement(aName) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    // From here on the group's element has been entered, so errors go through LeaveWithError
    // instead of plain SetErrorInfo.
    if (aDocument.SetAttribute(aAttribute, aCount) != TB_RESULT_OK) return tbpulnix::LeaveWithError(*this, aDocument);
    for (INT lAt = 0; lAt < aCount; ++lAt) {
      if (aDocument.CreateElement(aKeys[lAt], aValueOf(lAt)) != TB_RESULT_OK) {
        return tbpulnix::LeaveWithError(*this, aDocument);
      }
    }
    return aDocument.GotoParentElement() == TB_RESULT_OK ? TB_RESULT_OK : SetErrorInfo(aDocument);
  };
  // The manual and async groups share the element name sKeyManualPreset. Only the attribute name
  // separates them, sKeyQuantity for the manual group and sKeyAsyncPreset for the async one, and
  // LoadPresets depends on that difference to find the right group.
  if ((lResult = lGroup(sKeyManualPreset, sKeyQuantity, MANUAL_PRESETS, sKeyManualPresets,
                        [this](INT aAt) { return mManualShutterPreset[aAt]; })) != TB_RESULT_OK ||
      (lResult = lGroup(sKeyManualPreset, sKeyAsyncPreset, ASYNC_PRESETS, sKeyAsyncPresets,
                        [this](INT aAt) { return mAsyncShutterPreset[aAt]; })) != TB_RESULT_OK ||
      (lResult = lGroup(sKeyColorMatrixElement, sKeyQuantity, MATRIX_SIZE, sKeyColorMatrix,
                        [this](INT aAt) { return mColorMatrix[aAt]; })) != TB_RESULT_OK) {
    return lResult;
  }
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Finds one preset group by its attribute and passes each value to the matching setter. aCount is
// the attribute's text and must spell the count that InternalSave wrote, while aManual picks the
// loop count, the keys and the setter; the two arguments have to describe the same group.
ULONG TbPulnixTMC6700::LoadPresets(TbXMLDocument& aDocument, const TbString& aAttribute, const char* aCount,
                                   bool aManual) {
  if (aDocument.GotoElement(sKeyManualPreset, aAttribute, TbString(aCount)) != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  const ULONG lCount = aManual ? MANUAL_PRESETS : ASYNC_PRESETS;
  for (ULONG lAt = 0; lAt < lCount; ++lAt) {
    USHORT lValue = 0;
    if (aDocument.GetValue(aManual ? sKeyManualPresets[lAt] : sKeyAsyncPresets[lAt], lValue) != TB_RESULT_OK) {
      return tbpulnix::LeaveWithError(*this, aDocument);
    }
    // Keys are indexed from 0 but the setters number presets from 1, so the value under key 0 goes
    // to preset 1.
    const UCHAR lPreset = static_cast<UCHAR>(lAt + 1);
    const ULONG lResult =
        aManual ? SetManualShutterPreset(lPreset, lValue) : SetAsyncShutterPreset(lPreset, lValue);
    if (lResult != TB_RESULT_OK) {
      // The document itself is fine here, so it is only moved back out of the group and the
      // setter's own error code is returned.
      aDocument.GotoParentElement();
      return lResult;
    }
  }
  return aDocument.GotoParentElement() == TB_RESULT_OK ? TB_RESULT_OK : SetErrorInfo(aDocument);
}

// Loading goes through the setters' checks: a value the camera's registers cannot hold stops
// the load with the setter's error; the values before it are applied.
ULONG TbPulnixTMC6700::InternalLoad(TbXMLDocument& aDocument) {
  // The base class reads its settings before the model element is entered, in the same order as
  // InternalSave wrote them.
  ULONG lResult = TbCameraLink::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  if ((lResult = tbpulnix::EnterModelElement(*this, aDocument, sKeyPulnixTMC6700, DISPLAY_NAME)) != TB_RESULT_OK) {
    return lResult;
  }
  // Reads one value and hands it to its setter. The type of aValue decides how the text is read,
  // so UCHAR{0} or false at the call is there for its type; a successful read replaces it. When
  // the setter refuses, its recorded error is fetched and returned.
  const auto lLoad = [&](const TbString& aKey, auto aValue, auto aSetter) {
    if (aDocument.GetValue(aKey, aValue) != TB_RESULT_OK) return SetErrorInfo(aDocument);
    return aSetter(aValue) == TB_RESULT_OK ? TB_RESULT_OK : GetErrorInfo(nullptr);
  };
  // Values are applied one at a time in the order they were saved, and the chain ends at the first
  // failure. The texts "9" and "8" are the counts stored in the groups' attributes, and have to
  // follow MANUAL_PRESETS and ASYNC_PRESETS if those change.
  if ((lResult = lLoad(sKeyRAMBank, UCHAR{0}, [this](UCHAR aValue) { return SetRAMBank(aValue); })) != TB_RESULT_OK ||
      (lResult = lLoad(sKeyDirectShutterMode, false, [this](bool aValue) { return SetShutterMode(aValue); })) !=
          TB_RESULT_OK ||
      (lResult = lLoad(sKeyShutterDial, UCHAR{0}, [this](UCHAR aValue) { return SetShutterDial(aValue); })) !=
          TB_RESULT_OK ||
      (lResult = lLoad(sKeyManualDirectShutter, USHORT{0},
                       [this](USHORT aValue) { return SetManualDirectShutter(aValue); })) != TB_RESULT_OK ||
      (lResult = lLoad(sKeyAsyncDirectShutter, USHORT{0},
                       [this](USHORT aValue) { return SetAsyncDirectShutter(aValue); })) != TB_RESULT_OK ||
      (lResult = lLoad(sKeyGammaCorrection, false, [this](bool aValue) { return SetGammaCorrection(aValue); })) !=
          TB_RESULT_OK ||
      (lResult = lLoad(sKeyEdgeEnhancementMode, UCHAR{0}, [this](UCHAR aValue) { return SetEdgeEnhMode(aValue); })) !=
          TB_RESULT_OK ||
      (lResult = lLoad(sKeyEdgeEnhancementLevel, UCHAR{0},
                       [this](UCHAR aValue) { return SetEdgeEnhLevel(aValue); })) != TB_RESULT_OK ||
      (lResult = lLoad(sKeyExternalWhiteBalance, false,
                       [this](bool aValue) { return SetExternalWhiteBalance(aValue); })) != TB_RESULT_OK ||
      (lResult = lLoad(sKeyADCRefTop, UCHAR{0}, [this](UCHAR aValue) { return SetADCReferenceTop(aValue); })) !=
          TB_RESULT_OK ||
      (lResult = LoadPresets(aDocument, sKeyQuantity, "9", true)) != TB_RESULT_OK ||
      (lResult = LoadPresets(aDocument, sKeyAsyncPreset, "8", false)) != TB_RESULT_OK) {
    return lResult;
  }
  if (aDocument.GotoElement(sKeyColorMatrixElement, sKeyQuantity, TbString("9")) != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  // All coefficients are gathered before the single SetColorMatrix call, so one that is absent or
  // unreadable leaves the present matrix as it was.
  float lMatrix[MATRIX_SIZE];
  for (ULONG lAt = 0; lAt < MATRIX_SIZE; ++lAt) {
    if (aDocument.GetValue(sKeyColorMatrix[lAt], lMatrix[lAt]) != TB_RESULT_OK) {
      return tbpulnix::LeaveWithError(*this, aDocument);
    }
  }
  if (SetColorMatrix(lMatrix) != TB_RESULT_OK) {
    aDocument.GotoParentElement();
    return GetErrorInfo(nullptr);
  }
  // The first step leaves the color matrix element, the second the model element, which puts the
  // document back where the base class left it.
  if (aDocument.GotoParentElement() != TB_RESULT_OK || aDocument.GotoParentElement() != TB_RESULT_OK) {
    return SetErrorInfo(aDocument);
  }
  return TB_RESULT_OK;
}

// Adds the base class's pages, then a page filled from the camera's present settings and a plain
// information page. aSheet is cast unchecked, so it must point to a CPropertySheet.
ULONG TbPulnixTMC6700::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // The pages are built from this module's dialog resources, so its MFC state has to be current
  // before the first one is constructed.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  auto* lPage = new TbTMC6700CLPage(this);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // Turns the synchronization mode into the position in the page's mode list: 3 becomes 1, 2 stays
  // 2, and any other mode shows as 0. OnApply holds the reverse mapping, and the two must change
  // together.
  lPage->mModeIndex = lMode == 3 ? 1 : lMode == 2 ? 2 : 0;
  lPage->mDial = mShutterDial;
  lPage->mDirectShutter = mShutterMode ? 1 : 0;
  lPage->mEdgeMode = mEdgeEnhMode;
  lPage->mEdgeLevel = mEdgeEnhLevel;
  lPage->mGamma = mGammaCorrection ? 1 : 0;
  lPage->mExternalWhiteBalance = mExternalWhiteBalance ? 1 : 0;
  // The camera hands out a SHORT while the page's fields are exchanged as int. Starting from 0
  // means a read that leaves lValue alone shows as 0.
  const auto lGain = [this](USHORT aChannel) {
    SHORT lValue = 0;
    GetGain(aChannel, lValue);
    return static_cast<int>(lValue);
  };
  const auto lOffset = [this](USHORT aChannel) {
    SHORT lValue = 0;
    GetOffset(aChannel, lValue);
    return static_cast<int>(lValue);
  };
  // White balance is kept in two offset channels, so it is read with GetOffset like the color
  // offsets.
  lPage->mWhiteBalanceRed = lOffset(sWhiteBalanceRedOffsetIndex);
  lPage->mWhiteBalanceBlue = lOffset(sWhiteBalanceBlueOffsetIndex);
  lPage->mDSPGain = lGain(sDSPGainIndex);
  lPage->mRedOffset = lOffset(sRedOffsetIndex);
  lPage->mGreenOffset = lOffset(sGreenOffsetIndex);
  lPage->mBlueOffset = lOffset(sBlueOffsetIndex);
  lPage->mVCAGain = lGain(sVCAGainIndex);
  lPage->mADCOffset = lOffset(sADCOffsetIndex);
  lPage->mADCReferenceTop = mADCReferenceTop;
  lPage->mRAMBank = mRAMBank;
  for (ULONG lAt = 0; lAt < MATRIX_SIZE; ++lAt) lPage->mColorMatrix[lAt] = mColorMatrix[lAt];
  lPage->mManualDirectShutter = mManualDirectShutter;
  lPage->mAsyncDirectShutter = mAsyncDirectShutter;
  for (ULONG lAt = 0; lAt < MANUAL_PRESETS; ++lAt) lPage->mManualPresets[lAt] = mManualShutterPreset[lAt];
  for (ULONG lAt = 0; lAt < ASYNC_PRESETS; ++lAt) lPage->mAsyncPresets[lAt] = mAsyncShutterPreset[lAt];
  auto* lSheet = static_cast<CPropertySheet*>(aSheet);
  lSheet->AddPage(lPage);
  // OnApply compares against this pointer to tell the camera's own page from those the base class
  // added.
  mPage = lPage;
  lSheet->AddPage(new CPropertyPage(PULNIX_INFORMATION_PAGE));
  return TB_RESULT_OK;
}

// The page's values through the setters (the page has checked their ranges); mode index 2,
// external sync level-controlled, runs the shutter from dial 9.
ULONG TbPulnixTMC6700::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // Pages other than the one made in AddPropertyPage are the base class's to apply.
  if (aPropertyPage != mPage) return TbCameraLink::OnApply(aPropertyPage);
  // A multicast slave changes nothing and still reports success, so the sheet can close normally.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbTMC6700CLPage& lPage = *mPage;
  SetRAMBank(static_cast<UCHAR>(lPage.mRAMBank));
  SetGain(sVCAGainIndex, lPage.mVCAGain);
  SetADCReferenceTop(static_cast<UCHAR>(lPage.mADCReferenceTop));
  SetOffset(sADCOffsetIndex, lPage.mADCOffset);
  SetGain(sDSPGainIndex, lPage.mDSPGain);
  SetOffset(sRedOffsetIndex, lPage.mRedOffset);
  SetOffset(sGreenOffsetIndex, lPage.mGreenOffset);
  SetOffset(sBlueOffsetIndex, lPage.mBlueOffset);
  SetExternalWhiteBalance(lPage.mExternalWhiteBalance != 0);
  SetOffset(sWhiteBalanceBlueOffsetIndex, lPage.mWhiteBalanceBlue);
  SetOffset(sWhiteBalanceRedOffsetIndex, lPage.mWhiteBalanceRed);
  SetGammaCorrection(lPage.mGamma != 0);
  SetEdgeEnhMode(static_cast<UCHAR>(lPage.mEdgeMode));
  SetEdgeEnhLevel(static_cast<UCHAR>(lPage.mEdgeLevel));
  SetColorMatrix(lPage.mColorMatrix);
  // Reverse of the mapping in AddPropertyPage: index 1 gives mode 3, 2 gives 2 and 0 gives 0.
  SetSynchronizationMode(lPage.mModeIndex == 1 ? 3 : lPage.mModeIndex == 2 ? 2 : 0);
  // Must come before SetShutterDial reads the field. With 4 typed as the dial and mode index 2,
  // the camera gets 9, and the page's own field holds 9 as well.
  if (lPage.mModeIndex == 2) lPage.mDial = 9;
  SetShutterDial(static_cast<UCHAR>(lPage.mDial));
  SetShutterMode(lPage.mDirectShutter != 0);
  SetManualDirectShutter(lPage.mManualDirectShutter);
  SetAsyncDirectShutter(lPage.mAsyncDirectShutter);
  // Preset numbers start at 1 and the page's arrays at 0, so preset 1 takes mManualPresets[0].
  for (UCHAR lPreset = 1; lPreset <= MANUAL_PRESETS; ++lPreset) {
    SetManualShutterPreset(lPreset, lPage.mManualPresets[lPreset - 1]);
  }
  for (UCHAR lPreset = 1; lPreset <= ASYNC_PRESETS; ++lPreset) {
    SetAsyncShutterPreset(lPreset, lPage.mAsyncPresets[lPreset - 1]);
  }
  // A non-zero user-data word on the sheet asks to store without sending.
  CWnd* lSheet = mPage->GetParent();
  if (lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0) return TB_RESULT_OK;
  return LocalUpdate(false);
}
