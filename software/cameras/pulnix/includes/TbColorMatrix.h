// The colour-matrix dialog (117, "Color Matrix") of the TMC-6700CL page: nine coefficients
// laid out as the matrix M of [Ro Go Bo] = M x [Ri Gi Bi], and a mode box that offers three
// built-in matrices and "Custom". The nine edits can be typed into only in "Custom". The caller
// fills the coefficients before DoModal and reads them after IDOK.
#pragma once

#include "MfcControls.h"
#include "MfcDialog.h"

class TbColorMatrix : public CDialog {
 public:
  enum { IDD = 117 };
  enum : int {
    IDC_MODE = 1055,
    IDC_RR = 1056,
    IDC_RG = 1059,
    IDC_RB = 1060,
    IDC_GR = 1061,
    IDC_GG = 1062,
    IDC_GB = 1063,
    IDC_BR = 1064,
    IDC_BG = 1065,
    IDC_BB = 1066,
  };
  static constexpr int MODE_CUSTOM = 3;
  static constexpr float MINIMUM = -4.0f;
  static constexpr float MAXIMUM = 3.96875f;
  // "Unity", "Preset 1", "Preset 2", each RR, RG, RB, GR, GG, GB, BR, BG, BB.
  static const float sPresets[3][9];

  explicit TbColorMatrix(CWnd* aParent = nullptr);
  ~TbColorMatrix() override;

  float mRR = 0.0f;
  float mRG = 0.0f;
  float mRB = 0.0f;
  float mGR = 0.0f;
  float mGG = 0.0f;
  float mGB = 0.0f;
  float mBR = 0.0f;
  float mBG = 0.0f;
  float mBB = 0.0f;

  BOOL OnInitDialog() override;
  // The first built-in matrix equal to the coefficients, else MODE_CUSTOM.
  int FindMode() const;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnModeChange();
  DECLARE_MESSAGE_MAP()

 private:
  float* Coefficient(int aIndex);
  void EnableEdits(bool aEnable);

  CComboBox mModeCombo;
};
