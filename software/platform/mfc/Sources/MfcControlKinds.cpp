/*
 * Maps a window class name and its style bits to a TbWindowKind, and a kind to a newly allocated
 * wrapper object of the fitting control class. KindOfClass decides on the name first and reads the
 * style only for buttons and for names it doesn't know. MakeWrapper takes such a kind and picks
 * the C++ class, so a new control kind needs an entry in both functions to get a wrapper of its
 * own.
 */
#include "MfcControls.h"

#include <cctype>

#include "MfcRuntime.h"

namespace tbmfcrt {

TbWindowKind KindOfClass(const std::string& aClassName, DWORD aStyle) {
  std::string lName = aClassName;
  for (char& lCharacter : lName) lCharacter = static_cast<char>(std::toupper(static_cast<unsigned char>(lCharacter)));
  if (lName == "BUTTON") {
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared as a whole. WS_CHILD | BS_AUTOCHECKBOX gives CheckBox, and types without a
    // case, such as BS_DEFPUSHBUTTON, give PushButton.
    switch (aStyle & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return TbWindowKind::CheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return TbWindowKind::RadioButton;
      case BS_GROUPBOX:
        return TbWindowKind::GroupBox;
      default:
        return TbWindowKind::PushButton;
    }
  }
  if (lName == "STATIC") return TbWindowKind::Static;
  if (lName == "EDIT") return TbWindowKind::Edit;
  if (lName == "COMBOBOX") return TbWindowKind::ComboBox;
  if (lName == "LISTBOX") return TbWindowKind::ListBox;
  if (lName == "SYSLISTVIEW32") return TbWindowKind::ListView;
  if (lName == "SYSTREEVIEW32") return TbWindowKind::TreeView;
  if (lName == "MSCTLS_UPDOWN32") return TbWindowKind::Spin;
  if (lName == "MSCTLS_TRACKBAR32") return TbWindowKind::Slider;
  if (lName == "MSCTLS_PROGRESS32") return TbWindowKind::Progress;
  if (lName == "SYSIPADDRESS32") return TbWindowKind::IPAddress;
  if (lName == "SYSTABCONTROL32") return TbWindowKind::Tab;
  if (lName == "MSCTLS_STATUSBAR32") return TbWindowKind::StatusBar;
  if (lName == "SCROLLBAR") return TbWindowKind::SizeGrip;
  return (aStyle & WS_CHILD) != 0 ? TbWindowKind::Custom : TbWindowKind::Frame;
}

// The object comes from plain new and has no window attached here, so the caller has to take
// ownership of it.
CWnd* MakeWrapper(TbWindowKind aKind) {
  switch (aKind) {
    case TbWindowKind::Static:
      return new CStatic();
    case TbWindowKind::GroupBox:
    case TbWindowKind::PushButton:
    case TbWindowKind::CheckBox:
    case TbWindowKind::RadioButton:
      return new CButton();
    case TbWindowKind::Edit:
      return new CEdit();
    case TbWindowKind::ComboBox:
      return new CComboBox();
    case TbWindowKind::ListBox:
      return new CListBox();
    case TbWindowKind::ListView:
      return new CListCtrl();
    case TbWindowKind::TreeView:
      return new CTreeCtrl();
    case TbWindowKind::Spin:
      return new CSpinButtonCtrl();
    case TbWindowKind::Slider:
      return new CSliderCtrl();
    case TbWindowKind::Progress:
      return new CProgressCtrl();
    case TbWindowKind::IPAddress:
      return new CIPAddressCtrl();
    case TbWindowKind::Tab:
      return new CTabCtrl();
    default:
      return new CWnd();
  }
}

}  // namespace tbmfcrt
