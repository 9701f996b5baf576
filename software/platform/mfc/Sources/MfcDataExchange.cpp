/*
 * Moves values between dialog controls and program variables and checks what the user entered.
 * m_bSaveAndValidate sets the direction: when true the DDX functions read the control into the
 * variable, otherwise they show the variable in the control, while the DDV functions compare a
 * value already read with its limits. The exchange object remembers the control prepared last, so
 * a DDV call belongs directly after the DDX call for the same control. Rejected input leads
 * through FailWith to a message box, then focus on that control, then a CUserException that ends
 * the exchange.
 */
#include "MfcDataExchange.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "MfcControls.h"
#include "MfcPrompts.h"
#include "MfcRuntime.h"
#include "MfcWindow.h"

namespace {

// The framework's standard messages.
constexpr const char* kParseInt = "Please enter an integer.";
constexpr const char* kParseUInt = "Please enter a positive integer.";
constexpr const char* kParseReal = "Please enter a number.";
// The limits are part of the text, so they have to agree with the 255 that the BYTE overload of
// DDX_Text passes to ParseUnsigned.
constexpr const char* kParseByte = "Please enter an integer between 0 and 255.";
// Patterns with %1 and %2 for the values.
constexpr const char* kIntRange = "Please enter an integer between %1 and %2.";
constexpr const char* kRealRange = "Please enter a number between %1 and %2.";
constexpr const char* kMaxChars = "Please enter no more than %1 characters.";

// Never returns, because Fail throws. Callers rely on this: the assignment after a failed parse is
// not reached, and the variable keeps its old value.
[[noreturn]] void FailWith(CDataExchange* aExchange, const std::string& aMessage) {
  AfxMessageBox(aMessage.c_str(), MB_ICONEXCLAMATION);
  aExchange->Fail();
}

// Fill(kIntRange, "1", "10") gives "Please enter an integer between 1 and 10." Patterns without %2
// can leave out the second value.
std::string Fill(const char* aPattern, const std::string& aFirst, const std::string& aSecond = {}) {
  CString lText(aPattern);
  lText.Replace("%1", aFirst.c_str());
  lText.Replace("%2", aSecond.c_str());
  return lText.Str();
}

// Stops at the terminating zero at the latest, so an empty or blank text yields a pointer to '\0'.
const char* SkipBlanks(const char* aText) {
  while (*aText == ' ' || *aText == '\t') ++aText;
  return aText;
}

// The whole text as a signed (or, with aUnsigned, non-negative) 64-bit integer.
bool ParseInteger(const std::string& aText, bool aUnsigned, LONGLONG& aSigned, ULONGLONG& aValue) {
  const char* lText = SkipBlanks(aText.c_str());
  bool lNegative = *lText == '-';
  // Any minus sign is refused in unsigned mode, even in "-0".
  if (lNegative && aUnsigned) return false;
  if (*lText == '-' || *lText == '+') ++lText;
  // A digit has to follow the sign directly, which turns down "", "-" and "- 5".
  if (*lText < '0' || *lText > '9') return false;
  ULONGLONG lValue = 0;
  for (; *lText >= '0' && *lText <= '9'; ++lText) {
    ULONGLONG lDigit = static_cast<ULONGLONG>(*lText - '0');
    // Tests for overflow before multiplying, since unsigned arithmetic would wrap silently. With
    // UINT64_MAX = 18446744073709551615 and lValue = 1844674407370955161, a next digit of 5 still
    // fits and 6 is refused.
    if (lValue > (UINT64_MAX - lDigit) / 10) return false;
    lValue = lValue * 10 + lDigit;
  }
  // Blanks may follow the number, but "12a" and "1 2" fail here.
  if (*SkipBlanks(lText) != '\0') return false;
  if (aUnsigned) {
    aValue = lValue;
    return true;
  }
  // The negative side reaches one further: a magnitude of 9223372036854775808 is accepted only
  // with a minus sign.
  if (lNegative ? lValue > static_cast<ULONGLONG>(INT64_MAX) + 1 : lValue > static_cast<ULONGLONG>(INT64_MAX)) return false;
  // Negating while still unsigned avoids signed overflow for INT64_MIN, whose magnitude has no
  // positive LONGLONG.
  aSigned = lNegative ? static_cast<LONGLONG>(0 - lValue) : static_cast<LONGLONG>(lValue);
  return true;
}

// Both limits are inclusive. ParseInteger stores its result before the limits are compared, so
// aValue can change even when this returns false; callers with a narrower range pass a local
// variable.
bool ParseSigned(const std::string& aText, LONGLONG aMin, LONGLONG aMax, LONGLONG& aValue) {
  ULONGLONG lUnused = 0;
  return ParseInteger(aText, false, aValue, lUnused) && aValue >= aMin && aValue <= aMax;
}

// As with ParseSigned, a number above aMax has already been stored when false is returned.
bool ParseUnsigned(const std::string& aText, ULONGLONG aMax, ULONGLONG& aValue) {
  LONGLONG lUnused = 0;
  return ParseInteger(aText, true, lUnused, aValue) && aValue <= aMax;
}

bool ParseReal(const std::string& aText, double& aValue) {
  const char* lText = SkipBlanks(aText.c_str());
  if (*lText == '\0') return false;
  // Only decimal notation: no hexadecimal floats, infinities or NaNs.
  for (const char* lAt = lText; *lAt != '\0'; ++lAt) {
    // strtod would accept "0x1F", "inf" and "nan"; refusing these letters anywhere in the text
    // excludes all such forms. The exponent letter e stays allowed.
    if (*lAt == 'x' || *lAt == 'X' || *lAt == 'n' || *lAt == 'N' || *lAt == 'i' || *lAt == 'I') return false;
  }
  char* lEnd = nullptr;
  // strtod sets errno only on an error and never clears it, so a stale ERANGE would reject a good
  // number.
  errno = 0;
  double lValue = std::strtod(lText, &lEnd);
  // Covers text with no number at its start and values too large for a double, such as "1e999".
  if (lEnd == lText || errno == ERANGE || !std::isfinite(lValue)) return false;
  if (*SkipBlanks(lEnd) != '\0') return false;
  // Written only after every check has passed, so a caller may pass its own variable directly.
  aValue = lValue;
  return true;
}

std::string TextOf(HWND aControl) { return aControl->mText; }

// Sets the control's text only when it differs, so loading does not raise needless EN_CHANGE.
void SetTextIfChanged(HWND aControl, const std::string& aText) {
  if (aControl->mText != aText) SetWindowText(aControl, aText.c_str());
}

template <typename Value>
std::string Decimal(Value aValue) {
  return std::to_string(aValue);
}

// aDigits counts significant digits, not decimals: 0.5 gives "0.5", and 1234567 with six digits
// gives "1.23457e+06". A value read back from such text is therefore the rounded one.
std::string Real(double aValue, int aDigits) {
  char lText[64];
  std::snprintf(lText, sizeof(lText), "%.*g", aDigits, aValue);
  return lText;
}

// Does nothing while loading, so a variable that starts outside its limits can still be shown. The
// limits themselves are accepted.
template <typename Value>
void CheckRange(CDataExchange* aExchange, Value aValue, Value aMin, Value aMax) {
  if (!aExchange->m_bSaveAndValidate) return;
  if (aValue < aMin || aValue > aMax) FailWith(aExchange, Fill(kIntRange, Decimal(aMin), Decimal(aMax)));
}

// aDigits affects only how the limits are written in the message; the comparison uses the full
// double values.
void CheckRealRange(CDataExchange* aExchange, double aValue, double aMin, double aMax, int aDigits) {
  if (!aExchange->m_bSaveAndValidate) return;
  if (aValue < aMin || aValue > aMax) FailWith(aExchange, Fill(kRealRange, Real(aMin, aDigits), Real(aMax, aDigits)));
}

}  // namespace

