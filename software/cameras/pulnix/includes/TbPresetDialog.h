// The shutter-preset dialog (119, "Shutter Presets") of the TMC-6700CL page: nine manual and
// eight asynchronous presets and one direct value of each kind, each 0 to 1048.
#pragma once

#include "MfcControls.h"
#include "MfcDialog.h"

class TbPresetDialog : public CDialog {
 public:
  enum { IDD = 119 };
  static constexpr UINT MAXIMUM = 1048;
  static constexpr int VALUE_COUNT = 19;
  // The edits and their spins, in the order of mValues.
  static const int sEditIds[VALUE_COUNT];
  static const int sSpinIds[VALUE_COUNT];

  explicit TbPresetDialog(CWnd* aParent = nullptr);
  ~TbPresetDialog() override;

  // Manual presets 9 down to 1, the manual direct value, asynchronous presets 8 down to 1 and
  // the asynchronous direct value: the rows from top to bottom.
  UINT mValues[VALUE_COUNT] = {};
  // Where manual preset n, the manual direct value, asynchronous preset n and the asynchronous
  // direct value are in mValues.
  static int ManualPresetAt(int aPreset) { return 9 - aPreset; }
  static constexpr int MANUAL_DIRECT_AT = 9;
  static int AsyncPresetAt(int aPreset) { return 10 + 8 - aPreset; }
  static constexpr int ASYNC_DIRECT_AT = 18;

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;

 private:
  CSpinButtonCtrl mSpins[VALUE_COUNT];
};
