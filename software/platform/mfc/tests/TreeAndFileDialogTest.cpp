/*
 * Tests a dialog with a tree and a size grip, then the file, folder and colour dialogs, in both
 * their class and function forms. Scripts either work a dialog through its driver or supply an
 * answer outright, and must be queued before the call that opens it. The dialogs record what
 * happened in members, which the tests read after DoModal returns; the prompts recorded by TbUi
 * show what the user would have been asked.
 */
#include "MfcTestSupport.h"

namespace {

enum : int { IDD_FINDER = 7401, IDC_TREE = 1221, IDC_STATUS = 1222 };

const TbResourceRegistration sFinder(AfxGetAppModuleState(),
                                     TbDialogTemplate{IDD_FINDER,
                                                      "Device finder",
                                                      CSize(200, 150),
                                                      {tbmfc::TreeView(IDC_TREE), tbmfc::Label("", IDC_STATUS),
                                                       tbmfc::DefPushButton(IDOK, "OK"), tbmfc::PushButton(IDCANCEL, "Cancel"),
                                                       tbmfc::SizeGrip()}});

class TbFinderDialog : public CDialog, public CResizableGrip {
 public:
  TbFinderDialog() : CDialog(IDD_FINDER) {}
  HTREEITEM mDevice = nullptr;
  HTREEITEM mPath = nullptr;
  std::vector<std::string> mEvents;

 protected:
  // The method is const but must hand out a non-const window, hence the cast.
  CWnd* GetResizableWnd() const override { return const_cast<TbFinderDialog*>(this); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    auto* lTree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_TREE));
    mDevice = lTree->InsertItem("Vidlet 00:0C:8B:00:00:01", 3, 3);
    lTree->SetItemState(mDevice, TVIS_BOLD, TVIS_BOLD);
    mPath = lTree->InsertItem("UDP over Windows Stack", 1, 1, mDevice);
    // This number comes back as itemNew.lParam in the selection notification, which makes the
    // event read "selected 7".
    lTree->SetItemData(mPath, 7);
    // Without this the child row would be folded away, and the hit test on the second row would
    // not find it.
    lTree->Expand(mDevice, TVE_EXPAND);
    CreateSizeGrip();
    return TRUE;
  }
  // OK is enabled only while the path row is selected; choosing the device row disables it again.
  void OnSelChanged(NMHDR* aHeader, LRESULT*) {
    auto* lNotify = reinterpret_cast<NMTREEVIEW*>(aHeader);
    mEvents.push_back("selected " + std::to_string(lNotify->itemNew.lParam));
    GetDlgItem(IDOK)->EnableWindow(lNotify->itemNew.hItem == mPath);
  }
  // The header is the first member of the larger key structure, so the same pointer can be read as
  // either.
  void OnKeyDownTree(NMHDR* aHeader, LRESULT*) {
    if (reinterpret_cast<NMTVKEYDOWN*>(aHeader)->wVKey == VK_F5) mEvents.push_back("refresh");
  }
  // The base class handles the new size first, then the grip is placed or hidden to suit it.
  void OnSize(UINT aType, int aWidth, int aHeight) {
    CDialog::OnSize(aType, aWidth, aHeight);
    UpdateSizeGrip();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TbFinderDialog, CDialog)
  ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnSelChanged)
  ON_NOTIFY(TVN_KEYDOWN, IDC_TREE, OnKeyDownTree)
  ON_WM_SIZE()
END_MESSAGE_MAP()

class TreeAndFileDialogTest : public TbUiTest {};