// The exception leaves the whole sequence of DDX and DDV calls, so those after the failing one do
// not run unless it is caught in between.
void AfxThrowUserException() { throw CUserException(); }

// Only stores the pointer and the direction. The dialog needs its window by the time PrepareCtrl
// looks up a control.
CDataExchange::CDataExchange(CWnd* aDialog, BOOL aSaveAndValidate)
    : m_bSaveAndValidate(aSaveAndValidate), m_pDlgWnd(aDialog) {}

HWND CDataExchange::PrepareCtrl(int aId) {
  HWND lControl = GetDlgItem(m_pDlgWnd->m_hWnd, aId);
  if (lControl == nullptr) {
    // A missing control is a programming error, not bad input, so it raises a different exception
    // type and shows no message. The last control recorded stays as it was.
    throw std::logic_error("data exchange with control " + std::to_string(aId) + ", which the dialog does not have");
  }
  m_hWndLastControl = lControl;
  // Cleared for every control, so that an edit control handled earlier does not leave the flag set
  // for a later one of another kind.
  m_bEditLastControl = FALSE;
  return lControl;
}

HWND CDataExchange::PrepareEditCtrl(int aId) {
  HWND lControl = PrepareCtrl(aId);
  // Has to come after PrepareCtrl, which resets the flag.
  m_bEditLastControl = TRUE;
  return lControl;
}

