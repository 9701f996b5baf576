// The TVP5145 camera by name, in its "video_decoder" element and on its pages.
#include <cstring>

#include "MfcPropertySheet.h"
#include "MfcResources.h"
#include "TbCamVideoDecoder.h"
#include "TbModelElement.h"
#include "TbPropertySheet.h"
#include "TbRS170ImageSettings.h"
#include "TbRS170Page.h"
#include "TbRS170Status.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

// Apart from kElement and kRegister, these strings serve twice: as the names the SetParameter and
// GetParameter overloads compare against, and as the keys InternalSave writes and InternalLoad
// looks up. Changing one changes both the calls by name and the saved documents.
const TbString kElement("video_decoder");
const TbString kVideoSource("video_source");
const TbString kVideoMode("video_mode");
const TbString kOperatingMode("operating_mode");
const TbString kColorKiller("color_killer");
// InternalLoad treats a missing key as an error, so documents already saved load only while this
// exact spelling is kept.
const TbString kThreshold("color_killer_treshold");
const TbString kLuminanceFilter("luminance_filter");
const TbString kTrapFilter("trap_filter_select");
const TbString kBrightness("brightness");
const TbString kSaturation("color_saturation");
const TbString kHue("hue");
const TbString kContrast("contrast");
const TbString kAutoCropping("auto_cropping");
const TbString kRegister("tvp5145_register");

// The pages' index of an operating mode or colour killer mode (0, 2, 3), and back.
int IndexOfMode(UCHAR aMode) { return aMode == 0 ? 0 : aMode - 1; }
// The value 1 is never produced: index 0 gives 0, 1 gives 2 and 2 gives 3. A negative index, as
// when nothing is selected, also gives 0.
UCHAR ModeOfIndex(int aIndex) { return static_cast<UCHAR>(aIndex <= 0 ? 0 : aIndex + 1); }

}  // namespace

// The C++ type of the value picks the overload, so a hue passed as UCHAR finds no match here and
// goes to the base class. The base class gets every name this overload does not list.
ULONG TbCamVideoDecoder::SetParameter(const TbString& aName, UCHAR aValue) {
  if (aName == kVideoSource) return SetVideoSource(aValue, false);
  if (aName == kVideoMode) return SetVideoMode(aValue);
  if (aName == kOperatingMode) return SetOperatingMode(aValue);
  if (aName == kColorKiller) return SetColorKiller(aValue);
  if (aName == kLuminanceFilter) return SetLuminanceFilter(aValue);
  if (aName == kTrapFilter) return SetTrapFilterSelect(aValue);
  if (aName == kBrightness) return SetBrightness(aValue);
  if (aName == kSaturation) return SetColorSaturation(aValue);
  if (aName == kContrast) return SetContrast(aValue);
  return TbCameraInterface::SetParameter(aName, aValue, false);
}

// Mirrors the UCHAR setter name for name. A new parameter needs a line in both, and one each in
// InternalSave and InternalLoad if it is to be kept in documents.
ULONG TbCamVideoDecoder::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (aName == kVideoSource) return GetVideoSource(aValue);
  if (aName == kVideoMode) return GetVideoMode(aValue);
  if (aName == kOperatingMode) return GetOperatingMode(aValue);
  if (aName == kColorKiller) return GetColorKiller(aValue);
  if (aName == kLuminanceFilter) return GetLuminanceFilter(aValue);
  if (aName == kTrapFilter) return GetTrapFilterSelect(aValue);
  if (aName == kBrightness) return GetBrightness(aValue);
  if (aName == kSaturation) return GetColorSaturation(aValue);
  if (aName == kContrast) return GetContrast(aValue);
  return TbCameraInterface::GetParameter(aName, aValue);
}

// The threshold and the hue travel as char rather than UCHAR; the load and save code keeps the
// same split.
ULONG TbCamVideoDecoder::SetParameter(const TbString& aName, char aValue) {
  if (aName == kThreshold) return SetColorKillerThreshold(aValue);
  if (aName == kHue) return SetHue(aValue);
  return TbCameraInterface::SetParameter(aName, aValue, false);
}

