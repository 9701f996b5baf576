// Data exchange between a dialog's members and its controls (DoDataExchange, UpdateData).
//
// Loading (m_bSaveAndValidate false) writes each member into its control; saving reads each
// control back and checks it. A text that does not read as the member's kind, or a value
// outside its DDV_ range, shows the framework's standard message ("Please enter an integer.",
// "Please enter an integer between 1 and 255.", ...) with the application's name as caption,
// puts the focus on the control and ends the exchange: UpdateData returns false and the
// dialog stays open.
//
// Reading numbers: blanks around the number are allowed, anything else is refused; unsigned
// kinds refuse a minus sign, and a number too large for its kind is refused rather than
// wrapped (a short takes -32768 to 32767, shown as a range message).
#pragma once

#include <exception>

#include "MfcString.h"
#include "MfcTypes.h"

class CWnd;

class CUserException : public std::exception {
 public:
  const char* what() const noexcept override { return "user exception"; }
};
[[noreturn]] void AfxThrowUserException();

class CDataExchange {
 public:
  CDataExchange(CWnd* aDialog, BOOL aSaveAndValidate);

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;

  // The control aId of the dialog; a missing control is a fault of the dialog's code
  // (std::logic_error).
  HWND PrepareCtrl(int aId);
  HWND PrepareEditCtrl(int aId);
  // Focus on the last control, then ends the exchange (CUserException).
  [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* aExchange, int aId, int& aValue);  // also LONG and INT
void DDX_Text(CDataExchange* aExchange, int aId, UINT& aValue);  // also ULONG and DWORD
void DDX_Text(CDataExchange* aExchange, int aId, short& aValue);
void DDX_Text(CDataExchange* aExchange, int aId, BYTE& aValue);
void DDX_Text(CDataExchange* aExchange, int aId, LONGLONG& aValue);
void DDX_Text(CDataExchange* aExchange, int aId, ULONGLONG& aValue);
void DDX_Text(CDataExchange* aExchange, int aId, float& aValue);
void DDX_Text(CDataExchange* aExchange, int aId, double& aValue);
void DDX_Text(CDataExchange* aExchange, int aId, CString& aValue);
// 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* aExchange, int aId, int& aValue);
// aId is the first radio button of its group: the index of the checked button, -1 for none.
void DDX_Radio(CDataExchange* aExchange, int aId, int& aValue);
void DDX_CBIndex(CDataExchange* aExchange, int aId, int& aIndex);
void DDX_CBString(CDataExchange* aExchange, int aId, CString& aValue);
void DDX_LBIndex(CDataExchange* aExchange, int aId, int& aIndex);
void DDX_LBString(CDataExchange* aExchange, int aId, CString& aValue);
void DDX_Slider(CDataExchange* aExchange, int aId, int& aValue);
// The address in host order (first field in the top byte), as CIPAddressCtrl::GetAddress.
void DDX_IPAddress(CDataExchange* aExchange, int aId, DWORD& aValue);
// Attaches aControl to control aId the first time.
void DDX_Control(CDataExchange* aExchange, int aId, CWnd& aControl);

// Range checks; they check only when saving.
void DDV_MinMaxInt(CDataExchange* aExchange, int aValue, int aMin, int aMax);
void DDV_MinMaxLong(CDataExchange* aExchange, LONG aValue, LONG aMin, LONG aMax);
void DDV_MinMaxUInt(CDataExchange* aExchange, UINT aValue, UINT aMin, UINT aMax);
void DDV_MinMaxDWord(CDataExchange* aExchange, DWORD aValue, DWORD aMin, DWORD aMax);
void DDV_MinMaxULong(CDataExchange* aExchange, ULONG aValue, ULONG aMin, ULONG aMax);
void DDV_MinMaxShort(CDataExchange* aExchange, short aValue, short aMin, short aMax);
void DDV_MinMaxByte(CDataExchange* aExchange, BYTE aValue, BYTE aMin, BYTE aMax);
void DDV_MinMaxLongLong(CDataExchange* aExchange, LONGLONG aValue, LONGLONG aMin, LONGLONG aMax);
void DDV_MinMaxULongLong(CDataExchange* aExchange, ULONGLONG aValue, ULONGLONG aMin, ULONGLONG aMax);
void DDV_MinMaxFloat(CDataExchange* aExchange, float aValue, float aMin, float aMax);
void DDV_MinMaxDouble(CDataExchange* aExchange, double aValue, double aMin, double aMax);
void DDV_MinMaxSlider(CDataExchange* aExchange, DWORD aValue, DWORD aMin, DWORD aMax);
// Saving: refuses a text longer than aCount; loading: limits what the user can type.
void DDV_MaxChars(CDataExchange* aExchange, const CString& aValue, int aCount);
