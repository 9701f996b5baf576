/*
 * Wraps a small library class in a component and checks who owns, refers to and deletes the
 * wrapped object when handles pass between components. Attach gives a holder its object,
 * GetPrivateHandle names that object by a token, and SetPrivateHandle takes the token either to
 * own it (1) or only to refer to it (0). The samples report their destruction to one counter in
 * the fixture, and the tests compare it after the steps that may delete. Reading the error
 * information also removes it, so it is read right after the call it belongs to.
 */
#include <gtest/gtest.h>

#include <string>

#include "TbString.h"
#include "wrapper.h"

namespace {

// A library class that counts its deletions.
struct FrameSample {
  // The counter is only pointed to and must outlive the sample.
  explicit FrameSample(int* aDeleted) : mDeleted(aDeleted) {}
  virtual ~FrameSample() { ++*mDeleted; }
  int* mDeleted;
  LONG mValue = 0;
};
// Unrelated to FrameSample, so that its tokens belong to another handle class.
struct FrameOther {
  virtual ~FrameOther() = default;
};

struct IFrameHolder : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x5A1C3E73, 0x2B4D, 0x4C6E, {0x9F, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
    return sIid;
  }
  // The ids 1 and 2 are used as numbers in the last test and must stay in step with it. Value is
  // marked RETVAL and comes back as the call's result, while GetPrivateHandle has no such mark and
  // needs a by-reference argument.
  static const tbcom::DispTable& DispatchTable() {
    static const tbcom::DispTable sTable = {
        tbcom::Member<&IFrameHolder::GetPrivateHandle>("GetPrivateHandle", 1, DISPATCH_METHOD),
        tbcom::Member<&IFrameHolder::SetPrivateHandle>("SetPrivateHandle", 2, DISPATCH_METHOD),
        tbcom::Member<&IFrameHolder::get_Value>("Value", 3, DISPATCH_PROPERTYGET, tbcom::RETVAL),
        tbcom::Member<&IFrameHolder::CopyFrom>("CopyFrom", 4, DISPATCH_METHOD),
    };
    return sTable;
  }
  virtual HRESULT GetPrivateHandle(LONG* aHandle) = 0;
  virtual HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) = 0;
  virtual HRESULT get_Value(LONG* aValue) = 0;
  virtual HRESULT CopyFrom(IUnknown* aPartner) = 0;

 protected:
  // Not public, so nobody can delete through the interface; a holder ends by Release only.
  ~IFrameHolder() = default;
};

// Declared ahead because FrameHolder needs its module, while the module's class table needs the
// complete FrameHolder.
tbcom::Module& FrameModule();

class FrameHolder : public TbComponent<IFrameHolder>, public Wrapper<FrameSample> {
 public:
  static tbcom::Module& Module() { return FrameModule(); }
  HRESULT FinalConstruct() {
    // Ties the handle of the wrapped object to this component, so that others who use the token
    // can hold a reference to it. The root's FinalConstruct is hidden by this one and has to be
    // called for the marshaler.
    BindKeeper(Self());
    return ObjectRoot::FinalConstruct();
  }

  HRESULT SetError(ULONG aCode, const char* aText) override { return ReportError(aCode, aText, "Frame.Holder.1"); }
  // Code 0 means no error and reports nothing.
  HRESULT SetError(ULONG aCode) override { return aCode == 0 ? S_OK : SetError(aCode, "Library failed"); }

  HRESULT GetPrivateHandle(LONG* aHandle) override { return GetHandle(aHandle); }
  HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) override { return SetHandle(aHandle, aDelete); }
  HRESULT get_Value(LONG* aValue) override {
    // A NULL pointer is answered before the object is looked at, and without error information.
    if (aValue == nullptr) return E_POINTER;
    if (GetObject() == nullptr) return SetError(28, "Object is not initialized");
    *aValue = GetObject()->mValue;
    return S_OK;
  }
  HRESULT CopyFrom(IUnknown* aPartner) override {
    FrameSample* lOther = nullptr;
    // TbTakePartner tests the partner and this holder's own object and reports what fails through
    // this component. After success both objects exist, so GetObject is used below without another
    // test.
    if (HRESULT lResult = TbTakePartner<IFrameHolder>(*this, aPartner, "Invalid partner", true, lOther); FAILED(lResult)) {
      return lResult;
    }
    GetObject()->mValue = lOther->mValue;
    return S_OK;
  }
  using Wrapper<FrameSample>::Attach;

 protected:
  ~FrameHolder() override = default;
};