ULONG TbCamVideoDecoder::GetParameter(const TbString& aName, char& aValue) const {
  if (aName == kThreshold) return GetColorKillerThreshold(aValue);
  if (aName == kHue) return GetHue(aValue);
  return TbCameraInterface::GetParameter(aName, aValue);
}

ULONG TbCamVideoDecoder::SetParameter(const TbString& aName, bool aValue) {
  if (aName == kAutoCropping) return SetAutoCropping(aValue);
  return TbCameraInterface::SetParameter(aName, aValue, false);
}

ULONG TbCamVideoDecoder::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == kAutoCropping) return GetAutoCropping(aValue);
  return TbCameraInterface::GetParameter(aName, aValue);
}

// "tvp5145_register": the chip register in the high byte, the data in the low byte.
ULONG TbCamVideoDecoder::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName != kRegister) return TbCameraInterface::SetParameter(aName, aValue, false);
  // Without register access nothing is written, and the result already recorded in this object is
  // returned.
  if (mRegisters == nullptr) return GetErrorInfo(nullptr);
  // For example, 0x0A80 writes the data 0x80 to chip register 0x0A.
  return WriteChip(static_cast<UCHAR>(aValue >> 8), static_cast<UCHAR>(aValue & 0xFF));
}

// For the register, aValue is both input and output: the caller puts the register number in the
// high byte, and the byte read replaces the low one. With 0x0A00 passed in and 0x80 read, it
// becomes 0x0A80. If the read fails, aValue is left as it was.
ULONG TbCamVideoDecoder::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName != kRegister) return TbCameraInterface::GetParameter(aName, aValue);
  if (mRegisters == nullptr) return GetErrorInfo(nullptr);
  UCHAR lByte = 0;
  const ULONG lResult = mRegisters->Read(GetGrabber(), CHIP_ADDRESS, static_cast<UCHAR>(aValue >> 8), lByte);
  if (lResult != TB_RESULT_OK) return lResult;
  aValue = static_cast<USHORT>((aValue & 0xFF00) | lByte);
  return TB_RESULT_OK;
}

