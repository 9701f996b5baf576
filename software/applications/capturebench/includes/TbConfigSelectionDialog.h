// "Select camera configuration": lists the "camera" elements of a configuration document that
// carry both a "name" and a "type", for a load that ignores the connectivity information.
#pragma once

#include <map>
#include <string>

#include "Mfc.h"
#include "TbString.h"

class TbXMLDocument;

class TbConfigSelectionDialog : public CDialog {
 public:
  TbConfigSelectionDialog(TbXMLDocument& aDocument, CWnd* aParent);

  TbString mName;
  TbString mType;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDoubleClick();
  DECLARE_MESSAGE_MAP()

 private:
  CListBox mList;
  TbXMLDocument& mDocument;
  std::map<int, std::string> mNames;
  std::map<int, std::string> mTypes;
};