TEST_F(TreeAndFileDialogTest, TreeSelectionHitTestKeysAndSizeGrip) {
  TbFinderDialog lDialog;
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    auto* lTree = static_cast<CTreeCtrl*>(CWnd::FromHandle(aDialog.Item(IDC_TREE)));
    EXPECT_EQ(lTree->GetCount(), 2u);
    EXPECT_EQ(lTree->GetChildItem(lDialog.mDevice), lDialog.mPath);
    UINT lFlags = 0;
    // Second row, on the label (one level of indent plus lines at the root).
    CPoint lOnLabel(2 * CTreeCtrl::kIndent + CTreeCtrl::kPicture + 3, CTreeCtrl::kRowHeight + 4);
    // A height of kRowHeight + 4 falls in the second row, which is the path since its parent is
    // expanded.
    EXPECT_EQ(lTree->HitTest(lOnLabel, &lFlags), lDialog.mPath);
    EXPECT_EQ(lFlags, TVHT_ONITEMLABEL);
    // Only two rows are shown, so a point five rows down lies below them all.
    EXPECT_EQ(lTree->HitTest(CPoint(5, 5 * CTreeCtrl::kRowHeight), &lFlags), nullptr);
    EXPECT_EQ(lFlags, TVHT_NOWHERE);
    EXPECT_TRUE(aDialog.SelectTreeItem(IDC_TREE, lDialog.mPath));
    EXPECT_TRUE(aDialog.IsEnabled(IDOK));
    EXPECT_TRUE(aDialog.Key(IDC_TREE, VK_F5));
    // The size grip follows the lower-right corner and hides while maximised.
    EXPECT_TRUE(aDialog.Resize(500, 400));
    EXPECT_TRUE(lDialog.IsSizeGripVisible());
    // Only the style bit is set here; the Resize that follows makes the dialog look at it and hide
    // the grip.
    aDialog.Window()->mStyle |= WS_MAXIMIZE;
    EXPECT_TRUE(aDialog.Resize(800, 600));
    EXPECT_FALSE(lDialog.IsSizeGripVisible());
    aDialog.Ok();
  });
  EXPECT_EQ(lDialog.DoModal(), IDOK);
  // The events come in the order the script caused them, with a single selection entry.
  EXPECT_EQ(lDialog.mEvents, (std::vector<std::string>{"selected 7", "refresh"}));
}

// A file dialog with a check box of its own, as the configuration file dialog adds.
class TbFileDialog : public CFileDialog {
 public:
  TbFileDialog() : CFileDialog(FALSE, "XML", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               "Configuration Files (*.xml)|*.xml|All files (*.*)|*.*||") {}
  bool mIgnoreConnectivity = false;

 protected:
  // The base class must run first, as the row of the new check box is worked out from the type
  // label. GetWindowRect gives screen coordinates while Create takes those of the parent, hence
  // the conversion. The box goes one label height plus 10 down: a label 20 high moves it by 30.
  BOOL OnInitDialog() override {
    CFileDialog::OnInitDialog();
    CRect lRow;
    GetDlgItem(kTypeLabel)->GetWindowRect(&lRow);
    ScreenToClient(&lRow);
    lRow.OffsetRect(0, lRow.Height() + 10);
    mCheck.Create("Ignore connectivity information", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, lRow, this, 1001);
    mCheck.SetCheck(mIgnoreConnectivity ? 1 : 0);
    return TRUE;
  }
  // The check box is read before the base class takes the dialog down. Copying its state to a
  // member lets the caller see it after DoModal, and the next run starts from it.
  void OnDestroy() {
    mIgnoreConnectivity = mCheck.GetCheck() != 0;
    CFileDialog::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()

 private:
  CButton mCheck;
};

BEGIN_MESSAGE_MAP(TbFileDialog, CFileDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST_F(TreeAndFileDialogTest, FileDialogTakesAScriptedPathOrIsWorkedInPlace) {
  // The same object is run three times: with a scripted path, worked by hand, and cancelled.
  TbFileDialog lDialog;
  TbUi::Script().AnswerFile("/tmp/config");
  ASSERT_EQ(lDialog.DoModal(), IDOK);
  // The scripted path has no extension, so the "XML" given to the constructor is added in the case
  // it was written.
  EXPECT_EQ(lDialog.GetPathName(), "/tmp/config.XML") << "the default extension";
  EXPECT_EQ(lDialog.GetFileTitle(), "config");
  EXPECT_FALSE(lDialog.mIgnoreConnectivity);

  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Save As");
    EXPECT_EQ(aDialog.Items(CFileDialog::kTypeList)[0], "Configuration Files (*.xml)");
    // The first run left the member false, so the box starts clear and one click sets it.
    EXPECT_TRUE(aDialog.Click(1001));
    EXPECT_TRUE(aDialog.Type(CFileDialog::kNameEdit, "/tmp/other.xml"));
    aDialog.Ok();
  });
  ASSERT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(lDialog.GetPathName(), "/tmp/other.xml");
  EXPECT_TRUE(lDialog.mIgnoreConnectivity);