void CDataExchange::Fail() {
  // The focus moves before the throw, as nothing after it would run. The check covers the case
  // where no valid control has been recorded.
  if (IsWindow(m_hWndLastControl)) SetFocus(m_hWndLastControl);
  AfxThrowUserException();
}

void DDX_Text(CDataExchange* aExchange, int aId, int& aValue) {
  HWND lControl = aExchange->PrepareEditCtrl(aId);
  if (!aExchange->m_bSaveAndValidate) return SetTextIfChanged(lControl, Decimal(aValue));
  LONGLONG lValue = 0;
  // The range is checked in 64 bits, so the cast below cannot cut anything off: 2147483648 is
  // refused instead of turning negative.
  if (!ParseSigned(TextOf(lControl), INT32_MIN, INT32_MAX, lValue)) FailWith(aExchange, kParseInt);
  aValue = static_cast<int>(lValue);
}

void DDX_Text(CDataExchange* aExchange, int aId, UINT& aValue) {
  HWND lControl = aExchange->PrepareEditCtrl(aId);
  if (!aExchange->m_bSaveAndValidate) return SetTextIfChanged(lControl, Decimal(aValue));
  ULONGLONG lValue = 0;
  if (!ParseUnsigned(TextOf(lControl), UINT32_MAX, lValue)) FailWith(aExchange, kParseUInt);
  aValue = static_cast<UINT>(lValue);
}

void DDX_Text(CDataExchange* aExchange, int aId, short& aValue) {
  HWND lControl = aExchange->PrepareEditCtrl(aId);
  if (!aExchange->m_bSaveAndValidate) return SetTextIfChanged(lControl, Decimal(aValue));
  LONGLONG lValue = 0;
  ULONGLONG lUnused = 0;
  if (!ParseInteger(TextOf(lControl), false, lValue, lUnused)) FailWith(aExchange, kParseInt);
  // Unlike the int overload, this one tells the two failures apart: "abc" gets the plain integer
  // message, while 40000 parses and gets the one naming -32768 and 32767.
  if (lValue < INT16_MIN || lValue > INT16_MAX) FailWith(aExchange, Fill(kIntRange, Decimal(INT16_MIN), Decimal(INT16_MAX)));
  aValue = static_cast<short>(lValue);
}

