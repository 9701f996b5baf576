// "Save movie to...": the movie file and the compressor. OK is enabled once both are chosen.
#pragma once

#include "Mfc.h"
#include "Vfw.h"

class TbMovieSelectionDialog : public CDialog {
 public:
  explicit TbMovieSelectionDialog(CWnd* aParent = nullptr);

  CString mCompressorName;
  CString mFileName;
  COMPVARS mCompVars;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  void OnChooseFile();
  void OnChooseCompressor();
  void OnFileChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void RefreshCompressorName();
  void EnableOk();
  bool mInitialised = false;
};
