// The filter's property page in a property frame's window, worked through the dialog driver as
// a user would: what it shows of the engine, the file chosen or typed, the row order, Apply,
// and the page with no engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ComRuntime.h"
#include "DShowTestSupport.h"
#include "GrabEngine.h"
#include "MfcDriver.h"
#include "MfcUi.h"
#include "MfcWindow.h"
#include "SourceFilter.h"
#include "SourcePropertyPage.h"

namespace {

using namespace dshowtest;

// The frame's site: counts the page's changed marks.
class TestSite final : public IPropertyPageSite {
 public:
  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aIid == IID_IUnknown || aIid == IID_IPropertyPageSite) return GetInterface(this, aObject);
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT OnStatusChange(DWORD aFlags) override {
    if ((aFlags & PROPPAGESTATUS_DIRTY) != 0) ++mDirty;
    return S_OK;
  }
  int mDirty = 0;
};

class SourcePropertyPageTest : public DeviceFolder {
 protected:
  void SetUp() override {
    DeviceFolder::SetUp();
    TbUi::Reset();
    ASSERT_TRUE(mFrame.CreateEx(0, "TbTestFrame", "Properties", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                                CRect(0, 0, 500, 400), nullptr, 0));
  }
  void TearDown() override {
    if (mPage != nullptr) {
      mPage->Deactivate();
      mPage->SetPageSite(nullptr);
      mPage->Release();
    }
    if (mFilter != nullptr) mFilter->NonDelegatingRelease();
    mFrame.DestroyWindow();
    TbUi::Reset();
    DeviceFolder::TearDown();
  }
  // A filter on a camera of 64 x 32, holding the engine.
  void MakeFilter() {
    WriteConfig(kTestCamera, 64, 32);
    HRESULT lResult = S_OK;
    mFilter = static_cast<SourceFilter*>(SourceFilter::CreateInstance(nullptr, &lResult));
    ASSERT_EQ(lResult, S_OK);
    mFilter->NonDelegatingAddRef();
  }
  // The page as a frame makes it, shown in the frame's window; its driver.
  TbDialogDriver Open() {
    HRESULT lResult = S_OK;
    CUnknown* lObject = SourcePropertyPage::CreateInstance(nullptr, &lResult);
    EXPECT_EQ(lResult, S_OK);
    void* lInterface = nullptr;
    EXPECT_EQ(lObject->NonDelegatingQueryInterface(IID_IPropertyPage, &lInterface), S_OK);
    mPage = static_cast<IPropertyPage*>(lInterface);
    EXPECT_EQ(mPage->SetPageSite(&mSite), S_OK);
    IUnknown* lObjects[] = {mFilter != nullptr ? mFilter->GetInner() : &mSite};
    EXPECT_EQ(mPage->SetObjects(1, lObjects), S_OK);
    const RECT lRect{10, 10, 420, 330};
    EXPECT_EQ(mPage->Activate(mFrame.m_hWnd, &lRect, FALSE), S_OK);
    mWindow = static_cast<SourcePropertyPage*>(lObject)->GetWindow();
    return TbDialogDriver(mWindow);
  }

  CWnd mFrame;
  TestSite mSite;
  SourceFilter* mFilter = nullptr;
  IPropertyPage* mPage = nullptr;
  HWND mWindow = nullptr;
};

TEST_F(SourcePropertyPageTest, ShowsTheEngineItWorksOn) {
  MakeFilter();
  SourceEngine()->mTopBottom = 1;
  TbDialogDriver lPage = Open();
  ASSERT_TRUE(lPage.IsOpen());
  EXPECT_EQ(::GetParent(mWindow), mFrame.m_hWnd);
  EXPECT_TRUE(lPage.IsVisible(IDC_VIDLET_CONFIG));
  EXPECT_EQ(lPage.Text(IDC_VIDLET_TITLE), "");
  EXPECT_EQ(lPage.Items(IDC_VIDLET_ORDER), (std::vector<std::string>{"Standard", "Flip TB"}));
  EXPECT_EQ(lPage.SelectedText(IDC_VIDLET_ORDER), "Flip TB");
  EXPECT_EQ(lPage.Text(IDC_VIDLET_CONFIG), "c:\\config.xml");
  EXPECT_EQ(lPage.Text(IDC_VIDLET_SIZE), "64 x 32 ");
  EXPECT_EQ(lPage.Text(IDC_VIDLET_CAMERA), kTestCamera);
  EXPECT_EQ(lPage.Text(IDC_VIDLET_HELP), GrabEngine::GetVersionLine());
  // Filling the page is no change of the user's.
  EXPECT_EQ(mPage->IsPageDirty(), S_FALSE);
  EXPECT_EQ(mSite.mDirty, 0);
}

// A path typed into the box marks the page changed and says when it acts; Apply hands it to
// the engine, and an empty box keeps the engine's path.
TEST_F(SourcePropertyPageTest, ATypedPathIsMarkedAndApplied) {
  MakeFilter();
  TbDialogDriver lPage = Open();
  ASSERT_TRUE(lPage.Type(IDC_VIDLET_CONFIG, "d:\\other.xml"));
  EXPECT_EQ(lPage.Text(IDC_VIDLET_HELP), "Edition non dynamique : validé au prochain lancement");
  EXPECT_EQ(mPage->IsPageDirty(), S_OK);
  EXPECT_GE(mSite.mDirty, 1);
  EXPECT_STREQ(SourceEngine()->mConfigFile, "c:\\config.xml");
  ASSERT_EQ(mPage->Apply(), S_OK);
  EXPECT_STREQ(SourceEngine()->mConfigFile, "d:\\other.xml");
  EXPECT_EQ(mPage->IsPageDirty(), S_FALSE);

  ASSERT_TRUE(lPage.Type(IDC_VIDLET_CONFIG, ""));
  ASSERT_EQ(mPage->Apply(), S_OK);
  EXPECT_STREQ(SourceEngine()->mConfigFile, "d:\\other.xml");
}

