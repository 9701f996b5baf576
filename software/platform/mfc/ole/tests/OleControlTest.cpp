/*
 * Exercises the control frame through a small control placed in a real container window, and the
 * factories through the registry. TestControl records what it was asked to draw and exchanges one
 * flag, so the tests can compare its members, its Drawing() and its window picture with what they
 * set. Each test gets a new frame and a new control, but the control has no window until Placed is
 * called. The two static factories serve the whole run: the page factory supplies the page for the
 * Properties verb, and both write the rows that the last test reads back and removes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ComBstr.h"
#include "TbString.h"
#include "ComErrorInfo.h"
#include "ComGuid.h"
#include "MfcOleControl.h"
#include "MfcTestSupport.h"
#include "Win32Registry.h"

namespace {

// The four ids differ only in their first number, so a mix-up between them shows in a comparison.
const IID kDispatchIid = {0x0A0B0C0D, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
const CLSID kControlClsid = {0x0A0B0C0E, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
const CLSID kPageClsid = {0x0A0B0C0F, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
const GUID kTypeLibrary = {0x0A0B0C10, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
constexpr UINT kPageTemplate = 4200;

// TestPage refers to this template by kPageTemplate, so both must keep the same number.
const TbResourceRegistration sPage(AfxGetAppModuleState(),
                                   TbDialogTemplate{kPageTemplate, "General", CSize(250, 62),
                                                    {tbmfc::Label("Nothing to set here.")},
                                                    WS_CHILD});

class TestPage : public COlePropertyPage {
 public:
  TestPage() : COlePropertyPage(kPageTemplate, 0) {}
};

// 0x20191 is the sum of the five OLEMISC bits of the header: 0x1 + 0x10 + 0x80 + 0x100 + 0x20000.
const COleObjectFactory sControlFactory(kControlClsid, "TBTEST.Control.1",
                                        COleObjectFactory::Control{"Test Control", 0x20191, 1, true, "Apartment",
                                                                   &kTypeLibrary, "1.0"});
// The return type is spelled out because a lambda returning TestPage* would not convert to the
// PageMaker function pointer.
const COleObjectFactory sPageFactory(kPageClsid, "TBTEST.Page.1", "Test Page",
                                     []() -> COlePropertyPage* { return new TestPage(); });

// A control that draws as a design-mode placeholder does and saves one flag.
class TestControl : public COleControl {
 public:
  TestControl() { InitializeIIDs(&kDispatchIid, nullptr, "TBTEST.Control.1"); }
  void OnDraw(CDC* aDc, const CRect& aBounds, const CRect&) override {
    ++mDraws;
    mBounds = aBounds;
    CBrush lBrush;
    // The colour depends on the user mode, so a test can tell from the fill which mode the paint
    // saw: black at run time, white in design mode.
    lBrush.CreateStockObject(AmbientUserMode() ? BLACK_BRUSH : WHITE_BRUSH);
    aDc->FillRect(&aBounds, &lBrush);
    CRect lText = aBounds;
    aDc->DrawText("Test", &lText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  void DoPropExchange(CPropExchange* aExchange) override {
    DWORD lVersion = 0x10000;
    // The version goes first, then the base class's extent and stock properties, then the flag.
    // The flag has no default, which the reset test relies on.
    aExchange->ExchangeVersion(lVersion, 0x10000);
    COleControl::DoPropExchange(aExchange);
    PX_Bool(aExchange, "Flag", mFlag);
  }
  // Empty until a test fills mPages, so the Properties verb fails at first.
  std::vector<CLSID> GetPropertyPages() const override { return mPages; }

  int mDraws = 0;
  CRect mBounds;
  BOOL mFlag = FALSE;
  std::vector<CLSID> mPages;
};

class OleControlTest : public TbUiTest {
 protected:
  void SetUp() override {
    TbUiTest::SetUp();
    ASSERT_TRUE(mFrame.CreateEx(0, "TbTestFrame", "Container", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    // The control goes first and destroys its own window while the parent window still exists.
    mControl.reset();
    mFrame.DestroyWindow();
    TbUiTest::TearDown();
  }
  // Gives the control its window at (10, 20), 100 wide and 50 high; later expectations use these
  // numbers.
  TestControl& Placed() {
    EXPECT_TRUE(mControl->CreateControlWindow(mFrame.m_hWnd, CRect(10, 20, 110, 70)));
    return *mControl;
  }

  CWnd mFrame;
  std::unique_ptr<TestControl> mControl = std::make_unique<TestControl>();
};

TEST_F(OleControlTest, ThrowErrorMakesTheControlsResultWithItsText) {
  struct Case {
    SCODE mCode;
    HRESULT mResult;
  };
  // 28 is 0x1C and 18 is 0x12, both below 0x10000 and so moved into the control's range; the third
  // is a full result and must come back unchanged.
  for (const Case& lCase : {Case{28, static_cast<HRESULT>(0x8004001Cu)}, Case{18, static_cast<HRESULT>(0x80040012u)},
                            Case{CTL_E_SETNOTSUPPORTED, CTL_E_SETNOTSUPPORTED}}) {
    EXPECT_EQ(mControl->ThrowError(lCase.mCode, "Object is not initialized"), lCase.mResult);
    IErrorInfo* lInfo = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so each round reads the
    // error of its own call.
    ASSERT_EQ(GetErrorInfo(0, &lInfo), S_OK);
    BSTR lText = nullptr;
    BSTR lSource = nullptr;
    // Starts at 7 so that the 0 expected below must come from the call.
    DWORD lHelp = 7;
    GUID lIid{};
    lInfo->GetDescription(&lText);
    lInfo->GetSource(&lSource);
    lInfo->GetHelpContext(&lHelp);
    lInfo->GetGUID(&lIid);
    EXPECT_EQ(std::string(tbcom::StringFromBstr(lText).c_str_ascii()), "Object is not initialized");
    EXPECT_EQ(std::string(tbcom::StringFromBstr(lSource).c_str_ascii()), "TBTEST.Control.1");
    EXPECT_EQ(lHelp, 0u);
    EXPECT_TRUE(lIid == kDispatchIid);
    // The strings and the error object belong to the caller, who frees them.
    SysFreeString(lText);
    SysFreeString(lSource);
    lInfo->Release();
  }
}

TEST_F(OleControlTest, PropertiesWithoutDefaultsSurviveAResetAndAStateThatLacksThem) {
  TestControl& lControl = Placed();
  lControl.mFlag = TRUE;
  lControl.SetModifiedFlag();
  TbOleState lSaved;
  ASSERT_EQ(lControl.Save(lSaved), S_OK);
  // Saving clears the modified flag set above.
  EXPECT_FALSE(lControl.IsModified());
  EXPECT_EQ(lSaved["_Version"], 0x10000);
  EXPECT_EQ(lSaved["Flag"], 1);
  EXPECT_EQ(lSaved["_ExtentX"], 100);
  EXPECT_EQ(lSaved["_ExtentY"], 50);

  // Changed after the save, so the TRUE below can only come from the loaded state.
  lControl.mFlag = FALSE;
  ASSERT_EQ(lControl.Load(lSaved), S_OK);
  EXPECT_EQ(lControl.mFlag, TRUE);

  lControl.OnResetState();
  EXPECT_EQ(lControl.mFlag, TRUE);
  // This state has a version but no flag and no extent, so the flag keeps its value.
  ASSERT_EQ(lControl.Load(TbOleState{{"_Version", 0x10000}}), S_OK);
  EXPECT_EQ(lControl.mFlag, TRUE);

  // A value with a default takes it when the state lacks it.
  TbOleState lEmpty;
  CPropExchange lExchange(CPropExchange::Mode::Load, &lEmpty);
  BOOL lValue = FALSE;
  // FALSE says that nothing was read, although lValue did take the default.
  EXPECT_FALSE(PX_Bool(&lExchange, "Missing", lValue, TRUE));
  EXPECT_EQ(lValue, TRUE);
}

TEST_F(OleControlTest, PaintDrawsIntoTheClientAreaAndTheWindowShowsTheFill) {
  TestControl& lControl = Placed();
  // Counted after placing, since making the window may already have painted.
  const int lBefore = lControl.mDraws;
  // The redraw is sent, not queued, so the new drawing can be checked straight after the call.
  lControl.SetAmbientUserMode(FALSE);
  EXPECT_GT(lControl.mDraws, lBefore);
  EXPECT_EQ(lControl.mBounds, CRect(0, 0, 100, 50));
  ASSERT_EQ(lControl.Drawing().size(), 2u);
  EXPECT_EQ(lControl.Drawing()[0].mColor, RGB(255, 255, 255));
  EXPECT_EQ(lControl.Drawing()[1].mText, "Test");
  EXPECT_EQ(lControl.Drawing()[1].mFormat, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  auto lImage = lControl.GetState()->mImage;
  ASSERT_NE(lImage, nullptr);
  EXPECT_EQ(lImage->mWidth, 100);
  // The first byte of a pixel is blue, which is 255 in white.
  EXPECT_EQ(lImage->mPixels[0], 255);

  lControl.SetAmbientUserMode(TRUE);
  // Still two steps, not four: each paint starts with an empty drawing.
  ASSERT_EQ(lControl.Drawing().size(), 2u);
  EXPECT_EQ(lControl.Drawing()[0].mColor, RGB(0, 0, 0));
}

TEST_F(OleControlTest, TheExtentIsTheWindowsSize) {
  TestControl& lControl = Placed();
  // A size of zero is valid and leaves the window in place, so it can grow again below.
  ASSERT_TRUE(lControl.SetControlSize(0, 0));
  CRect lRect;
  lControl.GetClientRect(&lRect);
  EXPECT_EQ(lRect.Width(), 0);
  int lWidth = -1;
  int lHeight = -1;
  lControl.GetControlSize(&lWidth, &lHeight);
  EXPECT_EQ(lWidth, 0);
  EXPECT_EQ(lHeight, 0);
  ASSERT_TRUE(lControl.SetControlSize(120, 40));
  lControl.GetWindowRect(&lRect);
  mFrame.ScreenToClient(&lRect);
  // The corner stays at (10, 20): 10 + 120 = 130 and 20 + 40 = 60.
  EXPECT_EQ(lRect, CRect(10, 20, 130, 60));
}

TEST_F(OleControlTest, ThePropertiesVerbShowsTheClassesPagesInASheet) {
  TestControl& lControl = Placed();
  EXPECT_EQ(lControl.OnDoVerb(OLEIVERB_PROPERTIES, mFrame.m_hWnd), E_FAIL);  // no pages
  lControl.mPages = {kPageClsid};
  std::string lCaption;
  // Set up before the verb runs, because the sheet is modal and OnDoVerb returns only after it has
  // ended.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lCaption = aSheet.Caption();
    aSheet.Cancel();
  });
  // S_OK although the sheet was cancelled: the verb reports that it was shown, not how it was
  // closed.
  EXPECT_EQ(lControl.OnDoVerb(OLEIVERB_PROPERTIES, mFrame.m_hWnd), S_OK);
  EXPECT_EQ(lCaption, "Properties");
  EXPECT_EQ(lControl.OnDoVerb(OLEIVERB_PRIMARY, mFrame.m_hWnd), S_OK);
  // This id has a factory, but one without a page maker.
  EXPECT_EQ(COleObjectFactory::CreatePage(kControlClsid), nullptr);
}

std::string ReadRow(const std::string& aKey, const char* aName) {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, aKey.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return "<none>";
  char lValue[512] = {};
  DWORD lSize = sizeof(lValue);
  DWORD lType = 0;
  LONG lResult = RegQueryValueEx(lKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(lValue), &lSize);
  RegCloseKey(lKey);
  return lResult == ERROR_SUCCESS ? std::string(lValue) : "<no value>";
}

TEST_F(OleControlTest, FactoriesWriteTheRowsOfAControlAndOfAPage) {
  // ReadRow stands for any address in the test's own library, the one that also holds the two
  // static factories.
  ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll(TRUE, reinterpret_cast<const void*>(&ReadRow)));
  const std::string lControl = "CLSID\\" + tbcom::GuidToText(kControlClsid);
  const std::string lPage = "CLSID\\" + tbcom::GuidToText(kPageClsid);
  EXPECT_EQ(ReadRow(lControl, ""), "Test Control");
  EXPECT_EQ(ReadRow(lControl + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(ReadRow(lControl + "\\MiscStatus\\1", ""), "131473");
  // Only the key is written here, with no value, so the test asks no more than that it exists.
  EXPECT_NE(ReadRow(lControl + "\\Insertable", nullptr), "<none>");
  EXPECT_NE(ReadRow("TBTEST.Control.1\\Insertable", nullptr), "<none>");
  EXPECT_NE(ReadRow(lControl + "\\Control", nullptr), "<none>");
  EXPECT_EQ(ReadRow(lControl + "\\TypeLib", ""), tbcom::GuidToText(kTypeLibrary));
  EXPECT_EQ(ReadRow(lControl + "\\Version", ""), "1.0");
  const std::string lToolbox = ReadRow(lControl + "\\ToolboxBitmap32", "");
  // The library's path varies, so only the bitmap number at the end is compared.
  EXPECT_EQ(lToolbox.substr(lToolbox.size() - 3), ", 1");
  EXPECT_EQ(ReadRow(lPage, ""), "Test Page");
  EXPECT_EQ(ReadRow("TBTEST.Page.1\\CLSID", ""), tbcom::GuidToText(kPageClsid));
  // A page writes no server row, as its factory makes it in the process.
  EXPECT_EQ(ReadRow(lPage + "\\InprocServer32", ""), "<none>");

  // Removes what the test wrote and checks that the keys themselves are gone, not just their
  // values.
  ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll(FALSE, reinterpret_cast<const void*>(&ReadRow)));
  EXPECT_EQ(ReadRow(lControl, ""), "<none>");
  EXPECT_EQ(ReadRow("TBTEST.Page.1", ""), "<none>");
}

}  // namespace
