/*
 * Shows and changes the pulse generators of the grabber's device in a modeless dialog. Choosing a
 * generator loads its values into the sliders; releasing a slider or clicking the check box writes
 * to the device. Refresh then reads the values back for the information fields, so after a slider
 * change they show what the device holds rather than what was asked for. Without a grabber or a
 * generator the list stays empty, and the handlers return before they use mGrabber.
 */
#include "TbSignalDialog.h"

#include <cstdio>

#include "TbApp.h"
#include "TbDevice.h"
#include "TbDeviceExtension.h"
#include "TbGrabber.h"
#include "TrabonDiagnosticResources.h"

namespace {

using namespace tbmfc;

// The largest value of the 16-bit delay and width.
constexpr int kSliderMaximum = 65535;
// The device's granularity is a byte from 0 to 255, while the slider runs from 1 to 256.
constexpr int kGranularityMaximum = 256;

const TbResourceRegistration sTemplate(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_SIGNALS,
                     "Pulse Generators",
                     CSize(260, 0),
                     {GroupBox("Pulse Generator Selection"), ComboBox(IDC_SIGNAL_GENERATOR),
                      GroupBox("Settings"),
                      Label("Delay"), Slider(IDC_SIGNAL_DELAY),
                      Label("Width"), Slider(IDC_SIGNAL_WIDTH),
                      Label("Granularity"), Slider(IDC_SIGNAL_GRANULARITY),
                      CheckBox(IDC_SIGNAL_PERIODIC, "Periodic"),
                      GroupBox("Information"),
                      Label("Delay"), Edit(IDC_SIGNAL_DELAY_TEXT, ES_READONLY | ES_AUTOHSCROLL),
                      Label("Width"), Edit(IDC_SIGNAL_WIDTH_TEXT, ES_READONLY | ES_AUTOHSCROLL),
                      Label("Granularity"),
                      Fits(Edit(IDC_SIGNAL_GRANULARITY_TEXT, ES_READONLY | ES_AUTOHSCROLL),
                           "Number of PCI clock cycles (30 ns) = 7,680 ns"),
                      EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbSignalDialog, CDialog)
  ON_WM_CLOSE()
  ON_CBN_SELCHANGE(IDC_SIGNAL_GENERATOR, OnSelectGenerator)
  ON_BN_CLICKED(IDC_SIGNAL_PERIODIC, OnPeriodic)
  ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_SIGNAL_DELAY, OnSliderReleased)
  ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_SIGNAL_WIDTH, OnSliderReleased)
  ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_SIGNAL_GRANULARITY, OnSliderReleased)
END_MESSAGE_MAP()

TbSignalDialog::TbSignalDialog(CWnd* aParent, CWnd* aNotify, TbGrabber* aGrabber)
    : CDialog(IDD_SIGNALS, aParent),
      mGrabber(aGrabber != nullptr ? aGrabber : TbGetApp().GetGrabber()),
      mNotify(aNotify) {}

bool TbSignalDialog::Open() {
  if (!Create(IDD_SIGNALS, m_pParentWnd)) return false;
  ShowWindow(SW_SHOW);
  return true;
}

// Splits off three digits at a time from the right: 1234567 gives ",567", then ",234567", and the
// remaining 1 goes in front for "1,234,567". Inner groups keep their zeros, as in "1,005", and 0
// gives "0".
std::string TbSignalDialog::FormatThousands(ULONGLONG aValue) {
  std::string lText;
  char lGroup[8];
  while (aValue >= 1000) {
    std::snprintf(lGroup, sizeof lGroup, ",%03u", static_cast<unsigned>(aValue % 1000));
    lText.insert(0, lGroup);
    aValue /= 1000;
  }
  std::snprintf(lGroup, sizeof lGroup, "%u", static_cast<unsigned>(aValue));
  return lGroup + lText;
}

void TbSignalDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  // The base class's OnInitDialog runs this exchange, which attaches the control members; they
  // cannot be used before it.
  DDX_Control(aExchange, IDC_SIGNAL_GENERATOR, mGenerators);
  DDX_Control(aExchange, IDC_SIGNAL_DELAY, mDelay);
  DDX_Control(aExchange, IDC_SIGNAL_WIDTH, mWidth);
  DDX_Control(aExchange, IDC_SIGNAL_GRANULARITY, mGranularity);
  DDX_Check(aExchange, IDC_SIGNAL_PERIODIC, mPeriodic);
}

BOOL TbSignalDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  mSelected = 0;
  // A missing grabber counts as no generators, which leaves the list without a selection.
  const ULONG lCount =
      mGrabber != nullptr ? mGrabber->GetDevice().GetExtensionCountByType(TbDeviceExtension::TYPE_PULSE_GENERATOR) : 0;
  char lText[32];
  for (ULONG i = 0; i < lCount; ++i) {
    std::snprintf(lText, sizeof lText, "Pulse Generator #%u", static_cast<unsigned>(i));
    mGenerators.AddString(lText);
  }
  mGenerators.SetCurSel(0);
  // SetCurSel sends no selection message, so the handler is called directly.
  OnSelectGenerator();
  return TRUE;
}