TEST_F(SourcePropertyPageTest, TheChosenFileFillsTheBoxAndACancelSaysSo) {
  MakeFilter();
  TbDialogDriver lPage = Open();
  TbUi::TakePrompts();
  TbUi::Script().AnswerFile("e:\\cameras\\line.xml");
  ASSERT_TRUE(lPage.Click(IDC_VIDLET_BROWSE));
  EXPECT_EQ(lPage.Text(IDC_VIDLET_CONFIG), "e:\\cameras\\line.xml");
  EXPECT_EQ(lPage.Text(IDC_VIDLET_HELP), "Dialogue non dynamique : validé au prochain lancement");
  EXPECT_EQ(mPage->IsPageDirty(), S_OK);
  const std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
  ASSERT_EQ(lPrompts.size(), 1u);
  EXPECT_EQ(lPrompts[0].mKind, TbPromptKind::OpenFile);
  EXPECT_EQ(lPrompts[0].mCaption, "config:Open File");
  EXPECT_EQ(lPrompts[0].mFilter, "Images(*.xml)|*.xml|All Files(*.*)|*.*||");
  EXPECT_EQ(lPrompts[0].mType, 0x281814u);
  ASSERT_EQ(mPage->Apply(), S_OK);
  EXPECT_STREQ(SourceEngine()->mConfigFile, "e:\\cameras\\line.xml");

  TbUi::Script().CancelFile();
  ASSERT_TRUE(lPage.Click(IDC_VIDLET_BROWSE));
  EXPECT_EQ(lPage.Text(IDC_VIDLET_HELP), "GetOpenFileName Failed");
  EXPECT_EQ(lPage.Text(IDC_VIDLET_CONFIG), "e:\\cameras\\line.xml");
  EXPECT_EQ(mPage->IsPageDirty(), S_FALSE);
}

TEST_F(SourcePropertyPageTest, TheRowOrderActsOnApply) {
  MakeFilter();
  TbDialogDriver lPage = Open();
  ASSERT_TRUE(lPage.Select(IDC_VIDLET_ORDER, "Flip TB"));
  EXPECT_EQ(lPage.Text(IDC_VIDLET_HELP), "Modifie la présentation To-Bottom / Bottom-Top");
  EXPECT_EQ(mPage->IsPageDirty(), S_OK);
  EXPECT_EQ(SourceEngine()->mTopBottom, 0);
  ASSERT_EQ(mPage->Apply(), S_OK);
  EXPECT_EQ(SourceEngine()->mTopBottom, 1);
  EXPECT_STREQ(SourceEngine()->mConfigFile, "c:\\config.xml");
  // Gone from the frame, the page writes nothing more.
  ASSERT_TRUE(lPage.Select(IDC_VIDLET_ORDER, "Standard"));
  ASSERT_EQ(mPage->Deactivate(), S_OK);
  ASSERT_EQ(mPage->Apply(), S_OK);
  EXPECT_EQ(SourceEngine()->mTopBottom, 1);
}

// No filter made the engine: the page shows its version line only and applies nothing.
TEST_F(SourcePropertyPageTest, WithoutAnEngineThePageShowsTheVersionAlone) {
  ASSERT_EQ(SourceEngine(), nullptr);
  TbDialogDriver lPage = Open();
  ASSERT_TRUE(lPage.IsOpen());
  EXPECT_EQ(lPage.Text(IDC_VIDLET_HELP), GrabEngine::GetVersionLine());
  EXPECT_TRUE(lPage.Items(IDC_VIDLET_ORDER).empty());
  EXPECT_EQ(lPage.Text(IDC_VIDLET_CAMERA), "standard");
  ASSERT_TRUE(lPage.Type(IDC_VIDLET_CONFIG, "d:\\other.xml"));
  EXPECT_EQ(mPage->Apply(), S_OK);
  EXPECT_EQ(SourceEngine(), nullptr);
}

TEST_F(SourcePropertyPageTest, TheFrameConnectsAnyObjectButNone) {
  ASSERT_TRUE(Open().IsOpen());
  EXPECT_EQ(mPage->SetObjects(1, nullptr), E_POINTER);
  IUnknown* lNone[] = {nullptr};
  EXPECT_EQ(mPage->SetObjects(1, lNone), E_POINTER);
  EXPECT_EQ(mPage->SetObjects(0, nullptr), S_OK);
  const RECT lRect{0, 0, 100, 100};
  EXPECT_EQ(mPage->Activate(mFrame.m_hWnd, &lRect, FALSE), E_UNEXPECTED);  // active already
  ASSERT_EQ(mPage->Deactivate(), S_OK);
  EXPECT_FALSE(::IsWindow(mWindow));
  EXPECT_EQ(mPage->Deactivate(), E_UNEXPECTED);
}

}  // namespace