void DDX_Text(CDataExchange* aExchange, int aId, BYTE& aValue) {
  HWND lControl = aExchange->PrepareEditCtrl(aId);
  if (!aExchange->m_bSaveAndValidate) return SetTextIfChanged(lControl, Decimal(static_cast<UINT>(aValue)));
  ULONGLONG lValue = 0;
  if (!ParseUnsigned(TextOf(lControl), 255, lValue)) FailWith(aExchange, kParseByte);
  aValue = static_cast<BYTE>(lValue);
}

void DDX_Text(CDataExchange* aExchange, int aId, LONGLONG& aValue) {
  HWND lControl = aExchange->PrepareEditCtrl(aId);
  if (!aExchange->m_bSaveAndValidate) return SetTextIfChanged(lControl, Decimal(aValue));
  // Parsing straight into the caller's variable is fine here because the range is that of the type
  // itself: nothing can fail after the value is stored.
  if (!ParseSigned(TextOf(lControl), INT64_MIN, INT64_MAX, aValue)) FailWith(aExchange, kParseInt);
}

void DDX_Text(CDataExchange* aExchange, int aId, ULONGLONG& aValue) {
  HWND lControl = aExchange->PrepareEditCtrl(aId);
  if (!aExchange->m_bSaveAndValidate) return SetTextIfChanged(lControl, Decimal(aValue));
  if (!ParseUnsigned(TextOf(lControl), UINT64_MAX, aValue)) FailWith(aExchange, kParseUInt);
}

void DDX_Text(CDataExchange* aExchange, int aId, float& aValue) {
  HWND lControl = aExchange->PrepareEditCtrl(aId);
  if (!aExchange->m_bSaveAndValidate) return SetTextIfChanged(lControl, Real(aValue, FLT_DIG));
  double lValue = 0;
  // Text such as "1e39" is a valid double but exceeds FLT_MAX, so it is refused before the
  // narrowing cast.
  if (!ParseReal(TextOf(lControl), lValue) || std::fabs(lValue) > FLT_MAX) FailWith(aExchange, kParseReal);
  aValue = static_cast<float>(lValue);
}

void DDX_Text(CDataExchange* aExchange, int aId, double& aValue) {
  HWND lControl = aExchange->PrepareEditCtrl(aId);
  if (!aExchange->m_bSaveAndValidate) return SetTextIfChanged(lControl, Real(aValue, DBL_DIG));
  if (!ParseReal(TextOf(lControl), aValue)) FailWith(aExchange, kParseReal);
}

void DDX_Text(CDataExchange* aExchange, int aId, CString& aValue) {
  HWND lControl = aExchange->PrepareEditCtrl(aId);
  if (!aExchange->m_bSaveAndValidate) return SetTextIfChanged(lControl, aValue.Str());
  // Any text is accepted, so this overload cannot fail on its content; a length limit comes from
  // DDV_MaxChars.
  aValue = lControl->mText.c_str();
}

void DDX_Check(CDataExchange* aExchange, int aId, int& aValue) {
  HWND lControl = aExchange->PrepareCtrl(aId);
  if (aExchange->m_bSaveAndValidate) {
    aValue = lControl->mCheck;
    return;
  }
  // States outside 0 to 2 are shown as 0. The variable itself is not corrected.
  lControl->mCheck = aValue < 0 || aValue > 2 ? 0 : aValue;
  tbmfcrt::Changed(lControl);
}

// The variable holds the zero-based position within the group that RadioGroupOf returns for the
// control aId. Loading 1 into a group of three sets the checks to 0, 1, 0, and -1 clears them all.
void DDX_Radio(CDataExchange* aExchange, int aId, int& aValue) {
  HWND lFirst = aExchange->PrepareCtrl(aId);
  std::vector<TbWindow*> lGroup = tbmfcrt::RadioGroupOf(lFirst);
  // Stays -1 when no button is checked. If several were, the last one would win.
  if (aExchange->m_bSaveAndValidate) aValue = -1;
  for (size_t lIndex = 0; lIndex < lGroup.size(); ++lIndex) {
    if (aExchange->m_bSaveAndValidate) {
      if (lGroup[lIndex]->mCheck != 0) aValue = static_cast<int>(lIndex);
    } else {
      lGroup[lIndex]->mCheck = static_cast<int>(lIndex) == aValue ? 1 : 0;
      tbmfcrt::Changed(lGroup[lIndex]);
    }
  }
}