// Gives -1 when the control is not attached or nothing is selected; callers take a negative value
// as the sign to do nothing.
int TbSignalDialog::Selection() const { return mGenerators.m_hWnd != nullptr ? mGenerators.GetCurSel() : -1; }

void TbSignalDialog::OnSelectGenerator() {
  const int lSelected = Selection();
  // A device without pulse generators: nothing to read or write.
  if (lSelected < 0) return;
  mSelected = lSelected;
  USHORT lDelay = 0;
  USHORT lWidth = 0;
  UCHAR lGranularity = 0;
  bool lPeriodic = false;
  UCHAR lTrigger = 0;
  if (mGrabber->GetDevice().GetPulseGenerator(static_cast<USHORT>(mSelected), &lDelay, &lWidth, &lGranularity,
                                              &lPeriodic, &lTrigger) != 0) {
    return;
  }
  // The trigger mode has no control here. It is kept so that a slider change can write it back
  // unaltered.
  mTriggerMode = lTrigger;
  mPeriodic = lPeriodic ? 1 : 0;
  // The range comes before the position, because a slider limits a new position to the range it
  // has at that moment.
  mDelay.SetRange(1, kSliderMaximum);
  mDelay.SetPos(lDelay);
  mWidth.SetRange(1, kSliderMaximum);
  mWidth.SetPos(lWidth);
  mGranularity.SetRange(1, kGranularityMaximum);
  // One is added here and taken off again in OnSliderReleased: a device value of 255 stands at
  // 256.
  mGranularity.SetPos(lGranularity + 1);
  Refresh();
}

void TbSignalDialog::OnSliderReleased(NMHDR*, LRESULT* aResult) {
  *aResult = 0;
  if (Selection() < 0) return;
  // The device takes all settings in one call, so a change to one slider sends the positions of
  // all three.
  mGrabber->GetDevice().SetPulseGenerator(static_cast<USHORT>(mSelected), static_cast<USHORT>(mDelay.GetPos()),
                                          static_cast<USHORT>(mWidth.GetPos()),
                                          static_cast<UCHAR>(mGranularity.GetPos() - 1), mPeriodic != 0,
                                          mTriggerMode);
  Refresh();
}

// Changes the periodic flag alone: the other values come from the device and not from the sliders.
// mPeriodic is left as it was if they cannot be read.
void TbSignalDialog::OnPeriodic() {
  if (Selection() < 0) return;
  TbDevice& lDevice = mGrabber->GetDevice();
  USHORT lDelay = 0;
  USHORT lWidth = 0;
  UCHAR lGranularity = 0;
  bool lPeriodic = false;
  UCHAR lTrigger = 0;
  const USHORT lIndex = static_cast<USHORT>(mSelected);
  // Without the device's values there is nothing sound to write back.
  if (lDevice.GetPulseGenerator(lIndex, &lDelay, &lWidth, &lGranularity, &lPeriodic, &lTrigger) != 0) return;
  mPeriodic = IsDlgButtonChecked(IDC_SIGNAL_PERIODIC) ? 1 : 0;
  lDevice.SetPulseGenerator(lIndex, lDelay, lWidth, lGranularity, mPeriodic != 0, lTrigger);
}

void TbSignalDialog::Refresh() {
  USHORT lDelay = 0;
  USHORT lWidth = 0;
  UCHAR lGranularity = 0;
  bool lPeriodic = false;
  UCHAR lTrigger = 0;
  if (mGrabber->GetDevice().GetPulseGenerator(static_cast<USHORT>(mSelected), &lDelay, &lWidth, &lGranularity,
                                              &lPeriodic, &lTrigger) != 0) {
    return;
  }
  mPeriodic = lPeriodic ? 1 : 0;
  CheckDlgButton(IDC_SIGNAL_PERIODIC, mPeriodic);
  // Delay and width count in this unit: with a unit of 30, a delay of 100 is shown as "3,000
  // nanoseconds".
  const ULONGLONG lUnit = UnitNanoseconds(lGranularity);
  SetDlgItemText(IDC_SIGNAL_DELAY_TEXT, (FormatThousands(lDelay * lUnit) + " nanoseconds").c_str());
  SetDlgItemText(IDC_SIGNAL_WIDTH_TEXT, (FormatThousands(lWidth * lUnit) + " nanoseconds").c_str());
  SetDlgItemText(IDC_SIGNAL_GRANULARITY_TEXT,
                 ("Number of PCI clock cycles (30 ns) = " + FormatThousands(lUnit) + " ns").c_str());
}

void TbSignalDialog::OnClose() {
  if (mNotify != nullptr) {
    // The receiver deletes this object: nothing of it is touched afterwards.
    mNotify->SendMessage(WM_COMMAND, ID_SIGNAL_DIALOG_CLOSED, 0);
    return;
  }
  // A modeless dialog has to be destroyed; EndDialog would merely hide it.
  DestroyWindow();
}
