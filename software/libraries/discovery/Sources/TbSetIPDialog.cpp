#include "TbSetIPDialog.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TbAddressProbe.h"
#include "TbDeviceFinder.h"
#include "TbDiscoveryResources.h"

namespace {

// The address control counts its fields from 0, so 3 is the rightmost.
constexpr WORD kLastField = 3;

// The first IPv4 address of the local host name that is not a loopback address (a host
// name often resolves to 127.0.1.1, which names no network).
bool HostAddress(UCHAR aOctets[4]) {
  char lName[256] = {};
  // One byte is held back, so a name cut at the limit still ends in zero.
  if (gethostname(lName, sizeof(lName) - 1) != 0) return false;
  addrinfo lHints{};
  lHints.ai_family = AF_INET;
  addrinfo* lList = nullptr;
  if (getaddrinfo(lName, nullptr, &lHints, &lList) != 0) return false;
  bool lFound = false;
  for (addrinfo* lAt = lList; lAt != nullptr && !lFound; lAt = lAt->ai_next) {
    const auto* lAddress = reinterpret_cast<const sockaddr_in*>(lAt->ai_addr);
    std::memcpy(aOctets, &lAddress->sin_addr, 4);
    lFound = aOctets[0] != 127;
  }
  freeaddrinfo(lList);
  return lFound;
}

// "a.b.c.d" into four numbers of at most 255.
bool ReadAddress(const std::string& aText, BYTE aFields[4]) {
  unsigned lValues[4] = {};
  char lRest = 0;
  if (std::sscanf(aText.c_str(), "%u.%u.%u.%u%c", &lValues[0], &lValues[1], &lValues[2], &lValues[3], &lRest) != 4) {
    return false;
  }
  for (int lField = 0; lField < 4; ++lField) {
    // On false, fields before the bad one are already written, so callers must ignore aFields
    // then.
    if (lValues[lField] > 255) return false;
    aFields[lField] = static_cast<BYTE>(lValues[lField]);
  }
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(TbSetIPDialog, CDialog)
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

TbSetIPDialog::TbSetIPDialog(CWnd* aParent)
    : CDialog(IDD_SET_IP, aParent), mAccessMode(TbDeviceFinder::MODE_UDP), mFocusPending(true), mFocusField(0) {
  mModule = TbDiscoveryModule();
}

void TbSetIPDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_SETIP_ADDRESS, mAddress);
  DDX_Text(aExchange, IDC_SETIP_MAC, mMAC);
  if (aExchange->m_bSaveAndValidate) {
    BYTE lFields[4] = {};
    mAddress.GetAddress(lFields[0], lFields[1], lFields[2], lFields[3]);
    const bool lValid = lFields[0] >= 1 && lFields[0] <= 254 && lFields[1] <= 254 && lFields[2] <= 254 &&
                        lFields[3] >= 1 && lFields[3] <= 254;
    if (!lValid) {
      AfxMessageBox("Only values 1 to 254 are allowed in the IP address fields", MB_OK);
      aExchange->PrepareCtrl(IDC_SETIP_ADDRESS);
      // Fail leaves by exception, which UpdateData catches and turns into FALSE; PrepareCtrl first
      // names the control that gets the focus back.
      aExchange->Fail();
    }
  }
}

BOOL TbSetIPDialog::OnInitDialog() {
  // Must come first: it runs the exchange that attaches mAddress to its control.
  CDialog::OnInitDialog();
  mFocusField = 0;
  mFocusPending = true;
  std::string lIP = mIP.c_str_ascii();
  if (!lIP.empty()) {
    const size_t lStart = lIP.find_first_not_of('[');
    const size_t lEnd = lIP.find_last_not_of(']');
    lIP = lStart == std::string::npos ? std::string() : lIP.substr(lStart, lEnd - lStart + 1);
    BYTE lFields[4] = {};
    if (ReadAddress(lIP, lFields)) mAddress.SetAddress(lFields[0], lFields[1], lFields[2], lFields[3]);
    mFocusField = kLastField;
  } else {
    UCHAR lHost[4] = {};
    if (HostAddress(lHost)) {
      // The host's a.b.c.1 is often the gateway: proposed only when nothing answers there.
      const TbString lProposal = TbProposeUnusedAddress(mAdapter, lHost, 1);
      BYTE lFields[4] = {};
      if (!lProposal.empty() && ReadAddress(std::string(lProposal.c_str_ascii() + 1), lFields)) {
        mAddress.SetAddress(lFields[0], lFields[1], lFields[2], lFields[3]);
        mFocusField = kLastField;
      }
    }
  }
  std::string lMAC = static_cast<const char*>(mMAC);
  for (char& lCharacter : lMAC) {
    if (lCharacter == '.') lCharacter = '-';
  }
  mMAC = lMAC.c_str();
  // The exchange has already run, so the MAC with its dots turned into dashes must be written to
  // the control directly.
  SetDlgItemText(IDC_SETIP_MAC, mMAC);
  return TRUE;
}

void TbSetIPDialog::OnShowWindow(BOOL aShow, UINT aStatus) {
  CDialog::OnShowWindow(aShow, aStatus);
  // Focus set in OnInitDialog would be lost, since returning TRUE lets the system choose the
  // control. The flag keeps later showings from moving it again.
  if (aShow && mFocusPending) {
    mFocusPending = false;
    mAddress.SetFocus();
    mAddress.SetFieldFocus(static_cast<WORD>(mFocusField));
  }
}

void TbSetIPDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  BYTE lFields[4] = {};
  mAddress.GetAddress(lFields[0], lFields[1], lFields[2], lFields[3]);
  char lText[32];
  std::snprintf(lText, sizeof(lText), "[%u.%u.%u.%u]", lFields[0], lFields[1], lFields[2], lFields[3]);
  TbDeviceFinder lFinder;
  if (lFinder.SetIP(mAccessMode, mAdapter, TbString(static_cast<const char*>(mMAC)), TbString(lText), TbString(),
                    TbString()) != 0) {
    AfxMessageBox("Cannot set IP on device", MB_OK);
    mAddress.SetFocus();
    // The dialog stays open with the input intact, so the user can correct it or try again.
    return;
  }
  mIP = lText;
  EndDialog(IDOK);
}
