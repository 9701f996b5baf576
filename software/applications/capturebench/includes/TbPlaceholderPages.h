// The pages of the main sheet until they are built: each shows its title and a line saying what
// it will hold.
#pragma once

#include <string>

#include "Mfc.h"

class TbPlaceholderPage : public CPropertyPage {
 public:
  TbPlaceholderPage(UINT aTemplateId, std::string aText);

 protected:
  BOOL OnInitDialog() override;
  void SetText(const std::string& aText);

 private:
  std::string mText;
};

class TbDiagnosticPage : public TbPlaceholderPage {
 public:
  TbDiagnosticPage();
};
