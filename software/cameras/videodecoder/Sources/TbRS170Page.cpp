/*
 * Holds the apply sequence shared by the decoder pages, and the page that picks video source,
 * operation mode and video mode. OK and Apply both run through TbDecoderPage::OnOK, which reads
 * the controls into members and then offers the page to the camera. The outcome is left in
 * mApplied, from which OnApply builds its answer. The source page fills its list from mInputs when
 * it opens.
 */
#include "TbRS170Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCamVideoDecoder.h"
#include "TbResultCodes.h"

namespace {

using P = TbRS170Page;

const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Video Decoder",
        CSize(312, 120),
        {tbmfc::GroupBox("Input"),
         tbmfc::Label("Video Source"),
         tbmfc::ComboBox(P::IDC_SOURCE,
                         {"Composite 1A", "Composite 1B", "Composite 2A", "Composite 2B", "Composite 3A",
                          "Composite 3B", "S-Video 1A Luma 2A chroma", "S-Video 1A Luma 2B chroma",
                          "S-Video 1A Luma 3A chroma", "S-Video 1A Luma 3B chroma", "S-Video 1B Luma 2A chroma",
                          "S-Video 1B Luma 2B chroma", "S-Video 1B Luma 3A chroma", "S-Video 1B Luma 3B chroma",
                          "S-Video 2A Luma 1A chroma", "S-Video 2A Luma 1B chroma", "S-Video 2B Luma 1A chroma",
                          "S-Video 2B Luma 1B chroma", "S-Video 3A Luma 1A chroma", "S-Video 3A Luma 1B chroma",
                          "S-Video 3B Luma 1A chroma", "S-Video 3B Luma 1B chroma", "Component 1",
                          "Component 2"}),
         tbmfc::Label("Operation Mode"),
         tbmfc::ComboBox(P::IDC_OPERATING_MODE, {"Automatic", "VCR (non-standard video)", "TV (standard video)"}),
         tbmfc::Label("Video Mode"),
         tbmfc::ComboBox(P::IDC_VIDEO_MODE,
                         {"Autoswitch", "(J, M) NTSC Square Pixel", "(J, M) NTSC ITU-R BT.601",
                          "(B, G, H, I, N) PAL Square Pixel", "(B, G, H, I, N) PAL  ITU-R BT.601",
                          "(M) PAL Square Pixel", "(M) PAL ITU-R BT.601", "(Combination-N) PAL Square Pixel",
                          "(Combination-N) ITU-R BT.601", "NTSC 4.43 Square Pixel", "NTSC 4.43 ITU-R BT.601",
                          "SECAM Square Pixel", "SECAM ITU-R BT.601"}),
         tbmfc::EndGroupBox()}});

}  // namespace

// mApplied is cleared first, so failed validation and a refusal by the camera both leave it false.
// BeforeApply runs on freshly read members, AfterRefused only when the camera does not return
// TB_RESULT_OK.
void TbDecoderPage::OnOK() {
  mApplied = false;
  // UpdateData fails when a DDV check rejects a field, such as a threshold outside -30 to -18 on
  // the image settings page. The camera is then not called.
  if (!UpdateData(TRUE)) return;
  BeforeApply();
  if (mCamera->OnApply(this) != TB_RESULT_OK) {
    AfterRefused();
    return;
  }
  mApplied = true;
  CPropertyPage::OnOK();
}

// OnOK returns nothing, so its result is picked up from mApplied. FALSE makes the property sheet
// stay open.
BOOL TbDecoderPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}

BEGIN_MESSAGE_MAP(TbRS170Page, TbDecoderPage)
  ON_CBN_SELCHANGE(TbRS170Page::IDC_SOURCE, OnChange)
END_MESSAGE_MAP()

TbRS170Page::TbRS170Page(TbCamVideoDecoder* aCamera) : TbDecoderPage(IDD, aCamera) {}

TbRS170Page::~TbRS170Page() = default;

BOOL TbRS170Page::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_SOURCE));
  // The fixed names from the template give way to the inputs of this decoder, so mSource is a
  // position in mInputs: 2 means its third entry.
  lList->ResetContent();
  for (ULONG i = 0; i < mInputs.GetInputCount(); ++i) lList->AddString(mInputs.GetInputName(i).c_str_ascii());
  // ResetContent dropped the selection made by the base call, so it has to be set again once the
  // list is filled.
  lList->SetCurSel(mSource);
  return TRUE;
}

void TbRS170Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_CBIndex(aExchange, IDC_SOURCE, mSource);
  DDX_CBIndex(aExchange, IDC_OPERATING_MODE, mOperatingMode);
  DDX_CBIndex(aExchange, IDC_VIDEO_MODE, mVideoMode);
}
