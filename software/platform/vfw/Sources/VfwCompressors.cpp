// The installable compressors: the table of those the libraries carry, open, information,
// format query, and the user's choice.
#include <cstring>
#include <string>
#include <vector>

#include "Mfc.h"
#include "Vfw.h"
#include "VfwCodecs.h"

namespace {

enum : UINT { IDD_TB_COMPRESSOR_CHOICE = 0x7F20 };
enum : int { IDC_TB_COMPRESSOR_LIST = 0x7F21 };

const TbResourceRegistration sChoice(AfxGetAppModuleState(),
                                     TbDialogTemplate{IDD_TB_COMPRESSOR_CHOICE, "Video Compression", CSize(260, 0),
                                                      {tbmfc::Label("Compressor:"),
                                                       tbmfc::Fits(tbmfc::ComboBox(IDC_TB_COMPRESSOR_LIST), "Full Frames (Uncompressed)"),
                                                       tbmfc::DefPushButton(IDOK, "OK"),
                                                       tbmfc::PushButton(IDCANCEL, "Cancel")}});

// mHandler carries the choice both ways: the caller's handler selects the initial entry, and OK
// replaces it with the selected one. Cancel leaves it as it was.
class TbCompressorChoice : public CDialog {
 public:
  TbCompressorChoice(CWnd* aParent, DWORD aHandler) : CDialog(IDD_TB_COMPRESSOR_CHOICE, aParent), mHandler(aHandler) {}
  DWORD mHandler;
  std::string mTitle;

 protected:
  BOOL OnInitDialog() override {
    // The base call comes first because the list must exist before it can be filled.
    CDialog::OnInitDialog();
    if (!mTitle.empty()) SetWindowText(mTitle.c_str());
    auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_TB_COMPRESSOR_LIST));
    // Stays at the first item when the given handler is not in the table, so something is selected
    // in any case.
    int lSelected = 0;
    for (const TbCodecEntry& lCodec : TbCodecTable()) {
      const int lItem = lList->AddString(lCodec.mDescription);
      // Each item carries its handler, so OnOK does not depend on the list's order matching the
      // table's.
      lList->SetItemData(lItem, lCodec.mHandler);
      if (lCodec.mHandler == mHandler) lSelected = lItem;
    }
    lList->SetCurSel(lSelected);
    return TRUE;
  }
  void OnOK() override {
    const auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_TB_COMPRESSOR_LIST));
    // Without a selection the index is negative and the earlier handler is kept. The list is read
    // before the base OnOK ends the dialog.
    if (lList->GetCurSel() >= 0) mHandler = static_cast<DWORD>(lList->GetItemData(lList->GetCurSel()));
    CDialog::OnOK();
  }
};

}  // namespace

// mCodec points into the static codec table and is not owned, so closing a compressor frees just
// this record.
struct TbCompressor {
  const TbCodecEntry* mCodec;
  UINT mMode;
};

const std::vector<TbCodecEntry>& TbCodecTable() {
  // Built on first use and never changed, so pointers to its entries remain valid for streams and
  // compressors that keep them.
  static const std::vector<TbCodecEntry> sTable{
      {TB_HANDLER_DIB, "Full Frames (Uncompressed)", "rawvideo"},
      {TB_HANDLER_MJPG, "Motion JPEG", "mjpeg"},
      {TB_HANDLER_FFV1, "FFV1 Lossless", "ffv1"},
  };
  return sTable;
}

const TbCodecEntry* TbFindCodec(DWORD aHandler) {
  if (aHandler == 0) aHandler = TB_HANDLER_DIB;
  for (const TbCodecEntry& lCodec : TbCodecTable()) {
    if (lCodec.mHandler == aHandler) return &lCodec;
  }
  return nullptr;
}

