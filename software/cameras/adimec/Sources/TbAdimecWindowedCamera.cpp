// The offset, gains, polarity, identification and update pieces of the 1000m, 2000m and 1600m.
#include "TbAdimecWindowedCamera.h"

#include <string>

#include "TbAdimecMPage.h"
#include "TbCameraSetting.h"
#include "TbGrabber.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"

using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

namespace {

// Covers the normalized and packed flags, so the codes 0x110002 and 0x410002 both reduce to
// 0x10002.
constexpr LONGLONG PIXEL_FORMAT_FLAGS = 0x0FF00000;
using W = TbAdimecWindowedCamera;

}  // namespace

// Returns the refusal text, or null when the gain is acceptable. An index other than the analog
// and digital gain is checked against the black level range.
const char* tbadimec::GainRefusal(USHORT aIndex, SHORT aGain) {
  if (aIndex == W::sAnalogGain) {
    return aGain < W::sMinAnalogGain || aGain > W::sMaxAnalogGain ? "Invalid analog gain value" : nullptr;
  }
  if (aIndex == W::sDigitalGain) {
    return aGain != 1 && aGain != 2 && aGain != 4 && aGain != 8 ? "Invalid digital gain value, must be 1, 2, 4 or 8"
                                                                : nullptr;
  }
  return aGain < W::sMinBlackLevel || aGain > W::sMaxBlackLevel ? "Invalid black level value" : nullptr;
}

// Stores the values that the derived cameras share. mPage stays null until a property page is
// added, and OnApply compares against it. The polarity starts as true, which the page shows as the
// rising edge.
TbAdimecWindowedCamera::TbAdimecWindowedCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits, bool aDual,
                                               ULONG aTimeBase)
    : TbAdimecCamera(aGrabber, aLimits),
      mOffsetY(0),
      mCC1Polarity(true),
      mPage(nullptr),
      mDual(aDual),
      mTimeBase(aTimeBase) {}

TbAdimecWindowedCamera::~TbAdimecWindowedCamera() = default;

