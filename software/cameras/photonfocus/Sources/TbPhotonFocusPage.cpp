/*
 * Shows a camera's settings on a property page and hands them to the camera when they are applied.
 * Most values sit in page members that DoDataExchange moves to and from the controls with range
 * checks. OnOK then passes the whole page to the camera's OnApply, and OnApply on the page reports
 * whether that worked. Lookup tables take a shorter path: OnEditLUT reads a table from the device
 * on first use, opens the editor and, unless the sheet only stores, writes the result at once. The
 * page and the camera each keep a copy of the tables, and the camera's mLUTValid flags tell which
 * ones have been read.
 */
#include "TbPhotonFocusPage.h"

#include <string>

#include "MfcDataExchange.h"
#include "MfcPrompts.h"
#include "MfcResources.h"
#include "MfcWinApp.h"
#include "TbLUTDialog.h"
#include "TbModelElement.h"
#include "TbPhotonFocusCamera.h"
#include "TbResultCodes.h"
#include "pfcam.h"

namespace {

using P = TbPhotonFocusPage;

// Edits with this style accept digits only. Frame time and LinLog2F are built without it because
// they need a decimal point.
constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;
constexpr UINT LINE_PAUSE_MIN = 8;
constexpr UINT LINE_PAUSE_MAX = 255;
constexpr UINT WORD_MAX = 65535;
// Bit added to a table's number to address its volatile copy; see OnEditLUT for the resulting
// codes.
constexpr int VOLATILE_TABLE = 0x80;

// Registered during static initialisation under the plug-in's own module state, so the template is
// in place before a page is constructed from IDD. The label's \xC2\xB5 is the micro sign in UTF-8.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Photon Focus",
                     CSize(300, 220),
                     {tbmfc::GroupBox("Exposure Settings"),
                      tbmfc::Label("Frame Time (ms)"),
                      tbmfc::Edit(P::IDC_FRAME_TIME),
                      tbmfc::Label("Exposure Time (\xC2\xB5s)"),
                      tbmfc::Edit(P::IDC_EXPOSURE, NUMBER),
                      tbmfc::CheckBox(P::IDC_CONSTANT_FRAME_RATE, "Constant Frame Rate"),
                      tbmfc::CheckBox(P::IDC_EXTERNAL_SYNC, "External Sync Enabled"),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Output Settings"),
                      tbmfc::CheckBox(P::IDC_LUT_ENABLED, "LUT Enabled"),
                      tbmfc::Edit(P::IDC_ACTIVE_LUT, NUMBER),
                      tbmfc::Spin(P::IDC_ACTIVE_LUT_SPIN),
                      tbmfc::PushButton(P::IDC_EDIT_LUT, "Edit LUT..."),
                      tbmfc::CheckBox(P::IDC_NON_VOLATILE_LUT, "Non volatile LUT"),
                      tbmfc::CheckBox(P::IDC_IMAGE_FLIP, "Flip Image"),
                      tbmfc::CheckBox(P::IDC_SKIM, "Skim Active"),
                      tbmfc::CheckBox(P::IDC_HIGH_GAIN, "High Gain Active"),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("LinLog Settings"),
                      tbmfc::Label("LinLog"),
                      tbmfc::Edit(P::IDC_LINLOG, NUMBER),
                      tbmfc::Label("LinLog2L"),
                      tbmfc::Edit(P::IDC_LINLOG2L, NUMBER),
                      tbmfc::Label("LinLog2H"),
                      tbmfc::Edit(P::IDC_LINLOG2H, NUMBER),
                      tbmfc::Label("LinLog2F"),
                      tbmfc::Edit(P::IDC_LINLOG2F),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Miscellaneous"),
                      tbmfc::Label("Line Pause"),
                      tbmfc::Edit(P::IDC_LINE_PAUSE, NUMBER),
                      tbmfc::Label("Global Offset"),
                      tbmfc::Edit(P::IDC_GLOBAL_OFFSET, NUMBER),
                      tbmfc::CheckBox(P::IDC_CLOCK_SOURCE, "Clock Source"),
                      tbmfc::CheckBox(P::IDC_CLOCK_INVERT, "LVDS Clock Polarity"),
                      tbmfc::EndGroupBox()}});

// The framework's range message, for an index typed past the camera's tables.
std::string RangeMessage(int aCount) {
  // The highest valid index is one less than the count: 4 tables give "between 0 and 3".
  return "Please enter an integer between 0 and " + std::to_string(aCount - 1) + ".";
}

}  // namespace

