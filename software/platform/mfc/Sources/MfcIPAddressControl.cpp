/*
 * Keeps an IP address as four bytes, a blank flag and a matching text in the window state. Both
 * setters and ClearAddress update all three before reporting the change, so a listener sees them
 * agree.
 */
#include "MfcControls.h"

#include <cstdio>
#include <cstring>

#include "MfcRuntime.h"

namespace {

std::string AddressText(const TbWindow* aWindow) {
  char lText[20];
  std::snprintf(lText, sizeof(lText), "%u.%u.%u.%u", aWindow->mAddress[0], aWindow->mAddress[1], aWindow->mAddress[2],
                aWindow->mAddress[3]);
  return lText;
}

}  // namespace

void CIPAddressCtrl::SetAddress(BYTE aField0, BYTE aField1, BYTE aField2, BYTE aField3) {
  if (m_hWnd == nullptr) return;
  BYTE lFields[4] = {aField0, aField1, aField2, aField3};
  std::memcpy(m_hWnd->mAddress, lFields, sizeof(lFields));
  m_hWnd->mAddressBlank = false;
  m_hWnd->mText = AddressText(m_hWnd);
  tbmfcrt::Changed(m_hWnd);
}

void CIPAddressCtrl::SetAddress(DWORD aAddress) {
  // The highest byte is the first field: 0xC0A80001 becomes 192.168.0.1.
  SetAddress(static_cast<BYTE>(aAddress >> 24), static_cast<BYTE>(aAddress >> 16), static_cast<BYTE>(aAddress >> 8),
             static_cast<BYTE>(aAddress));
}

int CIPAddressCtrl::GetAddress(BYTE& aField0, BYTE& aField1, BYTE& aField2, BYTE& aField3) const {
  if (m_hWnd == nullptr) return 0;
  aField0 = m_hWnd->mAddress[0];
  aField1 = m_hWnd->mAddress[1];
  aField2 = m_hWnd->mAddress[2];
  aField3 = m_hWnd->mAddress[3];
  // Returns 0 for a blank control although the fields were written; without a window they are left
  // untouched.
  return m_hWnd->mAddressBlank ? 0 : 4;
}

int CIPAddressCtrl::GetAddress(DWORD& aAddress) const {
  // Zeroed because the call below writes nothing when there is no window; aAddress then becomes 0.
  BYTE lFields[4] = {0, 0, 0, 0};
  int lCount = GetAddress(lFields[0], lFields[1], lFields[2], lFields[3]);
  aAddress = (static_cast<DWORD>(lFields[0]) << 24) | (static_cast<DWORD>(lFields[1]) << 16) |
             (static_cast<DWORD>(lFields[2]) << 8) | lFields[3];
  return lCount;
}

BOOL CIPAddressCtrl::IsBlank() const { return m_hWnd == nullptr || m_hWnd->mAddressBlank; }

void CIPAddressCtrl::ClearAddress() {
  if (m_hWnd == nullptr) return;
  std::memset(m_hWnd->mAddress, 0, sizeof(m_hWnd->mAddress));
  m_hWnd->mAddressBlank = true;
  m_hWnd->mText = AddressText(m_hWnd);
  tbmfcrt::Changed(m_hWnd);
}

void CIPAddressCtrl::SetFieldFocus(WORD) { SetFocus(); }
void CIPAddressCtrl::SetFieldRange(int, BYTE, BYTE) {}