void DDX_CBIndex(CDataExchange* aExchange, int aId, int& aIndex) {
  HWND lControl = aExchange->PrepareCtrl(aId);
  // The cast is not checked at run time, so aId has to name a combo box. The list box, slider and
  // address functions below depend on the matching kind in the same way.
  auto* lCombo = static_cast<CComboBox*>(CWnd::FromHandle(lControl));
  if (aExchange->m_bSaveAndValidate) {
    aIndex = lCombo->GetCurSel();
  } else {
    lCombo->SetCurSel(aIndex);
  }
}

void DDX_CBString(CDataExchange* aExchange, int aId, CString& aValue) {
  HWND lControl = aExchange->PrepareCtrl(aId);
  auto* lCombo = static_cast<CComboBox*>(CWnd::FromHandle(lControl));
  // CBS_DROPDOWNLIST shares its bits with CBS_SIMPLE and CBS_DROPDOWN, so all of them must be
  // compared; a plain nonzero test would match those styles too.
  bool lDropList = (lControl->mStyle & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST;
  if (aExchange->m_bSaveAndValidate) {
    int lIndex = lCombo->GetCurSel();
    // A drop list has no typed text, so the selected entry counts. The other styles fall back to
    // the selection only when their text is empty; with no selection either, the result is an
    // empty string.
    if (lDropList || lControl->mText.empty()) {
      aValue = "";
      if (lIndex >= 0) lCombo->GetLBText(lIndex, aValue);
    } else {
      aValue = lControl->mText.c_str();
    }
    return;
  }
  // If no entry matches, the string goes into the text of a combo box that allows typing. A drop
  // list gets no such text.
  if (lCombo->SelectString(-1, aValue) == CB_ERR && !lDropList) {
    lControl->mText = aValue.Str();
    tbmfcrt::Changed(lControl);
  }
}

void DDX_LBIndex(CDataExchange* aExchange, int aId, int& aIndex) {
  HWND lControl = aExchange->PrepareCtrl(aId);
  auto* lList = static_cast<CListBox*>(CWnd::FromHandle(lControl));
  if (aExchange->m_bSaveAndValidate) {
    aIndex = lList->GetCurSel();
  } else {
    lList->SetCurSel(aIndex);
  }
}

void DDX_LBString(CDataExchange* aExchange, int aId, CString& aValue) {
  HWND lControl = aExchange->PrepareCtrl(aId);
  auto* lList = static_cast<CListBox*>(CWnd::FromHandle(lControl));
  if (aExchange->m_bSaveAndValidate) {
    // Cleared first so that no selection yields an empty string instead of the previous value.
    aValue = "";
    int lIndex = lList->GetCurSel();
    if (lIndex >= 0) lList->GetText(lIndex, aValue);
  } else {
    lList->SelectString(-1, aValue);
  }
}

void DDX_Slider(CDataExchange* aExchange, int aId, int& aValue) {
  HWND lControl = aExchange->PrepareCtrl(aId);
  auto* lSlider = static_cast<CSliderCtrl*>(CWnd::FromHandle(lControl));
  if (aExchange->m_bSaveAndValidate) {
    aValue = lSlider->GetPos();
  } else {
    lSlider->SetPos(aValue);
  }
}

void DDX_IPAddress(CDataExchange* aExchange, int aId, DWORD& aValue) {
  HWND lControl = aExchange->PrepareCtrl(aId);
  auto* lAddress = static_cast<CIPAddressCtrl*>(CWnd::FromHandle(lControl));
  if (aExchange->m_bSaveAndValidate) {
    lAddress->GetAddress(aValue);
  } else {
    lAddress->SetAddress(aValue);
  }
}

void DDX_Control(CDataExchange* aExchange, int aId, CWnd& aControl) {
  // Attaching happens once, in whichever direction the exchange first runs. Later calls return
  // here and leave the last recorded control unchanged.
  if (aControl.m_hWnd != nullptr) return;
  HWND lControl = aExchange->PrepareCtrl(aId);
  if (!aControl.SubclassWindow(lControl)) {
    throw std::logic_error("control " + std::to_string(aId) + " is already attached to another object");
  }
}

void DDV_MinMaxInt(CDataExchange* aExchange, int aValue, int aMin, int aMax) { CheckRange(aExchange, aValue, aMin, aMax); }
void DDV_MinMaxLong(CDataExchange* aExchange, LONG aValue, LONG aMin, LONG aMax) { CheckRange(aExchange, aValue, aMin, aMax); }
void DDV_MinMaxUInt(CDataExchange* aExchange, UINT aValue, UINT aMin, UINT aMax) { CheckRange(aExchange, aValue, aMin, aMax); }
void DDV_MinMaxDWord(CDataExchange* aExchange, DWORD aValue, DWORD aMin, DWORD aMax) { CheckRange(aExchange, aValue, aMin, aMax); }
void DDV_MinMaxULong(CDataExchange* aExchange, ULONG aValue, ULONG aMin, ULONG aMax) { CheckRange(aExchange, aValue, aMin, aMax); }
void DDV_MinMaxShort(CDataExchange* aExchange, short aValue, short aMin, short aMax) {
  CheckRange<int>(aExchange, aValue, aMin, aMax);
}
void DDV_MinMaxByte(CDataExchange* aExchange, BYTE aValue, BYTE aMin, BYTE aMax) {
  // Handled as UINT, so the limits in the message are written as numbers.
  CheckRange<UINT>(aExchange, aValue, aMin, aMax);
}
void DDV_MinMaxLongLong(CDataExchange* aExchange, LONGLONG aValue, LONGLONG aMin, LONGLONG aMax) {
  CheckRange(aExchange, aValue, aMin, aMax);
}
void DDV_MinMaxULongLong(CDataExchange* aExchange, ULONGLONG aValue, ULONGLONG aMin, ULONGLONG aMax) {
  CheckRange(aExchange, aValue, aMin, aMax);
}
void DDV_MinMaxFloat(CDataExchange* aExchange, float aValue, float aMin, float aMax) {
  // Six digits keep the limits readable: 0.1f widened to double would show as 0.100000001490116
  // with fifteen digits, but as 0.1 here.
  CheckRealRange(aExchange, aValue, aMin, aMax, FLT_DIG);
}
void DDV_MinMaxDouble(CDataExchange* aExchange, double aValue, double aMin, double aMax) {
  CheckRealRange(aExchange, aValue, aMin, aMax, DBL_DIG);
}
void DDV_MinMaxSlider(CDataExchange* aExchange, DWORD aValue, DWORD aMin, DWORD aMax) {
  CheckRange(aExchange, aValue, aMin, aMax);
}

// Works in both directions: saving checks the length, with exactly aCount characters still
// allowed, and loading sets the limit on the control so that it applies while typing.
void DDV_MaxChars(CDataExchange* aExchange, const CString& aValue, int aCount) {
  if (aExchange->m_bSaveAndValidate) {
    if (aValue.GetLength() > aCount) FailWith(aExchange, Fill(kMaxChars, Decimal(aCount)));
    return;
  }
  // Only controls prepared through PrepareEditCtrl get the limit. After DDX_CBString the flag is
  // false, so for a combo box only the check on saving applies.
  if (IsWindow(aExchange->m_hWndLastControl) && aExchange->m_bEditLastControl) {
    // A negative count becomes 0 instead of wrapping to a huge unsigned limit.
    aExchange->m_hWndLastControl->mTextLimit = aCount > 0 ? static_cast<UINT>(aCount) : 0;
  }
}
