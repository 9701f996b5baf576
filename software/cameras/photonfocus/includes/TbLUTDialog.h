// The "Look-Up Table" dialog (114): one table as text in a fixed-pitch multi-line edit,
// 1024 hexadecimal codes (TbLUTText.h). OK keeps the dialog open with a message while the
// text holds no table.
#pragma once

#include "MfcControls.h"
#include "MfcDialog.h"
#include "Win32Types.h"

class TbLUTDialog : public CDialog {
 public:
  enum { IDD = 114 };
  enum : int { IDC_TEXT = 1038 };

  explicit TbLUTDialog(CWnd* aParent);
  ~TbLUTDialog() override;

  void SetLUT(const UCHAR* aData);
  // False, leaving aData alone, while the text holds no table.
  bool GetLUT(UCHAR* aData) const;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;

 private:
  CEdit mEdit;
  CString mText;
  CFont mFont;
};