// The camera does the vertical windowing itself: the offset is kept in mOffsetY for SendWindow,
// and the base class is given 0. GetOffsetY reads the member accordingly. A refused offset leaves
// both unchanged.
ULONG TbAdimecWindowedCamera::SetOffsetY(USHORT aOffset) {
  if (aOffset < GetLimits().mMinOffsetY || aOffset > GetLimits().mMaxOffsetY) {
    return SetErrorInfo("Invalid windowing offset Y", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mOffsetY = aOffset;
  return TbCameraInterface::SetOffsetY(0);
}

ULONG TbAdimecWindowedCamera::GetOffsetY(USHORT& aOffset) const { return ReadSetting(mOffsetY, aOffset); }

// The check comes before the base class call, so a refused gain leaves the stored one as it was.
ULONG TbAdimecWindowedCamera::SetGain(USHORT aIndex, SHORT aGain) {
  const char* lRefusal = tbadimec::GainRefusal(aIndex, aGain);
  if (lRefusal != nullptr) return SetErrorInfo(lRefusal, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  return TbCameraInterface::SetGain(aIndex, aGain);
}

ULONG TbAdimecWindowedCamera::GetVendor(TbString& aVendor) const {
  aVendor = "Adimec";
  return TB_RESULT_OK;
}

ULONG TbAdimecWindowedCamera::GetCameraModel(TbString& aModel) const { return ReadSetting(mCameraModel, aModel); }

ULONG TbAdimecWindowedCamera::GetSerialNumber(TbString& aSerialNumber) const {
  return ReadSetting(mSerialNumber, aSerialNumber);
}

ULONG TbAdimecWindowedCamera::SetCC1Polarity(bool aPolarity) { return StoreSetting(mCC1Polarity, aPolarity); }

ULONG TbAdimecWindowedCamera::GetCC1Polarity(bool& aPolarity) const { return ReadSetting(mCC1Polarity, aPolarity); }

ULONG TbAdimecWindowedCamera::ResetCamera() { return SendCameraCommand("@LC\r", "ResetCamera"); }

// The command text is a temporary that lives until the call returns, which is long enough because
// SendCameraCommand waits for the acknowledge before returning.
ULONG TbAdimecWindowedCamera::Send(const char* aMnemonic, std::initializer_list<LONGLONG> aValues) const {
  return SendCameraCommand(tbadimec::Command(aMnemonic, aValues).c_str(), "LocalUpdate");
}

// Both black levels travel in one BL command, so both are read before it is sent. The analog gain
// goes out in two-tap mode only.
ULONG TbAdimecWindowedCamera::SendGains() const {
  ULONG lResult = TB_RESULT_OK;
  SHORT lGain = 0;
  SHORT lRight = 0;
  if (mDual) {
    if ((lResult = GetGain(sAnalogGain, lGain)) != TB_RESULT_OK) return lResult;
    if ((lResult = Send("AG", {lGain})) != TB_RESULT_OK) return lResult;
  }
  if ((lResult = GetGain(sDigitalGain, lGain)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("GA", {lGain})) != TB_RESULT_OK) return lResult;
  if ((lResult = GetGain(sLeftBlackLevel, lGain)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetGain(sRightBlackLevel, lRight)) != TB_RESULT_OK) return lResult;
  return Send("BL", {lGain, lRight});
}

ULONG TbAdimecWindowedCamera::SendWindow() const {
  ULONG lResult = TB_RESULT_OK;
  USHORT lSizeY = 0;
  USHORT lBinningY = 0;
  if ((lResult = GetSizeY(lSizeY)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetBinningY(lBinningY)) != TB_RESULT_OK) return lResult;
  // The camera counts binning from 0: a binning of 2 is sent as 1, and ReadWindow adds the 1
  // again. Offset 0, 1004 lines and binning 2 give "@FM0;1004;1\r".
  return Send("FM", {mOffsetY, lSizeY, LONGLONG{lBinningY} - 1});
}

ULONG TbAdimecWindowedCamera::SendOutput(ULONG aWideThreshold) const {
  ULONG lResult = TB_RESULT_OK;
  USHORT lPattern = 0;
  if ((lResult = GetTestPattern(lPattern)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("OP", {4, lPattern})) != TB_RESULT_OK) return lResult;
  LONGLONG lPixelType = 0;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  // The flags are masked off before the comparison, so what is sent is the bit depth: plain,
  // normalized and packed 10-bit types all send 10.
  if ((lResult = Send("OR", {(lPixelType & ~PIXEL_FORMAT_FLAGS) == TbPixelTypeID::GRAYSCALE_8 ? 8 : 10})) !=
      TB_RESULT_OK) {
    return lResult;
  }
  USHORT lSizeX = 0;
  if ((lResult = GetSizeX(lSizeX)) != TB_RESULT_OK) return lResult;
  // The threshold itself still counts as narrow: with the 2000m's 1920, a width of 1920 sends 0
  // and 1980 sends 1.
  return Send("OS", {lSizeX > aWideThreshold ? 1 : 0});
}

ULONG TbAdimecWindowedCamera::ReadWindow(const char* aUser) {
  int lOffset = 0;
  int lLines = 0;
  int lBinning = 0;
  ULONG lResult = QueryCamera("@FM?\r", lOffset, lLines, lBinning, aUser);
  if (lResult != TB_RESULT_OK) return lResult;
  // Checked before the casts to USHORT, which would silently wrap. The binning stops at 0xFFFE
  // because 1 is added below: 65534 + 1 = 65535 just fits.
  if (lOffset < 0 || lOffset > 0xFFFF || lLines < 0 || lBinning < 0 || lBinning > 0xFFFE) {
    return SetErrorInfo((tbadimec::ErrorPrefix(aUser, "@FM?\r") + "Invalid response from camera").c_str(),
                        TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  // The values pass through the setters, so an offset above 1000 fits the type but is still
  // refused by the limits.
  if ((lResult = SetOffsetY(static_cast<USHORT>(lOffset))) != TB_RESULT_OK) return lResult;
  if ((lResult = SetSizeY(static_cast<ULONG>(lLines))) != TB_RESULT_OK) return lResult;
  return SetBinningY(static_cast<USHORT>(lBinning + 1));
}

// The members are assigned after the query has succeeded; a failed one leaves the earlier model
// and serial number.
ULONG TbAdimecWindowedCamera::ReadIdentification(const char* aUser) {
  TbString lIdentification;
  const ULONG lResult = QueryCamera("@ID?\r", lIdentification, aUser);
  if (lResult != TB_RESULT_OK) return lResult;
  std::string lModel;
  std::string lSerialNumber;
  tbadimec::SplitIdentification(lIdentification.c_str_ascii(), lModel, lSerialNumber);
  mCameraModel = lModel.c_str();
  mSerialNumber = lSerialNumber.c_str();
  return TB_RESULT_OK;
}

// The repository delivers the flag as a number, and any value other than 0 counts as true. aValue
// is not touched on failure.
ULONG TbAdimecWindowedCamera::GetRepositoryFlag(const TbString& aName, bool& aValue) const {
  LONGLONG lValue = 0;
  const ULONG lResult = TbParameterRepository::GetParameter(aName, lValue);
  if (lResult != TB_RESULT_OK) return lResult;
  aValue = lValue != 0;
  return TB_RESULT_OK;
}

// Copies the settings that the camera classes have in common into the page members, before the
// page is added to the sheet; ApplyShared is the way back.
void TbAdimecWindowedCamera::ShowShared(TbAdimecMPage& aPage) const {
  aPage.mAnalogGainEnabled = mDual;
  aPage.mCC1Polarity = mCC1Polarity ? 1 : 0;
  USHORT lPattern = 0;
  GetTestPattern(lPattern);
  aPage.mTestPattern = lPattern;
  bool lFlip = false;
  GetImageFlip(lFlip);
  aPage.mMirrorImage = lFlip ? 1 : 0;
  SHORT lGain = 0;
  GetGain(sAnalogGain, lGain);
  aPage.mAnalogGain = lGain;
  GetGain(sDigitalGain, lGain);
  // The table is indexed by the gain factor itself, so the range test guards the access. -1 leaves
  // the combo box without a selection, and ApplyShared then keeps the stored gain.
  aPage.mDigitalGain = lGain >= 0 && lGain <= 8 ? sDigitalGainIndex[lGain] : -1;
  GetGain(sLeftBlackLevel, lGain);
  aPage.mLeftBlackLevel = static_cast<ULONG>(lGain);
  GetGain(sRightBlackLevel, lGain);
  aPage.mRightBlackLevel = static_cast<ULONG>(lGain);
}

// Stores the page's values without sending anything; OnApply calls LocalUpdate for that. An analog
// gain is stored in one-tap mode too, though SendGains leaves it out there.
void TbAdimecWindowedCamera::ApplyShared(const TbAdimecMPage& aPage) {
  SetCC1Polarity(aPage.mCC1Polarity != 0);
  if (aPage.mTestPattern >= 0) SetTestPattern(static_cast<USHORT>(aPage.mTestPattern));
  SetImageFlip(aPage.mMirrorImage != 0);
  SetGain(sAnalogGain, aPage.mAnalogGain);
  // The index must lie within the four entries of the combo box, which the table turns into a
  // factor.
  if (aPage.mDigitalGain >= 0 && aPage.mDigitalGain < 4) SetGain(sDigitalGain, sDigitalGainFactor[aPage.mDigitalGain]);
  SetGain(sLeftBlackLevel, static_cast<SHORT>(aPage.mLeftBlackLevel));
  SetGain(sRightBlackLevel, static_cast<SHORT>(aPage.mRightBlackLevel));
}

// A non-zero user data value on the sheet window asks for storing without sending. A page without
// a parent counts as a normal one, and its settings are sent.
bool TbAdimecWindowedCamera::StoresOnly(const TbAdimecMPage& aPage) {
  CWnd* lSheet = aPage.GetParent();
  return lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0;
}
