// The pages of the main sheet until they are built: each shows its title and a line saying what
// it will hold. The Device page already answers what the menu asks of it: it shows the loaded
// configuration's current entry and empties itself on File > New.
#pragma once

#include "Mfc.h"
#include "TbString.h"

class TbPlaceholderPage : public CPropertyPage {
 public:
  TbPlaceholderPage(UINT aTemplateId, std::string aText);

 protected:
  BOOL OnInitDialog() override;
  void SetText(const std::string& aText);

 private:
  std::string mText;
};

class TbDeviceDlg : public TbPlaceholderPage {
 public:
  TbDeviceDlg();
  // The loaded configuration's current entry, or the camera named by a file that carried no
  // device list.
  void ShowConfiguration(const TbString& aCameraName, const TbString& aCameraType);
  void ClearDevice();

 protected:
  BOOL OnInitDialog() override;

 private:
  std::string Describe(const TbString& aCameraName, const TbString& aCameraType) const;
};

class TbAcquisitionPage : public TbPlaceholderPage {
 public:
  TbAcquisitionPage();
};