// The base class writes its part first, and InternalLoad reads in the same order. The decoder's
// own values then go into one element, after which the document is moved back to the parent so
// that the next writer starts at the level it expects.
ULONG TbCamVideoDecoder::InternalSave(TbXMLDocument& aDocument) const {
  ULONG lResult = TbCameraInterface::InternalSave(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  lResult = tbcamlib::BeginElement(*this, aDocument, kElement, "Video Decoder");
  if (lResult != TB_RESULT_OK) return lResult;
  UCHAR lValue = 0;
  char lSigned = 0;
  // Once a write has failed, later calls do nothing, so the first error is the one returned. The
  // auto parameter keeps the value's own type, so UCHAR, char and bool each reach CreateElement as
  // themselves.
  const auto lWrite = [&](const TbString& aKey, auto aValue) {
    if (lResult == TB_RESULT_OK && aDocument.CreateElement(aKey, aValue) != TB_RESULT_OK) {
      lResult = SetErrorInfo(aDocument);
    }
  };
  // The comma operator makes the getter finish before lWrite copies the value. All the lines share
  // lValue and lSigned, so each getter must stay directly before its write.
  GetVideoSource(lValue), lWrite(kVideoSource, lValue);
  GetVideoMode(lValue), lWrite(kVideoMode, lValue);
  GetOperatingMode(lValue), lWrite(kOperatingMode, lValue);
  GetColorKiller(lValue), lWrite(kColorKiller, lValue);
  GetColorKillerThreshold(lSigned), lWrite(kThreshold, lSigned);
  GetLuminanceFilter(lValue), lWrite(kLuminanceFilter, lValue);
  GetTrapFilterSelect(lValue), lWrite(kTrapFilter, lValue);
  GetBrightness(lValue), lWrite(kBrightness, lValue);
  GetColorSaturation(lValue), lWrite(kSaturation, lValue);
  GetHue(lSigned), lWrite(kHue, lSigned);
  GetContrast(lValue), lWrite(kContrast, lValue);
  lWrite(kAutoCropping, mAutoCropping);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Values are applied one by one as they are read, not collected first. If a key is missing or a
// setter refuses its value, loading stops there and the settings already applied stay in force.
ULONG TbCamVideoDecoder::InternalLoad(TbXMLDocument& aDocument) {
  ULONG lResult = TbCameraInterface::InternalLoad(aDocument);
  if (lResult != TB_RESULT_OK) return lResult;
  lResult = tbcamlib::EnterElement(*this, aDocument, kElement, "Video Decoder");
  if (lResult != TB_RESULT_OK) return lResult;
  // Reads one key and hands it to its setter, whose result becomes lResult. After any failure the
  // remaining calls neither read nor set anything.
  const auto lLoad = [&](const TbString& aKey, auto aSet) {
    if (lResult != TB_RESULT_OK) return;
    UCHAR lValue = 0;
    if (aDocument.GetValue(aKey, lValue) != TB_RESULT_OK) {
      lResult = SetErrorInfo(aDocument);
      return;
    }
    lResult = aSet(lValue);
  };
  // The same for char values; GetValue is given a char here to match the type InternalSave wrote.
  const auto lLoadSigned = [&](const TbString& aKey, auto aSet) {
    if (lResult != TB_RESULT_OK) return;
    char lValue = 0;
    if (aDocument.GetValue(aKey, lValue) != TB_RESULT_OK) {
      lResult = SetErrorInfo(aDocument);
      return;
    }
    lResult = aSet(lValue);
  };
  lLoad(kVideoSource, [this](UCHAR aValue) { return SetVideoSource(aValue, false); });
  lLoad(kVideoMode, [this](UCHAR aValue) { return SetVideoMode(aValue); });
  lLoad(kOperatingMode, [this](UCHAR aValue) { return SetOperatingMode(aValue); });
  lLoad(kColorKiller, [this](UCHAR aValue) { return SetColorKiller(aValue); });
  lLoadSigned(kThreshold, [this](char aValue) { return SetColorKillerThreshold(aValue); });
  lLoad(kLuminanceFilter, [this](UCHAR aValue) { return SetLuminanceFilter(aValue); });
  lLoad(kTrapFilter, [this](UCHAR aValue) { return SetTrapFilterSelect(aValue); });
  lLoad(kBrightness, [this](UCHAR aValue) { return SetBrightness(aValue); });
  lLoad(kSaturation, [this](UCHAR aValue) { return SetColorSaturation(aValue); });
  lLoadSigned(kHue, [this](char aValue) { return SetHue(aValue); });
  lLoad(kContrast, [this](UCHAR aValue) { return SetContrast(aValue); });
  if (lResult != TB_RESULT_OK) return lResult;
  // Read into a local first, so that mAutoCropping changes only when the value was really found.
  bool lCropping = false;
  if (aDocument.GetValue(kAutoCropping, lCropping) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  mAutoCropping = lCropping;
  if (aDocument.GotoParentElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  return TB_RESULT_OK;
}

// Each page is filled from the current settings before it is added to the sheet. The pointers to
// the two settings pages are kept, because OnApply recognises its pages by address.
ULONG TbCamVideoDecoder::AddPropertyPage(void* aSheet) {
  if (TbCameraInterface::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__, 0);
  }
  // Switches MFC to this module's own state until the function returns. It has to come before the
  // pages are created, or MFC would look for their dialog resources in the calling program.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // A cast from void* adjusts nothing, so the caller must have passed a pointer that was a
  // CPropertySheet* when it was converted.
  auto* lSheet = static_cast<CPropertySheet*>(aSheet);
  UCHAR lValue = 0;
  auto* lVideo = new TbRS170Page(this);
  lVideo->SetInputs(mInputList);
  GetVideoSource(lValue);
  // If the current source is not in the list this is the input count, one past the last position,
  // and OnApply then leaves the source alone.
  lVideo->mSource = static_cast<int>(mInputList.FindPosition(lValue));
  GetVideoMode(lValue);
  lVideo->mVideoMode = lValue;
  GetOperatingMode(lValue);
  lVideo->mOperatingMode = IndexOfMode(lValue);
  lSheet->AddPage(lVideo);
  mVideoPage = lVideo;

  auto* lImage = new TbRS170ImageSettings(this);
  char lSigned = 0;
  SHORT lGain = 0;
  lImage->mAutoCropping = mAutoCropping ? 1 : 0;
  GetColorKiller(lValue);
  lImage->mColorKiller = IndexOfMode(lValue);
  GetColorKillerThreshold(lSigned);
  lImage->mThreshold = lSigned;
  GetLuminanceFilter(lValue);
  lImage->mLuminanceFilter = lValue;
  GetTrapFilterSelect(lValue);
  lImage->mTrapFilter = lValue;
  GetGain(1, lGain);
  lImage->mGain = lGain;
  GetBrightness(lValue);
  lImage->mBrightness = lValue;
  GetColorSaturation(lValue);
  lImage->mSaturation = lValue;
  GetHue(lSigned);
  lImage->mHue = lSigned;
  GetContrast(lValue);
  lImage->mContrast = lValue;
  lSheet->AddPage(lImage);
  mImagePage = lImage;
  // A plain CPropertySheet is accepted too; only a TbPropertySheet can mark the page as advanced.
  if (auto* lTbSheet = dynamic_cast<TbPropertySheet*>(lSheet)) lTbSheet->SetAdvancedPage(lImage, true);
  // The status page's pointer is not kept, so applying it goes to the base class.
  if (!GetGrabber().IsMulticastSlave()) lSheet->AddPage(new TbRS170Status(this));
  return TB_RESULT_OK;
}

ULONG TbCamVideoDecoder::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  if (aPropertyPage != mVideoPage && aPropertyPage != mImagePage) return TbCameraInterface::OnApply(aPropertyPage);
  // A multicast slave reports success but changes nothing, whatever was entered on the pages.
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = TB_RESULT_OK;
  // Keeps the first error. The argument is evaluated before lStep runs, so the test in front of
  // the later calls is what stops further setters from running after a failure.
  const auto lStep = [&](ULONG aResult) {
    if (lResult == TB_RESULT_OK) lResult = aResult;
  };
  if (aPropertyPage == mVideoPage) {
    const TbRS170Page& lPage = *mVideoPage;
    // A position past the list (the current source is not one of the module's) keeps it.
    if (lPage.mSource >= 0 && static_cast<ULONG>(lPage.mSource) < mInputList.GetInputCount()) {
      // Turns the position chosen on the page back into the input's number, the reverse of
      // FindPosition in AddPropertyPage.
      lStep(SetVideoSource(mInputList.GetInputNumber(static_cast<ULONG>(lPage.mSource)), false));
    }
    if (lResult == TB_RESULT_OK) lStep(SetVideoMode(static_cast<UCHAR>(lPage.mVideoMode)));
    if (lResult == TB_RESULT_OK) lStep(SetOperatingMode(ModeOfIndex(lPage.mOperatingMode)));
    return lResult;
  }
  const TbRS170ImageSettings& lPage = *mImagePage;
  // Stored without a setter and before the other steps, so it takes effect even if one of them
  // fails.
  mAutoCropping = lPage.mAutoCropping != 0;
  lStep(SetColorKiller(ModeOfIndex(lPage.mColorKiller)));
  if (lResult == TB_RESULT_OK) lStep(SetColorKillerThreshold(static_cast<char>(lPage.mThreshold)));
  if (lResult == TB_RESULT_OK) lStep(SetLuminanceFilter(static_cast<UCHAR>(lPage.mLuminanceFilter)));
  if (lResult == TB_RESULT_OK) lStep(SetTrapFilterSelect(static_cast<UCHAR>(lPage.mTrapFilter)));
  if (lResult == TB_RESULT_OK) lStep(SetGain(1, lPage.mGain));
  if (lResult == TB_RESULT_OK) lStep(SetBrightness(static_cast<UCHAR>(lPage.mBrightness)));
  if (lResult == TB_RESULT_OK) lStep(SetColorSaturation(static_cast<UCHAR>(lPage.mSaturation)));
  if (lResult == TB_RESULT_OK) lStep(SetHue(static_cast<char>(lPage.mHue)));
  if (lResult == TB_RESULT_OK) lStep(SetContrast(static_cast<UCHAR>(lPage.mContrast)));
  return lResult;
}