tbcom::Module& FrameModule() {
  // Static because the class table keeps its address. The same identifier also serves as the
  // library id.
  static const CLSID sClsid = {0x5A1C3E74, 0x2B4D, 0x4C6E, {0x9F, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
  static tbcom::Module sModule("Frame", sClsid, "Frame 1.0 Type Library",
                               {{&sClsid, "Frame.Holder.1", "Frame.Holder", "Holder Class",
                                 &tbcom::Object<FrameHolder>::Create}},
                               {});
  return sModule;
}

// The holder's C++ face, for Attach in the tests.
FrameHolder* Inside(IFrameHolder* aHolder) { return static_cast<FrameHolder*>(aHolder); }

class FrameTest : public ::testing::Test {
 protected:
  IFrameHolder* Make() {
    // The caller gets one reference and has to release it.
    void* lObject = nullptr;
    EXPECT_EQ(tbcom::Object<FrameHolder>::Create(IFrameHolder::Iid(), &lObject), S_OK);
    return static_cast<IFrameHolder*>(lObject);
  }
  FrameSample* Sample(LONG aValue) {
    // Owned by nobody yet; the holder it is attached to deletes it.
    auto* lSample = new FrameSample(&mDeleted);
    lSample->mValue = aValue;
    return lSample;
  }
  static LONG Handle(IFrameHolder* aHolder) {
    // No valid answer is negative, and an empty holder gives 0, so -1 would reveal an output that
    // was not written.
    LONG lHandle = -1;
    EXPECT_EQ(aHolder->GetPrivateHandle(&lHandle), S_OK);
    return lHandle;
  }
  // The thread's error information: "description|source", and whether it names the interface.
  static std::string Error() {
    IErrorInfo* lInfo = nullptr;
    if (GetErrorInfo(0, &lInfo) != S_OK) return "<none>";
    BSTR lDescription = nullptr;
    BSTR lSource = nullptr;
    GUID lGuid{};
    lInfo->GetDescription(&lDescription);
    lInfo->GetSource(&lSource);
    lInfo->GetGUID(&lGuid);
    lInfo->Release();
    // A "|?" at the end marks an error that names another interface, which makes the comparison
    // with the expected text fail.
    std::string lText = std::string(tbcom::StringFromBstr(lDescription).c_str_ascii()) + "|" +
                        tbcom::StringFromBstr(lSource).c_str_ascii() + (lGuid == IFrameHolder::Iid() ? "" : "|?");
    SysFreeString(lDescription);
    SysFreeString(lSource);
    return lText;
  }
  int mDeleted = 0;
};

TEST_F(FrameTest, PrivateHandleFormsAndDeletions) {
  IFrameHolder* lOwner = Make();
  IFrameHolder* lOther = Make();
  LONG lValue = 0;
  // Empty.
  EXPECT_EQ(Handle(lOwner), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(lOwner->get_Value(&lValue)), 0x8004001Cu);
  EXPECT_EQ(Error(), "Object is not initialized|Frame.Holder.1");
  EXPECT_EQ(lOwner->get_Value(nullptr), E_POINTER);
  EXPECT_EQ(lOwner->GetPrivateHandle(nullptr), E_POINTER);

  ASSERT_EQ(Inside(lOwner)->Attach(Sample(5)), S_OK);
  LONG lFirst = Handle(lOwner);
  // 0 stands for no object, so a real token has to be above it.
  ASSERT_GT(lFirst, 0);

  // The rows build on each other and must keep their order. The last one leaves lOther referring
  // to the object of lOwner, which the steps after the loop rely on.
  struct {
    const char* mName;
    IFrameHolder* mHolder;
    LONG mHandle;
    LONG mDelete;
    std::uint32_t mResult;
    const char* mError;
    int mDeleted;  // deletions so far
  } lCases[] = {
      {"(0, 1) refused", lOwner, 0, 1, 0x80040018u, "Not enough memory|Frame.Holder.1", 0},
      {"own token, owning", lOwner, lFirst, 1, 0, "<none>", 0},
      {"own token, referring", lOwner, lFirst, 0, 0, "<none>", 0},
      {"unknown token", lOther, lFirst + 100000, 0, 0x80040012u, "Invalid object|Frame.Holder.1", 0},
      {"a second owner", lOther, lFirst, 1, 0x80040012u, "Invalid object|Frame.Holder.1", 0},
      {"refer to the owner's", lOther, lFirst, 0, 0, "<none>", 0},
  };
  for (const auto& lCase : lCases) {
    EXPECT_EQ(static_cast<std::uint32_t>(lCase.mHolder->SetPrivateHandle(lCase.mHandle, lCase.mDelete)), lCase.mResult)
        << lCase.mName;
    EXPECT_EQ(Error(), lCase.mError) << lCase.mName;
    EXPECT_EQ(mDeleted, lCase.mDeleted) << lCase.mName;
  }
  EXPECT_EQ(Handle(lOwner), lFirst) << "the owner is unchanged";
  ASSERT_EQ(lOther->get_Value(&lValue), S_OK);
  EXPECT_EQ(lValue, 5);

  // The owner replaces its object: the referring one holds nothing, and is told so.
  ASSERT_EQ(Inside(lOwner)->Attach(Sample(6)), S_OK);
  EXPECT_EQ(mDeleted, 1);
  EXPECT_EQ(static_cast<std::uint32_t>(lOther->get_Value(&lValue)), 0x8004001Cu);
  EXPECT_EQ(Handle(lOther), 0);
  EXPECT_EQ(lOther->SetPrivateHandle(lFirst, 0), TbHResultOfCode(18)) << "a withdrawn token";
  // Takes the expected error away, so that it is not left pending for a later check.
  Error();

  // (h, 0) on an owner deletes its object and never deletes h; (0, 0) empties.
  LONG lSecond = Handle(lOwner);
  IFrameHolder* lThird = Make();
  ASSERT_EQ(Inside(lThird)->Attach(Sample(7)), S_OK);
  // lThird deletes its own sample 7, the second deletion, and from now on only refers to sample 6.
  ASSERT_EQ(lThird->SetPrivateHandle(lSecond, 0), S_OK);
  EXPECT_EQ(mDeleted, 2);
  // Letting go of an object that was only referred to deletes nothing: the count stays at 2.
  ASSERT_EQ(lThird->SetPrivateHandle(0, 0), S_OK);
  EXPECT_EQ(Handle(lThird), 0);
  EXPECT_EQ(mDeleted, 2);

  // (h, 1) with a new object handed out: the old object goes first, the new one is owned.
  ASSERT_EQ(Inside(lThird)->Attach(Sample(8)), S_OK);
  FrameSample* lNew = Sample(9);
  // Enters the sample as an object waiting for an owner, which is what allows the claim with 1 in
  // the next step. It can be claimed once.
  LONG lNewToken = tbcom::HandleTable::Instance().AddUnclaimed(lNew, Wrapper<FrameSample>::HandleClass());
  ASSERT_EQ(lThird->SetPrivateHandle(lNewToken, 1), S_OK);
  EXPECT_EQ(mDeleted, 3);
  EXPECT_EQ(lOther->SetPrivateHandle(lNewToken, 1), TbHResultOfCode(18)) << "owned now";
  Error();

  // A library object and one of another class are never owned.
  FrameSample lLibrary(&mDeleted);
  // Entered with Add and not AddUnclaimed: it can be referred to, but a claim to own it is
  // refused.
  LONG lLibraryToken = tbcom::HandleTable::Instance().Add(&lLibrary, Wrapper<FrameSample>::HandleClass());
  EXPECT_EQ(lOther->SetPrivateHandle(lLibraryToken, 1), TbHResultOfCode(18));
  FrameOther lForeign;
  LONG lForeignToken = tbcom::HandleTable::Instance().Add(&lForeign, Wrapper<FrameOther>::HandleClass());
  EXPECT_EQ(lOther->SetPrivateHandle(lForeignToken, 0), TbHResultOfCode(18));
  Error();
  ASSERT_EQ(lOther->SetPrivateHandle(lLibraryToken, 0), S_OK);
  lOther->Release();
  EXPECT_EQ(mDeleted, 3) << "a referred object is never deleted by the holder";
  // The table holds the addresses of two local objects, so their tokens go before the objects do.
  tbcom::HandleTable::Instance().Withdraw(lLibraryToken);
  tbcom::HandleTable::Instance().Withdraw(lForeignToken);

  // lThird owns sample 9 and lOwner sample 6. With 5, 7 and 8 gone earlier, that makes five
  // deletions.
  lThird->Release();
  EXPECT_EQ(mDeleted, 4);
  lOwner->Release();
  EXPECT_EQ(mDeleted, 5);
}

TEST_F(FrameTest, AReferringHolderKeepsTheOwnerAlive) {
  // The lock count shows how many components are alive, relative to this start.
  LONG lLocks = FrameModule().LockCount();
  IFrameHolder* lOwner = Make();
  IFrameHolder* lViewer = Make();
  ASSERT_EQ(Inside(lOwner)->Attach(Sample(11)), S_OK);
  ASSERT_EQ(lViewer->SetPrivateHandle(Handle(lOwner), 0), S_OK);
  // The client lets go of the owner first: its object lives on for the viewer.
  lOwner->Release();
  EXPECT_EQ(mDeleted, 0);
  // Both components still exist although the client holds only the viewer.
  EXPECT_EQ(FrameModule().LockCount(), lLocks + 2);
  LONG lValue = 0;
  ASSERT_EQ(lViewer->get_Value(&lValue), S_OK);
  EXPECT_EQ(lValue, 11);
  // Ending the viewer drops the last reference to the owner, which then deletes its sample; both
  // locks are returned.
  lViewer->Release();
  EXPECT_EQ(mDeleted, 1);
  EXPECT_EQ(FrameModule().LockCount(), lLocks);
}

TEST_F(FrameTest, AKeptReferenceOutlivesTheClientsReference) {
  IFrameHolder* lOwner = Make();
  ASSERT_EQ(Inside(lOwner)->Attach(Sample(4)), S_OK);
  LONG lToken = Handle(lOwner);
  {
    TbKeptReference lKept;
    lKept.KeepHolderOf(lToken, Wrapper<FrameSample>::HandleClass());
    // The kept pointer is the component that owns the object, found from the token alone.
    ASSERT_EQ(lKept.Get(), static_cast<IUnknown*>(lOwner));
    lOwner->Release();
    EXPECT_EQ(mDeleted, 0) << "the kept reference holds the owner";
    EXPECT_NE(tbcom::HandleTable::Instance().Find(lToken, Wrapper<FrameSample>::HandleClass()), nullptr);
    // Keeping again drops the old reference; a library object names no keeper.
    lKept.KeepHolderOf(lToken + 100000, Wrapper<FrameSample>::HandleClass());
    // The token is unknown, so nothing new is kept. The old reference was the owner's last, and
    // its sample went with it.
    EXPECT_EQ(lKept.Get(), nullptr);
    EXPECT_EQ(mDeleted, 1);
    EXPECT_EQ(tbcom::HandleTable::Instance().Find(lToken, Wrapper<FrameSample>::HandleClass()), nullptr)
        << "deleting the object withdrew its token";
    IFrameHolder* lOther = Make();
    lKept.Keep(lOther);
    // From here on only lKept holds this component.
    lOther->Release();
    EXPECT_EQ(lKept.Get(), static_cast<IUnknown*>(lOther));
  }
}

TEST_F(FrameTest, PartnersAreTakenInTheFixedOrder) {
  IFrameHolder* lSelf = Make();
  IFrameHolder* lPartner = Make();
  ICreateErrorInfo* lStranger = nullptr;
  ASSERT_EQ(CreateErrorInfo(&lStranger), S_OK);
  struct {
    const char* mName;
    IUnknown* mArgument;
    const char* mError;
  } lCases[] = {
      {"NULL before the own test", nullptr, "Invalid partner|Frame.Holder.1"},
      {"own object missing", lPartner, "Object is not initialized|Frame.Holder.1"},
  };
  // lSelf has no object in either row, yet the first reports the partner: the NULL test comes
  // before the test of the own object.
  for (const auto& lCase : lCases) {
    EXPECT_TRUE(FAILED(lSelf->CopyFrom(lCase.mArgument))) << lCase.mName;
    EXPECT_EQ(Error(), lCase.mError) << lCase.mName;
  }
  ASSERT_EQ(Inside(lSelf)->Attach(Sample(1)), S_OK);
  // The stranger is a valid COM object without IFrameHolder, which gives "Invalid object". A real
  // holder that is empty gives "Invalid object state" below.
  EXPECT_EQ(lSelf->CopyFrom(lStranger), TbHResultOfCode(18));
  EXPECT_EQ(Error(), "Invalid object|Frame.Holder.1");
  EXPECT_EQ(lSelf->CopyFrom(lPartner), TbHResultOfCode(18));
  EXPECT_EQ(Error(), "Invalid object state|Frame.Holder.1");
  ASSERT_EQ(Inside(lPartner)->Attach(Sample(42)), S_OK);
  ASSERT_EQ(lSelf->CopyFrom(lPartner), S_OK);
  // Error information of a failure stays across a later success.
  EXPECT_EQ(Error(), "<none>");
  // Fails on purpose, and its error is left unread until after get_Value has succeeded.
  lSelf->CopyFrom(nullptr);
  LONG lValue = 0;
  ASSERT_EQ(lSelf->get_Value(&lValue), S_OK);
  // 42 came from the partner by the earlier copy, and the failed copy left it alone.
  EXPECT_EQ(lValue, 42);
  EXPECT_EQ(Error(), "Invalid partner|Frame.Holder.1");
  lStranger->Release();
  lSelf->Release();
  lPartner->Release();
  // CopyFrom copies the value and not the object, so each holder deletes its own sample.
  EXPECT_EQ(mDeleted, 2);
}

TEST_F(FrameTest, DispatchReachesTheHandleMembers) {
  IFrameHolder* lHolder = Make();
  ASSERT_EQ(Inside(lHolder)->Attach(Sample(3)), S_OK);
  LONG lHandle = 0;
  VARIANT lOut;
  VariantInit(&lOut);
  // The handle is an output without RETVAL, so the caller passes the address of its own LONG.
  lOut.vt = VT_BYREF | VT_I4;
  lOut.plVal = &lHandle;
  DISPPARAMS lParams{&lOut, nullptr, 1, 0};
  ASSERT_EQ(lHolder->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &lParams, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(lHandle, Handle(lHolder));
  // The call is SetPrivateHandle(0, 1), with the arguments stored last first. Owning no object is
  // refused with code 24, which is 0x18 in the result.
  VARIANT lArguments[2];
  VariantInit(&lArguments[0]);
  VariantInit(&lArguments[1]);
  lArguments[1].vt = VT_I4;  // the handle (first argument, last in the array)
  lArguments[1].lVal = 0;
  lArguments[0].vt = VT_I4;
  lArguments[0].lVal = 1;
  DISPPARAMS lSet{lArguments, nullptr, 2, 0};
  EXCEPINFO lException{};
  // Through Invoke the method's failure becomes DISP_E_EXCEPTION, and the original result moves to
  // scode.
  EXPECT_EQ(lHolder->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &lSet, nullptr, &lException, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<std::uint32_t>(lException.scode), 0x80040018u);
  EXPECT_EQ(std::u16string(lException.bstrDescription), u"Not enough memory");
  SysFreeString(lException.bstrDescription);
  SysFreeString(lException.bstrSource);
  lHolder->Release();
}

}  // namespace