  TbUi::Script().CancelFile();
  EXPECT_EQ(lDialog.DoModal(), IDCANCEL);
  const TbPrompt& lLast = TbUi::Prompts().back();
  EXPECT_EQ(lLast.mKind, TbPromptKind::SaveFile);
  EXPECT_EQ(lLast.mAnswer, IDCANCEL);
  EXPECT_EQ(lLast.mFilter, "Configuration Files (*.xml)|*.xml|All files (*.*)|*.*||");

  TbUi::Script().AnswerFolder("/data/frames");
  char lName[260] = {};
  BROWSEINFO lInfo{nullptr, nullptr, lName, "Folder for the frames", BIF_RETURNONLYFSDIRS, nullptr, 0, 0};
  // The caller owns the returned list and releases it with CoTaskMemFree below. lName receives
  // only the last part of the folder's path.
  LPITEMIDLIST lList = SHBrowseForFolder(&lInfo);
  char lPath[260] = {};
  ASSERT_TRUE(SHGetPathFromIDList(lList, lPath));
  EXPECT_STREQ(lPath, "/data/frames");
  EXPECT_STREQ(lName, "frames");
  CoTaskMemFree(lList);
  TbUi::Script().AnswerColor(RGB(1, 2, 3));
  // The starting colour differs from the scripted one, so GetColor cannot pass by returning what
  // it was given.
  CColorDialog lColor(RGB(9, 9, 9), CC_RGBINIT);
  EXPECT_EQ(lColor.DoModal(), IDOK);
  EXPECT_EQ(lColor.GetColor(), RGB(1, 2, 3));
  EXPECT_EQ(CColorDialog().DoModal(), IDCANCEL) << "unscripted: cancelled";
}


// The function form: the zero-separated filter list, the starting name, the owner, and the
// path copied back only when it fits.
TEST_F(TreeAndFileDialogTest, GetOpenFileNameAsksTheFileDialog) {
  // Serves as both starting name and result. Its 16 bytes hold at most 15 characters and the
  // terminator.
  char lFile[16] = "start.xml";
  OPENFILENAMEA lRequest{};
  lRequest.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  // The literal's own terminator adds the second zero that ends the list.
  lRequest.lpstrFilter = "Images(*.xml)\0*.xml\0All Files(*.*)\0*.*\0";
  lRequest.nFilterIndex = 1;
  lRequest.lpstrFile = lFile;
  lRequest.nMaxFile = sizeof lFile;
  lRequest.lpstrTitle = "config:Open File";
  lRequest.Flags = OFN_FILEMUSTEXIST | OFN_LONGNAMES;
  TbUi::Script().AnswerFile("c:\\a\\b.xml");
  ASSERT_TRUE(GetOpenFileNameA(&lRequest));
  EXPECT_STREQ(lFile, "c:\\a\\b.xml");
  // The path "c:\a\b.xml" has its name at 5, after "c:\a\", its dot at 6 and its extension at 7.
  EXPECT_EQ(lRequest.nFileOffset, 5);
  EXPECT_EQ(lRequest.nFileExtension, 7);
  const TbPrompt& lPrompt = TbUi::Prompts().back();
  EXPECT_EQ(lPrompt.mKind, TbPromptKind::OpenFile);
  EXPECT_EQ(lPrompt.mCaption, "config:Open File");
  EXPECT_EQ(lPrompt.mText, "start.xml");
  // The zeros between entries are handed on as bars, and the end of the list as two.
  EXPECT_EQ(lPrompt.mFilter, "Images(*.xml)|*.xml|All Files(*.*)|*.*||");
  EXPECT_EQ(lPrompt.mType, OFN_FILEMUSTEXIST | OFN_LONGNAMES);

  // This path has 22 characters and needs 23 bytes, more than the 16 available, so the call fails
  // and lFile keeps its earlier text.
  TbUi::Script().AnswerFile("c:\\a\\much-too-long.xml");
  EXPECT_FALSE(GetOpenFileNameA(&lRequest));
  EXPECT_STREQ(lFile, "c:\\a\\b.xml") << "a path that does not fit is not written";
  TbUi::Script().CancelFile();
  EXPECT_FALSE(GetOpenFileNameA(&lRequest));
  lRequest.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameA(&lRequest));

  INITCOMMONCONTROLSEX lControls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&lControls));
  // The structure's size field must match; 4 is too small for its two DWORD members.
  lControls.dwSize = 4;
  EXPECT_FALSE(InitCommonControlsEx(&lControls));
}

}  // namespace
