// A property page over parameter repositories: every parameter of every repository added, one
// row each ("Parameter", "Value"), with an edit for the selected parameter's value and a line
// that names its range and description.
//
// A user selects a row, types the new value and selects another row or applies: OnApply writes
// each changed value to its repository (integers and booleans as decimal numbers or
// "true"/"false", floating point as numbers, texts as they are). A value that does not convert
// or that the repository refuses shows a message box with the reason; the page then stays
// active and keeps the values it could not write. Read-only parameters are shown and not
// editable. The page does not own the repositories.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "TbParameterRepository.h"
#include "TbString.h"

class TbParameterRepositoryPage : public CPropertyPage {
 public:
  // The page's template and controls.
  static constexpr UINT IDD = 30100;
  static constexpr int IDC_PARAMETERS = 30101;
  static constexpr int IDC_VALUE = 30102;
  static constexpr int IDC_DESCRIPTION = 30103;

  explicit TbParameterRepositoryPage(const TbString& aTitle);
  ~TbParameterRepositoryPage() override;

  // Adds a repository's parameters to the page (before the page is shown).
  ULONG AddParameterRepository(TbParameterRepository* aRepository);
  ULONG GetParameterRepositoryCount() const;

  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void OnOK() override;

 protected:
  void OnItemChanged(NMHDR* aHeader, LRESULT* aResult);
  void OnValueChanged();
  DECLARE_MESSAGE_MAP()

 private:
  struct Row {
    TbParameterRepository* mRepository;
    ULONG mIndex;
  };
  // The value text of a parameter as the page shows it.
  static std::string ValueText(const TbParameterRepository& aRepository, ULONG aIndex);
  static std::string DescriptionText(const TbParameterRepository& aRepository, ULONG aIndex);
  // Writes aText to the parameter; 0, or the code with the reason in aReason.
  static ULONG WriteValue(TbParameterRepository& aRepository, ULONG aIndex, const std::string& aText,
                          std::string& aReason);
  void ShowRow(int aRow);
  void KeepEdit();

  std::string mTitle;
  std::vector<TbParameterRepository*> mRepositories;
  std::vector<Row> mRows;
  std::map<int, std::string> mPending;  // row -> typed value not yet written
  int mSelected = -1;
  bool mLoading = false;
  CListCtrl mList;
};