// Height may be negative for top-down rows but not 0. The limit of 16384 each way bounds a 32-bit
// frame to 16384 * 4 * 16384 = 2^30 bytes, which the int arithmetic in AVIStreamWrite relies on.
bool TbAcceptsFormat(const BITMAPINFOHEADER& aFormat) {
  return aFormat.biCompression == BI_RGB && (aFormat.biBitCount == 24 || aFormat.biBitCount == 32) &&
         aFormat.biWidth > 0 && aFormat.biWidth <= 16384 && aFormat.biHeight != 0 && aFormat.biHeight <= 16384 &&
         aFormat.biHeight >= -16384;
}

HIC ICOpen(DWORD aType, DWORD aHandler, UINT aMode) {
  if (aType != ICTYPE_VIDEO) return nullptr;
  const TbCodecEntry* lCodec = TbFindCodec(aHandler);
  if (lCodec == nullptr) return nullptr;
  // The caller owns the result and gives it back through ICClose.
  return new TbCompressor{lCodec, aMode};
}

LRESULT ICClose(HIC aCompressor) {
  if (aCompressor == nullptr) return ICERR_BADFORMAT;
  delete aCompressor;
  return ICERR_OK;
}

LRESULT ICGetInfo(HIC aCompressor, ICINFO* aInfo, DWORD aSize) {
  if (aCompressor == nullptr || aInfo == nullptr || aSize < sizeof(ICINFO)) return 0;
  std::memset(aInfo, 0, sizeof(ICINFO));
  aInfo->dwSize = sizeof(ICINFO);
  aInfo->fccType = ICTYPE_VIDEO;
  aInfo->fccHandler = aCompressor->mCodec->mHandler;
  aInfo->dwVersionICM = 0x0104;
  auto lWiden = [](const char* aText, WCHAR* aOut, size_t aCount) {
    // Copies at most one character fewer than the array holds; the memset above supplies the
    // terminating zero. A 16-element name thus takes up to 15 characters.
    for (size_t i = 0; i + 1 < aCount && aText[i] != 0; ++i) aOut[i] = static_cast<WCHAR>(aText[i]);
  };
  lWiden(aCompressor->mCodec->mLibraryName, aInfo->szName, 16);
  lWiden(aCompressor->mCodec->mDescription, aInfo->szDescription, 128);
  lWiden("libavcodec", aInfo->szDriver, 128);
  return sizeof(ICINFO);
}

// Judges the input alone; the requested output format is not considered.
LRESULT ICCompressQuery(HIC aCompressor, const BITMAPINFOHEADER* aInput, const BITMAPINFOHEADER*) {
  if (aCompressor == nullptr || aInput == nullptr) return ICERR_BADFORMAT;
  return TbAcceptsFormat(*aInput) ? ICERR_OK : ICERR_BADFORMAT;
}

BOOL ICCompressorChoose(HWND aParent, UINT, const void*, void*, COMPVARS* aCompVars, const char* aTitle) {
  if (aCompVars == nullptr) return FALSE;
  TbCompressorChoice lDialog(CWnd::FromHandle(aParent),
                             aCompVars->fccHandler != 0 ? aCompVars->fccHandler : TB_HANDLER_DIB);
  if (aTitle != nullptr) lDialog.mTitle = aTitle;
  // Everything below runs after OK, so a cancelled dialog leaves the record untouched.
  if (lDialog.DoModal() != IDOK) return FALSE;
  aCompVars->fccType = ICTYPE_VIDEO;
  aCompVars->fccHandler = lDialog.mHandler;
  // A positive quality set by the caller is kept, whereas the key-frame interval is overwritten
  // with 15 each time.
  if (aCompVars->lQ <= 0) aCompVars->lQ = 10000;
  aCompVars->lKey = 15;
  return TRUE;
}

void ICCompressorFree(COMPVARS* aCompVars) {
  if (aCompVars == nullptr || aCompVars->hic == nullptr) return;
  ICClose(aCompVars->hic);
  // Cleared so that a second call on the same record returns early instead of closing the
  // compressor twice.
  aCompVars->hic = nullptr;
}