BEGIN_MESSAGE_MAP(TbPhotonFocusPage, CPropertyPage)
  ON_BN_CLICKED(TbPhotonFocusPage::IDC_CONSTANT_FRAME_RATE, OnChange)
  ON_BN_CLICKED(TbPhotonFocusPage::IDC_EXTERNAL_SYNC, OnChange)
  ON_BN_CLICKED(TbPhotonFocusPage::IDC_LUT_ENABLED, OnChange)
  ON_BN_CLICKED(TbPhotonFocusPage::IDC_NON_VOLATILE_LUT, OnChange)
  ON_BN_CLICKED(TbPhotonFocusPage::IDC_IMAGE_FLIP, OnChange)
  ON_BN_CLICKED(TbPhotonFocusPage::IDC_SKIM, OnChange)
  ON_BN_CLICKED(TbPhotonFocusPage::IDC_HIGH_GAIN, OnChange)
  ON_BN_CLICKED(TbPhotonFocusPage::IDC_CLOCK_SOURCE, OnChange)
  ON_BN_CLICKED(TbPhotonFocusPage::IDC_CLOCK_INVERT, OnChange)
  ON_EN_CHANGE(TbPhotonFocusPage::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbPhotonFocusPage::IDC_FRAME_TIME, OnChange)
  ON_EN_CHANGE(TbPhotonFocusPage::IDC_LINLOG, OnChange)
  ON_EN_CHANGE(TbPhotonFocusPage::IDC_LINLOG2L, OnChange)
  ON_EN_CHANGE(TbPhotonFocusPage::IDC_LINLOG2H, OnChange)
  ON_EN_CHANGE(TbPhotonFocusPage::IDC_LINLOG2F, OnChange)
  ON_EN_CHANGE(TbPhotonFocusPage::IDC_LINE_PAUSE, OnChange)
  ON_EN_CHANGE(TbPhotonFocusPage::IDC_ACTIVE_LUT, OnChange)
  ON_EN_CHANGE(TbPhotonFocusPage::IDC_GLOBAL_OFFSET, OnChange)
  ON_BN_CLICKED(TbPhotonFocusPage::IDC_EDIT_LUT, OnEditLUT)
END_MESSAGE_MAP()

TbPhotonFocusPage::TbPhotonFocusPage(TbPhotonFocusCamera* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbPhotonFocusPage::~TbPhotonFocusPage() = default;

// Runs in both directions: UpdateData(FALSE) fills the controls, UpdateData(TRUE) reads and checks
// them. Keep each DDV call directly after the DDX call of its field, since a failed check puts the
// focus on the edit exchanged last. A failure ends the exchange by an exception, so fields handled
// before it have already reached their members.
void TbPhotonFocusPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_ACTIVE_LUT_SPIN, mLUTSpin);
  DDX_Check(aExchange, IDC_CLOCK_SOURCE, mClockSource);
  DDX_Check(aExchange, IDC_CONSTANT_FRAME_RATE, mConstantFrameRate);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposureTime);
  // These limits are members rather than constants, so they must be filled in before the page
  // exchanges data.
  DDV_MinMaxUInt(aExchange, mExposureTime, mExposureMin, mExposureMax);
  DDX_Check(aExchange, IDC_EXTERNAL_SYNC, mExternalSync);
  DDX_Check(aExchange, IDC_IMAGE_FLIP, mImageFlip);
  DDX_Text(aExchange, IDC_FRAME_TIME, mFrameTime);
  DDV_MinMaxDouble(aExchange, mFrameTime, mFrameTimeMin, mFrameTimeMax);
  DDX_Check(aExchange, IDC_HIGH_GAIN, mHighGainActive);
  DDX_Text(aExchange, IDC_LINE_PAUSE, mLinePause);
  DDV_MinMaxUInt(aExchange, mLinePause, LINE_PAUSE_MIN, LINE_PAUSE_MAX);
  DDX_Check(aExchange, IDC_LUT_ENABLED, mLUTEnabled);
  DDX_Check(aExchange, IDC_CLOCK_INVERT, mClockInvert);
  DDX_Check(aExchange, IDC_SKIM, mSkim);
  DDX_Text(aExchange, IDC_LINLOG2F, mLinLog2F);
  DDX_Text(aExchange, IDC_LINLOG, mLinLog);
  DDV_MinMaxUInt(aExchange, mLinLog, 0, WORD_MAX);
  // The camera keeps 16 bits of each.
  DDX_Text(aExchange, IDC_LINLOG2H, mLinLog2H);
  DDV_MinMaxUInt(aExchange, mLinLog2H, 0, WORD_MAX);
  DDX_Text(aExchange, IDC_LINLOG2L, mLinLog2L);
  DDV_MinMaxUInt(aExchange, mLinLog2L, 0, WORD_MAX);
  DDX_Text(aExchange, IDC_GLOBAL_OFFSET, mGlobalOffset);
  DDV_MinMaxUInt(aExchange, mGlobalOffset, mGlobalOffsetMin, mGlobalOffsetMax);
  DDX_Text(aExchange, IDC_ACTIVE_LUT, mActiveLUT);
  DDV_MinMaxUInt(aExchange, mActiveLUT, 0, 3);
  // Tightens the fixed 0 to 3 check to the tables present: with 2 tables, index 3 passes the line
  // above but fails here. The guard matters because a count of 0 would turn the upper limit into
  // 4294967295.
  if (mLUTCount > 0) DDV_MinMaxUInt(aExchange, mActiveLUT, 0, static_cast<UINT>(mLUTCount - 1));
  DDX_Check(aExchange, IDC_NON_VOLATILE_LUT, mNonVolatileLUT);
}

