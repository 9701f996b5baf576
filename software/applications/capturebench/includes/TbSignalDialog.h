// "Pulse Generators": the modeless dialog that sets the connected device's pulse generators
// live. Every change goes to the device at once and the device's values are read back.
//
// Opening: construct it with new, then Open (creates and shows it). Closing: the dialog sends
// the command ID_SIGNAL_DIALOG_CLOSED (TrabonDiagnosticResources.h) to the window it notifies,
// which destroys the window and deletes the object while handling it; without such a window
// the dialog only destroys its window.
#pragma once

#include <string>

#include "Mfc.h"

class TbGrabber;

class TbSignalDialog : public CDialog {
 public:
  // aGrabber null: the application's grabber.
  TbSignalDialog(CWnd* aParent, CWnd* aNotify, TbGrabber* aGrabber = nullptr);

  bool Open();

  // 1234567 as "1,234,567".
  static std::string FormatThousands(ULONGLONG aValue);
  // One time-base unit in nanoseconds: (granularity + 1) clock cycles of 30 ns.
  static ULONG UnitNanoseconds(UCHAR aGranularity) { return (static_cast<ULONG>(aGranularity) + 1) * 30; }

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  // Escape and Enter would only hide a modeless dialog, leaving its owner waiting for the
  // closing notice: both end it as the close box does.
  void OnOK() override { OnClose(); }
  void OnCancel() override { OnClose(); }
  void OnClose();
  void OnSelectGenerator();
  void OnPeriodic();
  void OnSliderReleased(NMHDR* aHeader, LRESULT* aResult);
  DECLARE_MESSAGE_MAP()

 private:
  // The generator chosen in the list, -1 for none.
  int Selection() const;
  void Refresh();

  int mSelected = -1;
  int mPeriodic = 0;
  TbGrabber* mGrabber;
  CWnd* mNotify;
  UCHAR mTriggerMode = 0;
  CComboBox mGenerators;
  CSliderCtrl mDelay;
  CSliderCtrl mWidth;
  CSliderCtrl mGranularity;
};
