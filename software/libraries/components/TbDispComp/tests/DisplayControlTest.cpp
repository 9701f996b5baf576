/*
 * Drives the display control from outside, as a container or a script would: the fixture loads the
 * server library, registers it in a registry file of its own and creates the control through COM.
 * A maker function handed to the server turns the control's displays into RecordingDisplay
 * objects, whose call log and preset answers show what the control asked and decide what it hears
 * back. FakeBuffer plays the partner components, and its counts show who still holds a buffer or
 * filter. Tests call the interface directly to see the bare HRESULT, or go through Call and
 * Invoke, where a failure becomes an exception with code and text.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ComBstr.h"
#include "ComHandleTable.h"
#include "ComRuntime.h"
#include "TbBuildPath.h"
#include "TbDispCompInterfaces.h"
#include "TbDisplayEx.h"
#include "TbImageBuffer.h"
#include "TbRGBFilter.h"
#include "TbResultCodes.h"
#include "Win32Registry.h"
#include "Win32Trace.h"

namespace {

using ServerFunction = HRESULT (*)();
using SetMaker = void (*)(TbDisplayEx* (*)());

// This and the next identifier must match the ones the control asks its partners for; a partner
// that does not answer to them is refused as "Invalid object".
const IID kImageBufferIid = {0xF3A33F5F, 0xD421, 0x4D7F, {0x82, 0x0C, 0x8A, 0xB4, 0x34, 0x73, 0xA9, 0xAC}};
const IID kRGBFilterIid = {0x83E9BB82, 0x9B32, 0x419B, {0x95, 0x2E, 0x23, 0x2E, 0xF9, 0x40, 0x99, 0xDA}};
// Belongs to no partner the control knows, so a FakeBuffer built with it fails the control's
// QueryInterface.
const IID kOtherIid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// HRESULT is signed and failures are negative, while the expected codes are written as unsigned
// literals such as 0x80040012u. Casting both sides compares the bits without a signedness
// mismatch.
std::uint32_t U(HRESULT aResult) { return static_cast<std::uint32_t>(aResult); }

// A partner component answering GetPrivateHandle by name, as the image buffer component does;
// it keeps its image buffer in the handle table as its own and deletes it at its end.
class FakeBuffer final : public IDispatch {
 public:
  // The interface identifier picks what the component owns: the filter identifier gives a filter,
  // another one a 1024 x 768 image buffer. With aWithBuffer false nothing is made and the token
  // stays 0.
  explicit FakeBuffer(IID aIid = kImageBufferIid, bool aWithBuffer = true) : mIid(aIid) {
    if (aWithBuffer && aIid == kRGBFilterIid) {
      mFilter = new TbRGBFilter(8);
      // The type name stored with the token lets a lookup refuse a token of the wrong kind. The
      // owner and its count go in as well, so a control given only the number can still keep this
      // component alive.
      mToken = tbcom::HandleTable::Instance().Add(mFilter, typeid(TbRGBFilter).name(), {this, &mCount});
    } else if (aWithBuffer) {
      mBuffer = new TbImageBuffer(1024, 768, 0x10001);
      mToken = tbcom::HandleTable::Instance().Add(mBuffer, typeid(TbImageBuffer).name(), {this, &mCount});
    }
  }
  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aIid == IID_IUnknown || aIid == IID_IDispatch || aIid == mIid) {
      // The reference handed out belongs to the caller. Tests that expect a count of 1 after a
      // refused call rely on the control giving this one back.
      AddRef();
      *aObject = this;
      return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 1 for the creator, so each test must release what it made with new.
  ULONG AddRef() override { return ++mCount; }
  ULONG Release() override {
    // The new count is kept in a local because mCount is gone once the object deletes itself, and
    // the return value is still needed.
    ULONG lCount = --mCount;
    if (lCount == 0) {
      ++sFreed;
      if (mBuffer != nullptr) {
        // The table entry goes before the object it names, so that no token can lead to freed
        // memory.
        tbcom::HandleTable::Instance().WithdrawObject(mBuffer);
        delete mBuffer;
      }
      if (mFilter != nullptr) {
        tbcom::HandleTable::Instance().WithdrawObject(mFilter);
        delete mFilter;
      }
      delete this;
    }
    return lCount;
  }
  HRESULT GetTypeInfoCount(UINT* aCount) override { *aCount = 0; return S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Looks at the first name alone and knows a single one, which gets DISPID 1.
  HRESULT GetIDsOfNames(REFIID, OLECHAR** aNames, UINT, LCID, DISPID* aIds) override {
    *aIds = std::u16string(aNames[0]) == u"GetPrivateHandle" ? 1 : DISPID_UNKNOWN;
    return *aIds == 1 ? S_OK : DISP_E_UNKNOWNNAME;
  }
  // Ignores the DISPID, since one method exists. The answer goes out through the by-reference LONG
  // in the first argument, and a forced failure returns before anything is written there.
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* aParams, VARIANT*, EXCEPINFO*, UINT*) override {
    if (FAILED(mHandleResult)) return mHandleResult;
    *static_cast<LONG*>(aParams->rgvarg[0].byref) = mTokenOverride ? mForcedToken : mToken;
    return S_OK;
  }

  ULONG Count() const { return mCount; }
  LONG Token() const { return mToken; }
  // A separate flag marks the override because 0 is itself a token worth forcing: it stands for a
  // component that answers without a valid handle.
  void ForceToken(LONG aToken) { mTokenOverride = true; mForcedToken = aToken; }
  void FailHandle() { mHandleResult = E_FAIL; }
  TbImageBuffer* Buffer() const { return mBuffer; }

  static inline int sFreed = 0;

 private:
  // Private, so a FakeBuffer can live only on the heap and ends through Release, where the table
  // entry is withdrawn and sFreed is raised.
  ~FakeBuffer() = default;
  IID mIid;
  std::atomic<ULONG> mCount{1};
  TbImageBuffer* mBuffer = nullptr;
  TbRGBFilter* mFilter = nullptr;
  LONG mToken = 0;
  bool mTokenOverride = false;
  LONG mForcedToken = 0;
  HRESULT mHandleResult = S_OK;
};

// A display that records what the control asks and answers what the test sets.
class RecordingDisplay : public TbDisplayEx {
 public:
  using TbDisplayEx::Display;
  using TbDisplayEx::Move;
  using TbDisplayEx::Open;
  using TbDisplayEx::StopDisplaying;
  // The control makes its display out of the test's sight, so the newest one announces itself
  // here. The pointer owns nothing.
  RecordingDisplay() { sLast = this; }
  ~RecordingDisplay() override {
    // Cleared only if it still points here: when a replacement is made before the old display is
    // destroyed, the old one's end must not wipe out the pointer to the new one.
    if (sLast == this) sLast = nullptr;
  }

  // Logs the call even when it is set to fail, then leaves the error text on the display. Finding
  // "recorded failure" in a raised exception therefore proves that the control took its text from
  // the display.
  ULONG Answer(const std::string& aCall) {
    mCalls.push_back(aCall);
    if (mResult != 0) SetErrorInfo("recorded failure", mResult, __FILE__, __LINE__, 0);
    return mResult;
  }
  // The window handle and the full-screen flag are not logged, so no test can draw conclusions
  // about them from the log.
  ULONG Open(HWND, LONG aX, LONG aY, LONG aWidth, LONG aHeight, ULONG aColumns, ULONG aRows, bool) override {
    return Answer("Open " + std::to_string(aX) + " " + std::to_string(aY) + " " + std::to_string(aWidth) + " " +
                  std::to_string(aHeight) + " " + std::to_string(aColumns) + "x" + std::to_string(aRows));
  }
  ULONG Display(TbImageBuffer&, ULONG aIndex, ULONG aFlags) override {
    return Answer("Display " + std::to_string(aIndex) + " " + std::to_string(aFlags));
  }
  ULONG StartDisplaying(TbImageBuffer&, ULONG aIndex, ULONG aFlags) override {
    return Answer("StartDisplaying " + std::to_string(aIndex) + " " + std::to_string(aFlags));
  }
  ULONG StopDisplaying(ULONG aIndex) override { return Answer("StopDisplaying " + std::to_string(aIndex)); }
  ULONG StopDisplaying() override { return Answer("StopDisplaying all"); }
  // The byte size is logged because the control has to work it out: an 8 x 4 image of one byte a
  // pixel must arrive as "Raw 32 8x4".
  ULONG Display(const void*, ULONG aByteSize, ULONG aSizeX, ULONG aSizeY, LONGLONG aType, ULONG aIndex,
                ULONG) override {
    return Answer("Raw " + std::to_string(aByteSize) + " " + std::to_string(aSizeX) + "x" + std::to_string(aSizeY) +
                  " " + std::to_string(aType) + " " + std::to_string(aIndex));
  }
  // The outputs are filled even when the answer is a failure. That lets a test check that the
  // control holds them back from its own caller. The getters leave no entry in the log.
  ULONG GetPosition(LONG& aX, LONG& aY) const override {
    aX = mX;
    aY = mY;
    return mResult;
  }
  ULONG GetSize(LONG& aWidth, LONG& aHeight) const override {
    aWidth = mWidth;
    aHeight = mHeight;
    return mResult;
  }
  ULONG GetZoomRatio(ULONG, double& aRatio) const override {
    aRatio = 2.5;
    return mResult;
  }
  ULONG Move(ULONG aIndex, LONG aTransX, LONG aTransY) override {
    return Answer("Pan " + std::to_string(aIndex) + " " + std::to_string(aTransX) + " " + std::to_string(aTransY));
  }
  ULONG Move(LONG aX, LONG aY) override { return Answer("MoveWindow " + std::to_string(aX) + " " + std::to_string(aY)); }
  // Adding 100 makes the answer depend on the index, so index 1 must come back as 101 and a lost
  // index shows up as 100.
  ULONG GetLastImageID(ULONG aIndex) const override { return 100 + aIndex; }
  ULONG SetRGBFilter(ULONG aIndex, const TbRGBFilter* aFilter) override {
    mFilter = aFilter;
    return Answer("SetRGBFilter " + std::to_string(aIndex) + (aFilter != nullptr ? " set" : " none"));
  }
  const TbRGBFilter* mFilter = nullptr;

  ULONG mResult = 0;
  // Full LONGs, so a test can plant values beyond 16 bits and watch the control cut them.
  LONG mX = 0, mY = 0, mWidth = 0, mHeight = 0;
  std::vector<std::string> mCalls;
  static inline RecordingDisplay* sLast = nullptr;
};

// One dispatch call: its result, value, and the exception's code and text.
struct Outcome {
  // A failure raised through Invoke shows up here as DISP_E_EXCEPTION; the control's own code is
  // then in mScode and its message in mText.
  HRESULT mResult = S_OK;
  VARIANT mValue{};
  HRESULT mScode = S_OK;
  std::string mText;
};

// Each test gets a newly registered server and an uninitialized control. Tests that need a display
// call Initialized first.
class DisplayControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's registry file,
    // and a leftover from an earlier run is removed before use.
    mRegistry = ::testing::TempDir() + "display-control-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    // Must come before the registration below, which writes its rows to wherever the location
    // points; CoCreateInstance then finds the class there.
    tbplatform::Registry::SetLocation(mRegistry);
    mServer = ::dlopen(TB_COM_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mServer, nullptr) << ::dlerror();
    ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(mServer, "DllRegisterServer"))(), S_OK);
    mSetMaker = reinterpret_cast<SetMaker>(::dlsym(mServer, "Display_SetMaker"));
    ASSERT_NE(mSetMaker, nullptr);
    // The maker has to be in place before Initialize, since that is when the control makes its
    // display.
    mSetMaker([]() -> TbDisplayEx* { return new RecordingDisplay(); });
    void* lObject = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TbDisplay, nullptr, CLSCTX_ALL, DTbDisplay::Iid(), &lObject), S_OK);
    mControl = static_cast<DTbDisplay*>(lObject);
  }
  // The order matters: the control's code and the display it owns live in or are reached from the
  // library, so the control is released first, and the library is closed only after COM has had
  // its chance to drop it.
  void TearDown() override {
    if (mControl != nullptr) mControl->Release();
    mSetMaker(nullptr);
    CoFreeUnusedLibraries();
    if (mServer != nullptr) ::dlclose(mServer);
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }

  // Makes a late-bound call the way a script does: the name is resolved to a DISPID first, then
  // invoked. Arguments are given in their declared order, and for a property write the value comes
  // last.
  Outcome Call(const char* aName, WORD aKind, std::vector<VARIANT> aArgs = {}) {
    Outcome lOutcome;
    std::u16string lName(aName, aName + std::strlen(aName));
    OLECHAR* lNames[] = {lName.data()};
    DISPID lId = DISPID_UNKNOWN;
    EXPECT_EQ(mControl->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId), S_OK) << aName;
    // DISPPARAMS holds arguments last to first. For an indexed write {L(0), L(1)} the array
    // becomes 1, 0, which puts the value in slot 0, where the named argument below expects it.
    std::vector<VARIANT> lReversed(aArgs.rbegin(), aArgs.rend());
    // A property write must name its value argument DISPID_PROPERTYPUT; other kinds of call pass
    // no named arguments.
    DISPID lPut = DISPID_PROPERTYPUT;
    DISPPARAMS lParams{lReversed.data(), aKind == DISPATCH_PROPERTYPUT ? &lPut : nullptr,
                       static_cast<UINT>(lReversed.size()), aKind == DISPATCH_PROPERTYPUT ? 1u : 0u};
    EXCEPINFO lException{};
    UINT lArgError = 0;
    lOutcome.mResult = mControl->Invoke(lId, IID_NULL, 0, aKind, &lParams, &lOutcome.mValue, &lException, &lArgError);
    // Only this result fills the exception record. Its three strings belong to the caller, so they
    // are freed once the text has been copied.
    if (lOutcome.mResult == DISP_E_EXCEPTION) {
      lOutcome.mScode = lException.scode;
      lOutcome.mText = tbcom::StringFromBstr(lException.bstrDescription).c_str_ascii();
      SysFreeString(lException.bstrDescription);
      SysFreeString(lException.bstrSource);
      SysFreeString(lException.bstrHelpFile);
    }
    return lOutcome;
  }
  static VARIANT L(LONG aValue) {
    VARIANT lValue{};
    lValue.vt = VT_I4;
    lValue.lVal = aValue;
    return lValue;
  }
  static VARIANT B(bool aValue) {
    VARIANT lValue{};
    lValue.vt = VT_BOOL;
    lValue.boolVal = aValue ? VARIANT_TRUE : VARIANT_FALSE;
    return lValue;
  }
  // Adds no reference: the variant borrows the pointer, and the test still owns its object and
  // releases it.
  static VARIANT Unknown(IUnknown* aValue) {
    VARIANT lValue{};
    lValue.vt = VT_UNKNOWN;
    lValue.punkVal = aValue;
    return lValue;
  }
  // Initializes with no buffer and returns the display the maker has just built. The reference is
  // good until the next successful Initialize or the control's end.
  RecordingDisplay& Initialized() {
    EXPECT_EQ(mControl->Initialize(nullptr), S_OK);
    return *RecordingDisplay::sLast;
  }

  std::string mRegistry;
  void* mServer = nullptr;
  SetMaker mSetMaker = nullptr;
  DTbDisplay* mControl = nullptr;
};

// The call is stored in lSeen first, so it runs once although three checks read it. The loop
// wrapper makes the macro a single statement.
#define EXPECT_RAISED(aOutcome, aCode, aText)                 \
  do {                                                        \
    Outcome lSeen = (aOutcome);                               \
    EXPECT_EQ(U(lSeen.mResult), U(DISP_E_EXCEPTION));         \
    EXPECT_EQ(U(lSeen.mScode), U(aCode));                     \
    EXPECT_EQ(lSeen.mText, aText);                            \
  } while (0)

// Scripts bind by name and compiled clients by number, so both must stay fixed. The test asks the
// control for each name and compares the table's kinds with the expected letter.
TEST_F(DisplayControlTest, ServesTheSeventyFiveEntriesAtTheirPositions) {
  // name, DISPID, kind: M method, P property, R read-only, A read-only with argument.
  struct Row {
    const char* mName;
    char mKind;
  };
  const std::vector<Row> lRows = {
      {"DialogBased", 'P'}, {"FlagAllowScroll", 'R'}, {"FlagWait", 'R'}, {"IsClosed", 'P'}, {"IsOpened", 'P'},
      {"IsStarted", 'P'}, {"IsStopped", 'P'}, {"PerformanceMonitor", 'R'}, {"FlagInvertDeinterlacing", 'R'},
      {"Open", 'M'}, {"Close", 'M'}, {"Display", 'M'}, {"StartDisplaying", 'M'}, {"StopDisplaying", 'M'},
      {"Initialize", 'M'}, {"FlagBayerGRBG", 'R'}, {"FlagBayerGBRG", 'R'}, {"FlagBayerRGGB", 'R'},
      {"FlagBayerBGGR", 'R'}, {"FlagBayerInterpolate", 'R'}, {"SubDisplayCount", 'R'}, {"BackgroundColor", 'P'},
      {"BGRMode", 'P'}, {"SystemDisplayCount", 'R'}, {"CurrentSystemDisplay", 'P'}, {"IsFocusedOnSubDisplay", 'R'},
      {"FocusedSubDisplay", 'R'}, {"WindowTitle", 'P'}, {"Maximized", 'R'}, {"Minimized", 'R'},
      {"StartDisplaying2", 'M'}, {"UpdateDisplay", 'M'}, {"OpenEx", 'M'}, {"OpenEx2", 'M'},
      {"StartDisplayingEx", 'M'}, {"StartDisplayingEx2", 'M'}, {"StopDisplayingEx", 'M'}, {"GetSize", 'M'},
      {"GetPosition", 'M'}, {"GetSubDisplay", 'M'}, {"GetSubDisplayIndex", 'M'}, {"SubDisplayFlag", 'P'},
      {"ZoomFit", 'M'}, {"ZoomFullRes", 'M'}, {"ZoomIn", 'M'}, {"ZoomOut", 'M'}, {"ZoomRatio", 'M'},
      {"GetZoomRatio", 'M'}, {"Move", 'M'}, {"FocusOnSubDisplay", 'M'}, {"Center", 'M'}, {"CenterLock", 'M'},
      {"CenterLocked", 'A'}, {"MoveWindow", 'M'}, {"ResizeWindow", 'M'}, {"ColumnCount", 'A'}, {"RowCount", 'A'},
      {"MaximizeWindow", 'M'}, {"MinimizeWindow", 'M'}, {"RestoreWindow", 'M'}, {"DisplayEx", 'M'},
      {"DisplayEx2", 'M'}, {"LastImageStatus", 'A'}, {"LastImageID", 'A'}, {"LastTimestamp", 'A'},
      {"HasRGBFilter", 'A'}, {"RemoveRGBFilter", 'M'}, {"SetRGBFilter", 'M'}, {"SetRGBFilter2", 'M'},
      {"DisplayBuffer", 'M'}, {"DisplayBuffer2", 'M'}, {"IsDisplayingEx", 'A'}, {"PerformanceMonitorEx", 'A'},
      {"DEFAULT_POSITION", 'R'}, {"DEFAULT_SIZE", 'R'}};
  ASSERT_EQ(lRows.size(), 75u);
  const tbcom::DispTable& lTable = DTbDisplay::DispatchTable();
  for (size_t lIndex = 0; lIndex < lRows.size(); ++lIndex) {
    const Row& lRow = lRows[lIndex];
    // The rows stand in DISPID order starting at 1, so row 0, DialogBased, must be 1 and row 74,
    // DEFAULT_SIZE, must be 75. A row put in the middle shifts all that follow.
    const DISPID lId = static_cast<DISPID>(lIndex + 1);
    std::u16string lName(lRow.mName, lRow.mName + std::strlen(lRow.mName));
    OLECHAR* lNames[] = {lName.data()};
    DISPID lFound = DISPID_UNKNOWN;
    EXPECT_EQ(mControl->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lFound), S_OK) << lRow.mName;
    EXPECT_EQ(lFound, lId) << lRow.mName;
    bool lMethod = false, lGet = false, lPut = false;
    // Scans the whole table without stopping at the first match, because a property has two rows
    // under one DISPID.
    for (const tbcom::DispMember& lMember : lTable) {
      if (lMember.mId != lId) continue;
      EXPECT_STREQ(lMember.mName, lRow.mName);
      lMethod |= lMember.mKind == DISPATCH_METHOD;
      lGet |= lMember.mKind == DISPATCH_PROPERTYGET;
      lPut |= lMember.mKind == DISPATCH_PROPERTYPUT;
    }
    EXPECT_EQ(lMethod, lRow.mKind == 'M') << lRow.mName;
    EXPECT_EQ(lGet, lRow.mKind != 'M') << lRow.mName;
    // Read-only properties too have a put row: it refuses.
    EXPECT_EQ(lPut, lRow.mKind != 'M') << lRow.mName;
  }
  // A put row beside each property's get row, and nothing else.
  const auto lProperties = std::count_if(lRows.begin(), lRows.end(), [](const Row& aRow) { return aRow.mKind != 'M'; });
  // 36 of the 75 names are properties, so the table must hold 111 rows; a stray or doubled row
  // shows here even if the loop above missed it.
  EXPECT_EQ(lTable.size(), 75u + static_cast<size_t>(lProperties));
}

// Separates the entries that need a display from those that answer without one. The checks also
// fix which error wins when a call has more than one thing wrong.
TEST_F(DisplayControlTest, BeforeInitializeOnlyTheEntriesNeedingNoDisplayAnswer) {
  EXPECT_RAISED(Call("Close", DISPATCH_METHOD), 0x8004001Cu, "Object is not initialized");
  EXPECT_RAISED(Call("ZoomFit", DISPATCH_METHOD, {L(0)}), 0x8004001Cu, "Object is not initialized");
  EXPECT_RAISED(Call("SubDisplayCount", DISPATCH_PROPERTYGET), 0x8004001Cu, "Object is not initialized");
  // The missing display is reported ahead of the dialog-based check, which gives a different error
  // once the control is initialized.
  EXPECT_RAISED(Call("IsClosed", DISPATCH_PROPERTYGET), 0x8004001Cu, "Object is not initialized");
  EXPECT_RAISED(Call("PerformanceMonitor", DISPATCH_PROPERTYGET), 0x8004001Cu, "Object is not initialized");
  // A zero handle is refused before the display is looked for.
  EXPECT_RAISED(Call("StartDisplaying2", DISPATCH_METHOD, {L(0), L(0)}), 0x80040012u, "Invalid image buffer");
  EXPECT_RAISED(Call("DisplayEx2", DISPATCH_METHOD, {L(0), L(0), L(0)}), 0x80040012u, "Invalid image buffer");
  EXPECT_RAISED(Call("Display", DISPATCH_METHOD, {Unknown(nullptr), L(0)}), 0x80040012u, "Invalid image buffer");
  // Stopping and updating have nothing to do without a display, so they succeed quietly instead of
  // raising.
  EXPECT_EQ(Call("StopDisplaying", DISPATCH_METHOD).mResult, S_OK);
  EXPECT_EQ(Call("UpdateDisplay", DISPATCH_METHOD).mResult, S_OK);
  struct Value {
    const char* mName;
    LONG mExpected;
  };
  for (const Value& lValue : std::vector<Value>{{"BackgroundColor", 0},
                                                  {"DEFAULT_SIZE", 0xFFFF},
                                                  {"DEFAULT_POSITION", 0x8000},
                                                  {"FlagAllowScroll", 0},
                                                  {"FlagWait", static_cast<LONG>(TbDisplayEx::FLAG_WAIT)},
                                                  {"FlagBayerGRBG", 0x10},
                                                  {"FlagBayerInterpolate", 0x100},
                                                  {"FlagInvertDeinterlacing", 1}}) {
    Outcome lOutcome = Call(lValue.mName, DISPATCH_PROPERTYGET);
    ASSERT_EQ(lOutcome.mResult, S_OK) << lValue.mName;
    VARIANT lNumber{};
    // Converts first, because the properties in this list do not all share one type: the colour is
    // an OLE_COLOR and the flags are LONGs.
    ASSERT_EQ(VariantChangeType(&lNumber, &lOutcome.mValue, 0, VT_I4), S_OK);
    EXPECT_EQ(lNumber.lVal, lValue.mExpected) << lValue.mName;
  }
  LONG lColumns = 0;
  // The argument is a number of sub-displays, not an index: 4 of them are laid out in 2 columns.
  EXPECT_EQ(mControl->get_ColumnCount(4, &lColumns), S_OK);
  EXPECT_EQ(lColumns, 2);
  BSTR lTitle = nullptr;
  EXPECT_EQ(mControl->get_WindowTitle(&lTitle), S_OK);
  EXPECT_EQ(tbcom::StringFromBstr(lTitle).c_str_ascii(), std::string());
  SysFreeString(lTitle);
  // A read-only property refuses a write with the framework's error.
  EXPECT_RAISED(Call("FlagWait", DISPATCH_PROPERTYPUT, {L(1)}), CTL_E_SETNOTSUPPORTED, "Set not supported");
  // For an indexed property the write carries the index and the value, so this one goes through
  // the two-argument refusal.
  EXPECT_RAISED(Call("LastImageID", DISPATCH_PROPERTYPUT, {L(0), L(1)}), CTL_E_SETNOTSUPPORTED, "Set not supported");
}

// An initialized control still refuses to tell its open state until DialogBased is true. Writing
// true to IsOpened is refused even then, while writing true to IsClosed is accepted.
TEST_F(DisplayControlTest, OpenStateGuardsFollowTheDialogBasedState) {
  RecordingDisplay& lDisplay = Initialized();
  EXPECT_RAISED(Call("IsClosed", DISPATCH_PROPERTYGET), CTL_E_GETNOTSUPPORTED, "Get not supported");
  EXPECT_RAISED(Call("IsOpened", DISPATCH_PROPERTYPUT, {B(false)}), CTL_E_SETNOTSUPPORTED, "Set not supported");
  ASSERT_EQ(Call("DialogBased", DISPATCH_PROPERTYPUT, {B(true)}).mResult, S_OK);
  Outcome lClosed = Call("IsClosed", DISPATCH_PROPERTYGET);
  EXPECT_EQ(lClosed.mResult, S_OK);
  EXPECT_EQ(lClosed.mValue.boolVal, VARIANT_TRUE);
  EXPECT_RAISED(Call("IsOpened", DISPATCH_PROPERTYPUT, {B(true)}), CTL_E_SETNOTSUPPORTED, "Set not supported");
  EXPECT_EQ(Call("IsClosed", DISPATCH_PROPERTYPUT, {B(true)}).mResult, S_OK);
  // Open with no buffer asks for the default size at the default position.
  EXPECT_EQ(Call("Open", DISPATCH_METHOD, {Unknown(nullptr)}).mResult, S_OK);
  ASSERT_FALSE(lDisplay.mCalls.empty());
  // The default position 0x8000 is read as a signed 16-bit number, -32768, while the default size
  // 0xFFFF is unsigned and stays 65535.
  EXPECT_EQ(lDisplay.mCalls.back(), "Open -32768 -32768 65535 65535 1x1");
  // With a buffer of 1024 x 768, that size.
  auto* lBuffer = new FakeBuffer();
  EXPECT_EQ(Call("Open", DISPATCH_METHOD, {Unknown(lBuffer)}).mResult, S_OK);
  EXPECT_EQ(lDisplay.mCalls.back(), "Open -32768 -32768 1024 768 1x1");
  // The default position read by a script passes OpenEx intact.
  Outcome lPosition = Call("DEFAULT_POSITION", DISPATCH_PROPERTYGET);
  Outcome lSize = Call("DEFAULT_SIZE", DISPATCH_PROPERTYGET);
  // The script reads the position as plain 32768. OpenEx has to cut it to signed 16 bits to reach
  // the same -32768 as Open does.
  EXPECT_EQ(Call("OpenEx", DISPATCH_METHOD,
                 {lPosition.mValue, lPosition.mValue, lSize.mValue, lSize.mValue, L(2), L(2), B(false)})
                .mResult,
            S_OK);
  EXPECT_EQ(lDisplay.mCalls.back(), "Open -32768 -32768 65535 65535 2x2");
  lBuffer->Release();
}

// A display that answers "not found" counts as success for the single-image calls, but a start
// with the same answer is raised as an error.
TEST_F(DisplayControlTest, TheResultTestPassesNotFoundOnlyForTheDisplayEntries) {
  RecordingDisplay& lDisplay = Initialized();
  auto* lBuffer = new FakeBuffer();
  lDisplay.mResult = TB_RESULT_NOT_FOUND;
  EXPECT_EQ(Call("Display", DISPATCH_METHOD, {Unknown(lBuffer), L(7)}).mResult, S_OK);
  EXPECT_EQ(lDisplay.mCalls.back(), "Display 0 7");
  EXPECT_EQ(Call("DisplayEx", DISPATCH_METHOD, {Unknown(lBuffer), L(0x10001), L(3)}).mResult, S_OK);
  EXPECT_EQ(lDisplay.mCalls.back(), "Display 1 3");  // the index cut to 16 bits
  EXPECT_RAISED(Call("StartDisplaying", DISPATCH_METHOD, {Unknown(lBuffer), L(0)}), 0x80040019u, "recorded failure");
  EXPECT_EQ(lBuffer->Count(), 1u);  // a failed start keeps nothing
  // A failing call writes no output.
  lDisplay.mResult = TB_RESULT_STATE_ERROR;
  // Recognizable starting values: the fake fills its outputs even when failing, so these survive
  // only if the control copies nothing back after an error.
  LONG lX = 1234, lY = 5678;
  EXPECT_EQ(U(mControl->GetPosition(&lX, &lY)), 0x8004001Cu);
  EXPECT_EQ(lX, 1234);
  DOUBLE lRatio = 7.0;
  EXPECT_EQ(U(mControl->GetZoomRatio(0, &lRatio)), 0x8004001Cu);
  EXPECT_EQ(lRatio, 7.0);
  lBuffer->Release();
}

// Positions are cut to signed and sizes to unsigned 16 bits, so the same low bits can read
// differently in the two.
TEST_F(DisplayControlTest, GeometryIsCutToSixteenBits) {
  RecordingDisplay& lDisplay = Initialized();
  lDisplay.mX = -2;
  lDisplay.mY = 0x18000;  // signed 16 bits: -32768
  // The low 16 bits of 0x1FFFF are 0xFFFF, which stays 65535 for a size; as a position it would be
  // -1. The height 70000 loses 65536 and comes back as 4464.
  lDisplay.mWidth = 0x1FFFF;
  lDisplay.mHeight = 70000;
  LONG lX = 0, lY = 0, lWidth = 0, lHeight = 0;
  ASSERT_EQ(mControl->GetPosition(&lX, &lY), S_OK);
  EXPECT_EQ(lX, -2);
  EXPECT_EQ(lY, -32768);
  ASSERT_EQ(mControl->GetSize(&lWidth, &lHeight), S_OK);
  EXPECT_EQ(lWidth, 0xFFFF);
  EXPECT_EQ(lHeight, 70000 - 65536);
  // 0x10005 keeps its low 16 bits, 5, and -1 keeps its sign, which shows that the cut is signed.
  EXPECT_EQ(mControl->MoveWindow(0x10005, -1), S_OK);
  EXPECT_EQ(lDisplay.mCalls.back(), "MoveWindow 5 -1");
  // Pan offsets pass whole.
  EXPECT_EQ(mControl->Move(0x10002, 100000, -100000), S_OK);
  EXPECT_EQ(lDisplay.mCalls.back(), "Pan 2 100000 -100000");
  LONG lID = 0;
  EXPECT_EQ(mControl->get_LastImageID(1, &lID), S_OK);
  EXPECT_EQ(lID, 101);
}

TEST_F(DisplayControlTest, BackgroundColourRoundTrips) {
  Initialized();
  // The three bytes differ, giving 0xFF8040, so swapping the first and last on the way in or out
  // cannot go unnoticed.
  const OLE_COLOR lColour = 0x40 | (0x80 << 8) | (0xFF << 16);
  ASSERT_EQ(mControl->put_BackgroundColor(lColour), S_OK);
  OLE_COLOR lRead = 0;
  ASSERT_EQ(mControl->get_BackgroundColor(&lRead), S_OK);
  EXPECT_EQ(lRead, lColour);
  VARIANT_BOOL lBGR = VARIANT_FALSE;
  // The mode starts out true, with no write before this read.
  ASSERT_EQ(mControl->get_BGRMode(&lBGR), S_OK);
  EXPECT_EQ(lBGR, VARIANT_TRUE);
  ASSERT_EQ(mControl->put_BGRMode(VARIANT_FALSE), S_OK);
  ASSERT_EQ(mControl->get_BGRMode(&lBGR), S_OK);
  EXPECT_EQ(lBGR, VARIANT_FALSE);
}

// Each fake breaks one step of the way from object to image buffer: asking for the interface,
// fetching the handle, a zero handle, and a handle the table does not know. The code and text
// together tell the steps apart.
TEST_F(DisplayControlTest, BufferHandOversRefuseInOrderAndKeepNoReference) {
  Initialized();
  auto* lNoInterface = new FakeBuffer(kOtherIid, false);
  auto* lFailing = new FakeBuffer();
  lFailing->FailHandle();
  auto* lZero = new FakeBuffer();
  lZero->ForceToken(0);
  auto* lUnknown = new FakeBuffer();
  lUnknown->ForceToken(0x7FFFFFF0);
  EXPECT_RAISED(Call("Display", DISPATCH_METHOD, {Unknown(lNoInterface), L(0)}), 0x80040012u, "Invalid object");
  EXPECT_RAISED(Call("StartDisplaying", DISPATCH_METHOD, {Unknown(lFailing), L(0)}), 0x80040011u, "Invalid object");
  EXPECT_RAISED(Call("StartDisplayingEx", DISPATCH_METHOD, {Unknown(lZero), L(0), L(0)}), 0x80040012u,
                "Invalid object state");
  EXPECT_RAISED(Call("StartDisplaying", DISPATCH_METHOD, {Unknown(lUnknown), L(0)}), 0x80040012u, "Invalid object");
  // A script number that is no token of an image buffer names nothing.
  EXPECT_RAISED(Call("StartDisplaying2", DISPATCH_METHOD, {L(0x7FFFFFF0), L(0)}), 0x80040012u, "Invalid object");
  for (FakeBuffer* lBuffer : {lNoInterface, lFailing, lZero, lUnknown}) {
    // A count of 1 means that the references taken on the way to the refusal were given back,
    // leaving just the test's own.
    EXPECT_EQ(lBuffer->Count(), 1u);
    lBuffer->Release();
  }
}

// The caller may release a buffer right after starting with it. The control holds a reference for
// each running sub-display until that one is stopped.
TEST_F(DisplayControlTest, AReleasedBufferLivesUntilItsSubDisplayStops) {
  RecordingDisplay& lDisplay = Initialized();
  for (bool lByHandle : {false, true}) {
    auto* lBuffer = new FakeBuffer();
    // sFreed is shared by all tests in the process, so each check measures from a fresh reading
    // and not from zero.
    const int lFreed = FakeBuffer::sFreed;
    if (lByHandle) {
      // Here the control receives only the number, yet must still keep the component alive through
      // the owner stored with the token.
      ASSERT_EQ(mControl->StartDisplayingEx2(lBuffer->Token(), 2, 0), S_OK);
    } else {
      ASSERT_EQ(mControl->StartDisplayingEx(lBuffer, 2, 0), S_OK);
    }
    lBuffer->Release();
    // The test's reference is gone and nothing was freed, so the control's is the one holding the
    // buffer.
    EXPECT_EQ(FakeBuffer::sFreed, lFreed);
    ASSERT_EQ(mControl->StopDisplayingEx(2), S_OK);
    EXPECT_EQ(lDisplay.mCalls.back(), "StopDisplaying 2");
    EXPECT_EQ(FakeBuffer::sFreed, lFreed + 1);
  }
  // Writing IsStarted false stops all, and lets go of them all; Initialize too.
  auto* lFirst = new FakeBuffer();
  auto* lSecond = new FakeBuffer();
  ASSERT_EQ(mControl->StartDisplaying(lFirst, 0), S_OK);
  ASSERT_EQ(mControl->StartDisplayingEx(lSecond, 1, 0), S_OK);
  lFirst->Release();
  lSecond->Release();
  const int lFreed = FakeBuffer::sFreed;
  // Two buffers are held, for sub-displays 0 and 1. This frees the first, the write of false below
  // frees the second, and Initialize later frees a third: +1, +2, +3 from the same reading.
  ASSERT_EQ(mControl->StopDisplaying(), S_OK);
  EXPECT_EQ(FakeBuffer::sFreed, lFreed + 1);  // sub-display 0 only
  EXPECT_RAISED(Call("IsStarted", DISPATCH_PROPERTYPUT, {B(true)}), 0x8004001Au, "Read only properties");
  ASSERT_EQ(mControl->put_IsStarted(VARIANT_FALSE), S_OK);
  EXPECT_EQ(lDisplay.mCalls.back(), "StopDisplaying all");
  EXPECT_EQ(FakeBuffer::sFreed, lFreed + 2);
  auto* lThird = new FakeBuffer();
  ASSERT_EQ(mControl->StartDisplaying(lThird, 0), S_OK);
  lThird->Release();
  ASSERT_EQ(mControl->Initialize(nullptr), S_OK);
  EXPECT_EQ(FakeBuffer::sFreed, lFreed + 3);
}

// The control holds one filter per index. Setting another there releases the old component, and
// removing the filter releases the last.
TEST_F(DisplayControlTest, ASetFilterLivesUntilRemovedOrReplaced) {
  RecordingDisplay& lDisplay = Initialized();
  // A null object and a zero number are both refused with the same code, and the text tells them
  // apart.
  EXPECT_RAISED(Call("SetRGBFilter", DISPATCH_METHOD, {L(0), Unknown(nullptr)}), 0x80040012u, "Invalid object");
  EXPECT_RAISED(Call("SetRGBFilter2", DISPATCH_METHOD, {L(0), L(0)}), 0x80040012u, "Invalid object state");
  auto* lImage = new FakeBuffer();  // an image buffer's token names no filter
  EXPECT_RAISED(Call("SetRGBFilter2", DISPATCH_METHOD, {L(0), L(lImage->Token())}), 0x80040012u, "Invalid object");
  lImage->Release();
  auto* lFirst = new FakeBuffer(kRGBFilterIid);
  auto* lSecond = new FakeBuffer(kRGBFilterIid);
  const int lFreed = FakeBuffer::sFreed;
  ASSERT_EQ(mControl->SetRGBFilter(1, lFirst), S_OK);
  lFirst->Release();
  EXPECT_EQ(FakeBuffer::sFreed, lFreed);
  ASSERT_EQ(mControl->SetRGBFilter2(1, lSecond->Token()), S_OK);  // replaces the first
  EXPECT_EQ(FakeBuffer::sFreed, lFreed + 1);
  // The count does not move: the control took its own reference from the token, so the second
  // filter outlives the test's.
  lSecond->Release();
  EXPECT_EQ(FakeBuffer::sFreed, lFreed + 1);
  ASSERT_NE(lDisplay.mFilter, nullptr);
  ASSERT_EQ(mControl->RemoveRGBFilter(1), S_OK);
  EXPECT_EQ(lDisplay.mCalls.back(), "SetRGBFilter 1 none");
  EXPECT_EQ(FakeBuffer::sFreed, lFreed + 2);
}

// Uses a control of its own, because the trace must catch both its making and its end, and the
// fixture's control was made before the sink was set.
TEST_F(DisplayControlTest, InitializeReplacesTheDisplayAndKeepsItWhenNoneCanBeMade) {
  std::vector<std::string> lTrace;
  // The sink writes into a local vector by reference, so the previous sink must be put back before
  // this function returns.
  tbplatform::TraceSink lPrevious = tbplatform::SetTraceSink([&](const std::string& aText) { lTrace.push_back(aText); });
  void* lObject = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TbDisplay, nullptr, CLSCTX_ALL, DTbDisplay::Iid(), &lObject), S_OK);
  auto* lControl = static_cast<DTbDisplay*>(lObject);
  EXPECT_EQ(lControl->Initialize(nullptr), S_OK);
  RecordingDisplay* lFirst = RecordingDisplay::sLast;
  // Marks the first display, so that a position of 11 read later proves it is still the one in
  // use.
  lFirst->mX = 11;
  // A maker returning null stands for a display that cannot be made.
  mSetMaker([]() -> TbDisplayEx* { return nullptr; });
  EXPECT_EQ(U(lControl->Initialize(nullptr)), 0x80040018u);
  LONG lX = 0, lY = 0;
  ASSERT_EQ(lControl->GetPosition(&lX, &lY), S_OK);
  EXPECT_EQ(lX, 11) << "the previous display stays";
  // Released while the sink is still in place, or the destructor's line would be missing from the
  // trace.
  lControl->Release();
  tbplatform::SetTraceSink(lPrevious);
  EXPECT_EQ(lTrace, (std::vector<std::string>{"Display::Display()\n", "Display::~Display()\n"}));
}

// Raw pixels are accepted only when the array or memory block holds enough bytes for width, height
// and the pixel type's size.
TEST_F(DisplayControlTest, RawPixelsMustFillTheImageOfTheirType) {
  RecordingDisplay& lDisplay = Initialized();
  SAFEARRAY* lBytes = SafeArrayCreateVector(VT_UI1, 0, 8 * 4);
  // 16 elements of two bytes give the same 32 bytes as the array above, so the check must count
  // bytes and not elements.
  SAFEARRAY* lShorts = SafeArrayCreateVector(VT_I2, 0, 8 * 4 / 2);
  VARIANT lArray{};
  lArray.vt = VT_ARRAY | VT_UI1;
  lArray.parray = lBytes;
  EXPECT_EQ(mControl->DisplayBuffer(lArray, 8, 4, 0x10001, 1, 0), S_OK);
  EXPECT_EQ(lDisplay.mCalls.back(), "Raw 32 8x4 65537 1");
  VARIANT lPlain{};
  // This type code lacks the VT_ARRAY bit, yet the array in parray must be accepted as well.
  lPlain.vt = static_cast<VARTYPE>(27);
  lPlain.parray = lShorts;
  EXPECT_EQ(mControl->DisplayBuffer(lPlain, 8, 4, 0x10001, 0, 0), S_OK);
  VARIANT lNumber = L(5);
  EXPECT_RAISED(Call("DisplayBuffer", DISPATCH_METHOD, {lNumber, L(8), L(4), L(0x10001), L(0), L(0)}), 0x80040012u,
                "DisplayBuffer needs a safe-array aBuffer parameter!");
  // The image would need 8 * 4 * 3 = 96 bytes and the array has 32.
  EXPECT_RAISED(Call("DisplayBuffer", DISPATCH_METHOD, {lArray, L(8), L(4), L(0x20002), L(0), L(0)}), 0x80040012u,
                "Invalid image buffer");  // RGB 24 needs three bytes a pixel
  EXPECT_RAISED(Call("DisplayBuffer", DISPATCH_METHOD, {lArray, L(8), L(4), L(0x7777), L(0), L(0)}), 0x80040012u,
                "Invalid pixel type");
  // The address form takes memory tokens only.
  std::vector<BYTE> lPixels(8 * 4);
  // The length is registered with the address, which is what makes the size check possible: 8 x 4
  // fits the 32 bytes exactly, and 8 x 5 needs 40 and is refused.
  LONG lToken = tbcom::HandleTable::Instance().AddMemory(lPixels.data(), lPixels.size());
  EXPECT_EQ(mControl->DisplayBuffer2(lToken, 8, 4, 0x10001, 0, 0), S_OK);
  EXPECT_RAISED(Call("DisplayBuffer2", DISPATCH_METHOD, {L(lToken), L(8), L(5), L(0x10001), L(0), L(0)}), 0x80040012u,
                "Invalid image buffer");
  // Once withdrawn the number names nothing, and the same call that passed before fails. The test
  // does this before the vector's memory goes.
  tbcom::HandleTable::Instance().WithdrawMemory(lToken);
  EXPECT_RAISED(Call("DisplayBuffer2", DISPATCH_METHOD, {L(lToken), L(8), L(4), L(0x10001), L(0), L(0)}), 0x80040012u,
                "Invalid object");
  EXPECT_RAISED(Call("DisplayBuffer2", DISPATCH_METHOD, {L(0), L(8), L(4), L(0x10001), L(0), L(0)}), 0x80040012u,
                "Invalid image buffer");
  // The variants only point at the arrays, so the test destroys them itself.
  SafeArrayDestroy(lBytes);
  SafeArrayDestroy(lShorts);
}

// The text of a registry row, "<none>" when it is missing.
std::string Row(const std::string& aKey, const char* aName = "") {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, aKey.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return "<none>";
  char lText[512] = {};
  // Goes in as the room in the buffer; the call overwrites it with the length of the value.
  DWORD lSize = sizeof(lText);
  DWORD lType = 0;
  LONG lResult = RegQueryValueEx(lKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(lText), &lSize);
  RegCloseKey(lKey);
  return lResult == ERROR_SUCCESS ? std::string(lText) : "<none>";
}

// Needed beside Row for keys such as Insertable, whose presence is the message and which may carry
// no text to read.
bool KeyExists(const std::string& aKey) {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, aKey.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return false;
  RegCloseKey(lKey);
  return true;
}

// Reads back what DllRegisterServer wrote in SetUp, then makes the class rows fail, and finally
// unregisters and looks for leftovers.
TEST_F(DisplayControlTest, RegistersAsAnInsertableApartmentControl) {
  const std::string lKey = "CLSID\\{D7C8E24C-80CC-452D-93B8-4133E6798DE8}";
  EXPECT_EQ(Row("TBDISPCOMP.TbDisplay.1"), "TbDisplay Control");
  EXPECT_EQ(Row("TBDISPCOMP.TbDisplay.1\\CLSID"), "{D7C8E24C-80CC-452D-93B8-4133E6798DE8}");
  EXPECT_EQ(Row(lKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
  // The flags are stored as decimal text: 0x20191 is 131473.
  EXPECT_EQ(Row(lKey + "\\MiscStatus\\1"), "131473");
  EXPECT_TRUE(KeyExists(lKey + "\\Insertable"));
  EXPECT_TRUE(KeyExists(lKey + "\\Control"));
  EXPECT_NE(Row(lKey + "\\ToolboxBitmap32").find(", 1"), std::string::npos);
  EXPECT_EQ(Row(lKey + "\\TypeLib"), "{A704898B-3559-4BD8-8220-586FF9211FC7}");
  EXPECT_EQ(Row("TypeLib\\{A704898B-3559-4BD8-8220-586FF9211FC7}\\1.0"), "TbDispComp ActiveX Control module");
  EXPECT_EQ(Row("Interface\\{723333EA-8569-49B3-B5C0-D7755B1EB124}"), "_DTbDisplay");
  // Created by its ProgID.
  CLSID lClsid{};
  ASSERT_EQ(CLSIDFromProgID(u"TBDISPCOMP.TbDisplay.1", &lClsid), S_OK);
  EXPECT_TRUE(lClsid == CLSID_TbDisplay);
  // Its property page.
  EXPECT_EQ(Row("CLSID\\{E25B8877-B948-476F-8B2D-89A284EB0971}"), "Display Property Page");
  EXPECT_EQ(Row("TBDISPCOMP.TbDisplayPropPage.1\\CLSID"), "{E25B8877-B948-476F-8B2D-89A284EB0971}");

  // A class factory that cannot write its rows fails the registration.
  auto lFail = reinterpret_cast<void (*)(bool)>(::dlsym(mServer, "Display_FailClassRows"));
  ASSERT_NE(lFail, nullptr);
  lFail(true);
  // The module's own rows are written first and succeed; the class factories' step is what fails,
  // so the result is SELFREG_E_CLASS.
  EXPECT_EQ(U(reinterpret_cast<ServerFunction>(::dlsym(mServer, "DllRegisterServer"))()), U(SELFREG_E_CLASS));
  lFail(false);
  EXPECT_EQ(reinterpret_cast<ServerFunction>(::dlsym(mServer, "DllUnregisterServer"))(), S_OK);
  // The property page is registered by its class factory alone, so its key going away shows that
  // unregistering reached the factories and not just the module.
  EXPECT_FALSE(KeyExists("TBDISPCOMP.TbDisplayPropPage.1"));
  EXPECT_FALSE(KeyExists("TBDISPCOMP.TbDisplay.1"));
}

// The registry file holds this server's classes and no monitor component, so creating the monitor
// fails and the control reports 0x80040018.
TEST_F(DisplayControlTest, MonitorsNeedTheirComponent) {
  Initialized();
  // Without the performance monitor component registered no monitor object can be made.
  EXPECT_RAISED(Call("PerformanceMonitorEx", DISPATCH_PROPERTYGET, {L(0)}), 0x80040018u, "Not enough memory");
}

}  // namespace