BOOL TbPhotonFocusPage::OnInitDialog() {
  // The base call performs the first data exchange, which attaches mLUTSpin to its control.
  // SetRange32 below needs that window, so it can't move above this line.
  CPropertyPage::OnInitDialog();
  // Without tables there is no valid index, so both the index edit and the edit button are greyed
  // and OnEditLUT can't be reached by a click.
  const BOOL lTables = mLUTCount > 0 ? TRUE : FALSE;
  if (CWnd* lEdit = GetDlgItem(IDC_ACTIVE_LUT)) lEdit->EnableWindow(lTables);
  if (CWnd* lButton = GetDlgItem(IDC_EDIT_LUT)) lButton->EnableWindow(lTables);
  mLUTSpin.SetRange32(0, mLUTCount - 1);
  return TRUE;
}

// Enables the sheet's Apply button; values stay in the controls until OnOK reads them.
void TbPhotonFocusPage::OnChange() { SetModified(TRUE); }

void TbPhotonFocusPage::OnEditLUT() {
  // The dialog's template is the plug-in's.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  BOOL lNumber = FALSE;
  // Read straight from the control, because mActiveLUT is only refreshed by UpdateData, which
  // would also validate unrelated fields. Empty text leaves lNumber FALSE.
  const UINT lTable = GetDlgItemInt(IDC_ACTIVE_LUT, &lNumber, FALSE);
  // The index is checked against the camera's count and against the page's own storage, as it
  // subscripts arrays below.
  if (lNumber == FALSE || lTable >= static_cast<UINT>(mLUTCount) || lTable >= mLUTs.size()) {
    AfxMessageBox(RangeMessage(mLUTCount).c_str(), MB_ICONEXCLAMATION);
    return;
  }
  const BOOL lNonVolatile = IsDlgButtonChecked(IDC_NON_VOLATILE_LUT) == 1 ? TRUE : FALSE;
  // Table 2 gives code 2 when the non volatile box is ticked and 0x82 (130) when it is not.
  const int lCode = static_cast<int>(lTable) | (lNonVolatile ? 0 : VOLATILE_TABLE);
  const PfHandle lHandle = static_cast<PfHandle>(mCamera->mCameraHandle);
  // The device is read only while the table's flag is unset; later edits start from the page's
  // copy. Reading into lRead keeps a failed transfer from leaving a half-filled table in mLUTs.
  if (!mCamera->mLUTValid[lTable]) {
    tbphotonfocus::TbLUTTable lRead = mLUTs[lTable];
    int lResult = PF_ERR_PORT;
    {
      // The inner scope ends the wait cursor before a message box can appear. With a null handle
      // the library isn't called and the preset PF_ERR_PORT stands.
      CWaitCursor lWait;
      if (lHandle != nullptr) lResult = pfReadLUT(lHandle, lCode, lRead.data());
    }
    if (lResult < 0) {
      AfxMessageBox("Could not read LUT from camera", MB_ICONEXCLAMATION);
      return;
    }
    // Page copy, camera copy and flag change together, so a set flag means both copies were
    // filled.
    mLUTs[lTable] = lRead;
    mCamera->mCameraState.mLUTData[lTable] = lRead;
    mCamera->mLUTValid[lTable] = true;
  }
  TbLUTDialog lDialog(this);
  lDialog.SetLUT(mLUTs[lTable].data());
  if (lDialog.DoModal() != IDOK) return;
  // The editor's result goes into a copy first, so a refused GetLUT leaves the page's table as it
  // was.
  tbphotonfocus::TbLUTTable lEdited = mLUTs[lTable];
  if (!lDialog.GetLUT(lEdited.data())) return;
  mLUTs[lTable] = lEdited;
  SetModified(TRUE);
  // A sheet that only stores keeps the table on the page until it is applied.
  if (tbcamlib::SheetStoresOnly(this)) return;
  int lResult = PF_ERR_PORT;
  {
    CWaitCursor lWait;
    if (lHandle != nullptr) lResult = pfWriteLUT(lHandle, lCode, lEdited.data());
  }
  if (lResult < 0) {
    AfxMessageBox("Could not write LUT to camera", MB_ICONEXCLAMATION);
    return;
  }
  // The camera's record follows only after the device accepted the table. After a failed write it
  // still holds the previous contents, while the page keeps the edit.
  mCamera->mCameraState.mLUTData[lTable] = lEdited;
}

// Clearing mApplied first makes each early return count as a failure in OnApply. The second
// UpdateData shows the members as they stand after the camera has handled them.
void TbPhotonFocusPage::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  UpdateData(FALSE);
  mApplied = true;
  CPropertyPage::OnOK();
}

// OnOK returns nothing, so its outcome travels through mApplied. Returning FALSE keeps the sheet
// open with the user's input.
BOOL TbPhotonFocusPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
