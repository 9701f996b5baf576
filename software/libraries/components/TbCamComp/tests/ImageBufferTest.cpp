/*
 * Drives the image buffer component through its virtual table and through IDispatch, while filling
 * the queue behind it directly with numbered images whose bytes and statistics are known. A test
 * creates the component, initialises it, finds the library buffer by way of the private handle,
 * queues images there and reads them back through the component. Each lock for reading has to be
 * matched by a release, either of the image locked last or of one named by its identifier.
 * Initialize replaces the library buffer, so pointers and tokens from before it are dead
 * afterwards. Locks, memory tokens, array copies, error texts and waiting readers are checked
 * against these rules.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ComBstr.h"
#include "ComGuid.h"
#include "ComHandleTable.h"
#include "ComRuntime.h"
#include "TbBuildPath.h"
#include "TbCamCompInterfaces.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "Win32Registry.h"
#include "Win32Trace.h"
#include "wrapper.h"

namespace {

using ServerFunction = HRESULT (*)();

// Frees the BSTR after copying it, so each string may be passed in once.
std::string Ansi(BSTR aText) {
  std::string lText = tbcom::StringFromBstr(aText).c_str_ascii();
  SysFreeString(aText);
  return lText;
}

// "description|source" of the thread's error information, "<none>" without.
std::string Error() {
  // Reading the error also clears it for this thread, so each check of a message needs a fresh
  // failure before it.
  IErrorInfo* lInfo = nullptr;
  if (GetErrorInfo(0, &lInfo) != S_OK) return "<none>";
  BSTR lDescription = nullptr;
  BSTR lSource = nullptr;
  lInfo->GetDescription(&lDescription);
  lInfo->GetSource(&lSource);
  lInfo->Release();
  return Ansi(lDescription) + "|" + Ansi(lSource);
}

// Makes the failure codes comparable with unsigned literals. They are 0x80040000 plus the
// library's error number: 0x8004001C is error 28.
std::uint32_t U(HRESULT aResult) { return static_cast<std::uint32_t>(aResult); }

// One byte per pixel: a 4 by 3 buffer holds the 12 bytes that the tests below count on.
constexpr LONG kGrey8 = 0x10001;

// SetUp creates the component but does not initialise it, because several tests look at that state
// or at the first Initialize. A test that needs images calls Initialize itself.
class ImageBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRegistry = ::testing::TempDir() + "cam-components-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    tbplatform::Registry::SetLocation(mRegistry);
    // The test keeps its own handle on the server, so the library stays loaded until TearDown even
    // when no component is alive.
    mServer = ::dlopen(TB_COM_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mServer, nullptr) << ::dlerror();
    ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(mServer, "DllRegisterServer"))(), S_OK);
    void* lObject = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TbImageBuffer, nullptr, CLSCTX_ALL, ITbImageBuffer::Iid(), &lObject), S_OK);
    mBuffer = static_cast<ITbImageBuffer*>(lObject);
  }
  void TearDown() override {
    // The component is released before the server is closed, since its Release runs code inside
    // that library. Tests that release it themselves set mBuffer to null.
    if (mBuffer != nullptr) mBuffer->Release();
    CoFreeUnusedLibraries();
    if (mServer != nullptr) ::dlclose(mServer);
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }
  // The library buffer behind the component, as its private handle names it.
  TbImageBuffer* Library() {
    // The token changes with each Initialize, so the pointer is looked up again and not kept
    // across one. It is borrowed from the component and must not be deleted.
    LONG lToken = 0;
    EXPECT_EQ(mBuffer->GetPrivateHandle(&lToken), S_OK);
    return static_cast<TbImageBuffer*>(
        tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbImageBuffer>::HandleClass()));
  }
  // The grabber's side: queues one image whose bytes start at aFirst and count up.
  static void Queue(TbImageBuffer& aBuffer, const TbImageBuffer::ImageInfo& aInfo, UCHAR aFirst) {
    // LockForWrite hands out a free frame and its size, and SignalWriteEnd with that same pointer
    // puts the image into the queue. The byte values wrap at 256. With aFirst 30 and 12 bytes, the
    // image runs from 30 to 41.
    UCHAR* lData = nullptr;
    ULONG lSize = 0;
    ASSERT_EQ(aBuffer.LockForWrite(&lData, &lSize), 0u);
    for (ULONG lAt = 0; lAt < lSize; ++lAt) lData[lAt] = static_cast<UCHAR>(aFirst + lAt);
    ASSERT_EQ(aBuffer.SignalWriteEnd(lData, aInfo), 0u);
  }
  // Gives each statistic a different distance from aBase, so a getter wired to the wrong field
  // returns a wrong number. With base 100 the status is 101, the timestamp 102 and the unexpected
  // resends 108. Bases 100 and 200 also keep two images apart.
  static TbImageBuffer::ImageInfo Info(ULONG aImageID, ULONG aBase) {
    TbImageBuffer::ImageInfo lInfo;
    lInfo.mStatus = aBase + 1;
    lInfo.mSubChannelID = 0xFF;
    lInfo.mTimestamp = aBase + 2;
    lInfo.mSize = 12;
    lInfo.mImageID = aImageID;
    lInfo.mExpectedResendCount = aBase + 3;
    lInfo.mIgnoredPacketCount = aBase + 4;
    lInfo.mLostPacketCount = aBase + 5;
    lInfo.mResendRequestCount = aBase + 6;
    lInfo.mStartPacketCount = aBase + 7;
    lInfo.mUnexpectedResendCount = aBase + 8;
    return lInfo;
  }
  // Late-bound call by name. It clears the arguments after Invoke, which does nothing to the
  // target of a by-reference VARIANT, so results written through one survive.
  static HRESULT Call(IDispatch* aObject, const char16_t* aName, WORD aFlags, std::vector<VARIANT> aArguments,
                      VARIANT* aResult) {
    OLECHAR* lNames[] = {const_cast<OLECHAR*>(aName)};
    DISPID lId = 0;
    if (HRESULT lResult = aObject->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId); FAILED(lResult)) return lResult;
    // IDispatch expects arguments last to first, so {0, identifier} is passed on as {identifier,
    // 0}.
    std::vector<VARIANT> lReversed(aArguments.rbegin(), aArguments.rend());
    // Names the value of a property put. For gets and methods the count of named arguments is 0
    // and this is ignored.
    DISPID lPut = DISPID_PROPERTYPUT;
    DISPPARAMS lParams{lReversed.data(), &lPut, static_cast<UINT>(lReversed.size()),
                       (aFlags & DISPATCH_PROPERTYPUT) != 0 ? 1u : 0u};
    HRESULT lResult = aObject->Invoke(lId, IID_NULL, 0, aFlags, &lParams, aResult, nullptr, nullptr);
    for (VARIANT& lArgument : lReversed) VariantClear(&lArgument);
    return lResult;
  }
  static VARIANT Long(LONG aValue) {
    VARIANT lValue;
    VariantInit(&lValue);
    lValue.vt = VT_I4;
    lValue.lVal = aValue;
    return lValue;
  }

  std::string mRegistry;
  void* mServer = nullptr;
  ITbImageBuffer* mBuffer = nullptr;
};

using LastGetter = HRESULT (ITbImageBuffer::*)(LONG*);
using ByImageGetter = HRESULT (ITbImageBuffer::*)(LONG, LONG*);
// Pairs the two ways of asking for one statistic: of the image last locked for reading, or of an
// image chosen by its identifier. One table thus serves the uninitialised, the by-identifier and
// the by-name checks.
struct Quantity {
  const char* mName;
  LastGetter mLast;
  ByImageGetter mByImage;
  LONG mOffset;  // the value over the image's base; -1: the sub-channel, -2: the size, -3: the identifier
};
// The offsets have to agree with what Info adds to the base. The names are used for IDispatch too,
// where the by-identifier form is the same name with "2" appended.
const Quantity kQuantities[] = {
    {"ReadImageStatus", &ITbImageBuffer::get_ReadImageStatus, &ITbImageBuffer::get_ReadImageStatus2, 1},
    {"ReadSubChannelID", &ITbImageBuffer::get_ReadSubChannelID, &ITbImageBuffer::get_ReadSubChannelID2, -1},
    {"ReadTimestamp", &ITbImageBuffer::get_ReadTimestamp, &ITbImageBuffer::get_ReadTimestamp2, 2},
    {"ReadSize", &ITbImageBuffer::get_ReadSize, &ITbImageBuffer::get_ReadSize2, -2},
    {"ReadImageID", &ITbImageBuffer::get_ReadImageID, &ITbImageBuffer::get_ReadImageID2, -3},
    {"ReadExpectedResendCount", &ITbImageBuffer::get_ReadExpectedResendCount,
     &ITbImageBuffer::get_ReadExpectedResendCount2, 3},
    {"ReadIgnoredPacketCount", &ITbImageBuffer::get_ReadIgnoredPacketCount,
     &ITbImageBuffer::get_ReadIgnoredPacketCount2, 4},
    {"ReadLostPacketCount", &ITbImageBuffer::get_ReadLostPacketCount, &ITbImageBuffer::get_ReadLostPacketCount2, 5},
    {"ReadResendRequestCount", &ITbImageBuffer::get_ReadResendRequestCount,
     &ITbImageBuffer::get_ReadResendRequestCount2, 6},
    {"ReadStartPacketCount", &ITbImageBuffer::get_ReadStartPacketCount, &ITbImageBuffer::get_ReadStartPacketCount2,
     7},
    {"ReadUnexpectedResendCount", &ITbImageBuffer::get_ReadUnexpectedResendCount,
     &ITbImageBuffer::get_ReadUnexpectedResendCount2, 8},
};
// Turns a table row into the number that Info stored: for offset 3 and base 200 that is 203. The
// sub-channel 0xFF must come back as 255 and not as -1.
LONG Expected(const Quantity& aQuantity, ULONG aImageID, ULONG aBase) {
  if (aQuantity.mOffset == -1) return 255;
  if (aQuantity.mOffset == -2) return 12;
  if (aQuantity.mOffset == -3) return static_cast<LONG>(aImageID);
  return static_cast<LONG>(aBase) + aQuantity.mOffset;
}

TEST_F(ImageBufferTest, TheClassRegistersAndIsMadeByClassAndProgId) {
  // The name without a version and the one with version 1 must both lead to the same class, and
  // the class maps back to the versioned name.
  for (const char16_t* lProgId : {u"TbCamComp.TbImageBuffer", u"TbCamComp.TbImageBuffer.1"}) {
    CLSID lClsid{};
    ASSERT_EQ(CLSIDFromProgID(lProgId, &lClsid), S_OK);
    EXPECT_EQ(lClsid, CLSID_TbImageBuffer);
    void* lObject = nullptr;
    ASSERT_EQ(CoCreateInstance(lClsid, nullptr, CLSCTX_INPROC_SERVER, ITbImageBuffer::Iid(), &lObject), S_OK);
    static_cast<IUnknown*>(lObject)->Release();
  }
  EXPECT_EQ(tbcom::ProgIdOfClsid(CLSID_TbImageBuffer), "TbCamComp.TbImageBuffer.1");
  HKEY lKey = nullptr;
  // Looks into the registry directly, since creating the object does not show whether the readable
  // class name was written.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{088F12FD-E36D-476D-AC3C-87D974104B82}", 0, KEY_READ, &lKey),
            ERROR_SUCCESS);
  char lText[64] = {};
  DWORD lSize = sizeof(lText);
  RegQueryValueEx(lKey, "", nullptr, nullptr, reinterpret_cast<BYTE*>(lText), &lSize);
  EXPECT_STREQ(lText, "TbImageBuffer Class");
  RegCloseKey(lKey);
  ISupportErrorInfo* lSupport = nullptr;
  ASSERT_EQ(mBuffer->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&lSupport)), S_OK);
  // Error texts are promised for the component's own interface alone. For IDispatch the answer is
  // S_FALSE, which is a success code, so testing it with SUCCEEDED would mislead.
  EXPECT_EQ(lSupport->InterfaceSupportsErrorInfo(ITbImageBuffer::Iid()), S_OK);
  EXPECT_EQ(lSupport->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  lSupport->Release();
}

TEST_F(ImageBufferTest, AnUninitialisedBufferAnswersOnlyItsFlagsAndHandle) {
  LONG lValue = -1;
  ASSERT_EQ(mBuffer->GetPrivateHandle(&lValue), S_OK);
  EXPECT_EQ(lValue, 0);
  ASSERT_EQ(mBuffer->get_FLAG_NO_FLUSH(&lValue), S_OK);
  EXPECT_EQ(lValue, static_cast<LONG>(TbGrabber::FLAG_NO_FLUSH));
  ASSERT_EQ(mBuffer->get_FLAG_NO_WAIT(&lValue), S_OK);
  EXPECT_EQ(lValue, static_cast<LONG>(TbImageBuffer::FLAG_NO_WAIT));
  ASSERT_EQ(mBuffer->get_FLAG_ERROR_IF_EMPTY(&lValue), S_OK);
  EXPECT_EQ(lValue, static_cast<LONG>(TbImageBuffer::FLAG_ERROR_IF_EMPTY));
  BSTR lName = tbcom::BstrFromAnsi("image.raw");
  SAFEARRAY* lArray = nullptr;
  // The members are called in the order listed, while the vector is being built. The output
  // variables can be shared because each call is expected to fail. Zero-sized or odd arguments are
  // avoided, so that the missing buffer is the sole reason for failure.
  std::vector<std::pair<const char*, HRESULT>> lCalls = {
      {"SizeX", mBuffer->get_SizeX(&lValue)},
      {"SizeY", mBuffer->get_SizeY(&lValue)},
      {"SetCapacity", mBuffer->SetCapacity(4, 3, kGrey8)},
      {"Load", mBuffer->Load(lName, 0, 0)},
      {"Save", mBuffer->Save(lName, 0, 0)},
      {"LockForRead", mBuffer->LockForRead(1, &lArray)},
      {"SignalReadEnd", mBuffer->SignalReadEnd()},
      {"LockForReadPtr", mBuffer->LockForReadPtr(1, &lValue)},
      {"QueueSize", mBuffer->get_QueueSize(&lValue)},
      {"QueueSize put", mBuffer->put_QueueSize(4)},
      {"QueueItemCount", mBuffer->get_QueueItemCount(&lValue)},
      {"LockForRead2", mBuffer->LockForRead2(1, &lValue, &lArray)},
      {"LockForReadPtr2", mBuffer->LockForReadPtr2(1, &lValue, &lValue)},
      {"SignalReadEnd2", mBuffer->SignalReadEnd2(1)},
      {"ClearQueue", mBuffer->ClearQueue()},
      {"QueueMode", mBuffer->get_QueueMode(&lValue)},
      {"QueueMode put", mBuffer->put_QueueMode(1)},
  };
  // Both getters of each statistic join the list, so the error text read further down belongs to
  // the last call of this loop.
  for (const Quantity& lQuantity : kQuantities) {
    lCalls.emplace_back(lQuantity.mName, (mBuffer->*lQuantity.mLast)(&lValue));
    lCalls.emplace_back(lQuantity.mName, (mBuffer->*lQuantity.mByImage)(1, &lValue));
  }
  SysFreeString(lName);
  for (const auto& [lName2, lResult] : lCalls) EXPECT_EQ(U(lResult), 0x8004001Cu) << lName2;
  EXPECT_EQ(Error(), "Object is not initialized|TbCamComp.TbImageBuffer.1");
  // The file name is looked at first.
  EXPECT_EQ(U(mBuffer->Load(nullptr, 0, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid file name|TbCamComp.TbImageBuffer.1");
  EXPECT_EQ(U(mBuffer->Save(nullptr, 0, 0)), 0x80040012u);
  // None of the failed locks may have written an array, because the client would take it for its
  // own and destroy it.
  EXPECT_EQ(lArray, nullptr);
}

TEST_F(ImageBufferTest, InitializeRefusesEmptySizesAndReplacesTheBuffer) {
  // Covers a zero in either dimension and a negative width, which would become a huge number if it
  // were turned into an unsigned size before the check.
  for (auto [lX, lY] : {std::pair{0, 480}, {640, 0}, {-1, 480}}) {
    EXPECT_EQ(U(mBuffer->Initialize(lX, lY, kGrey8)), 0x80040012u) << lX << "x" << lY;
    EXPECT_EQ(Error(), "Invalid size|TbCamComp.TbImageBuffer.1");
  }
  LONG lValue = 0;
  EXPECT_EQ(U(mBuffer->get_SizeX(&lValue)), 0x8004001Cu) << "the refused call left it uninitialised";
  ASSERT_EQ(mBuffer->Initialize(640, 480, kGrey8), S_OK);
  LONG lFirst = 0;
  ASSERT_EQ(mBuffer->GetPrivateHandle(&lFirst), S_OK);
  EXPECT_NE(lFirst, 0);
  // The same refusal once more, now with a buffer in place: the sizes are checked before the old
  // buffer is given up, so the width stays 640.
  EXPECT_EQ(U(mBuffer->Initialize(0, 480, kGrey8)), 0x80040012u);
  ASSERT_EQ(mBuffer->get_SizeX(&lValue), S_OK);
  EXPECT_EQ(lValue, 640) << "a refused Initialize keeps the buffer";
  // A valid second call does replace the buffer. The token saved in lFirst belonged to the 640 by
  // 480 one and must no longer be found.
  ASSERT_EQ(mBuffer->Initialize(4, 3, kGrey8), S_OK);
  ASSERT_EQ(mBuffer->get_SizeX(&lValue), S_OK);
  EXPECT_EQ(lValue, 4);
  ASSERT_EQ(mBuffer->get_SizeY(&lValue), S_OK);
  EXPECT_EQ(lValue, 3);
  // The old buffer's token names nothing now.
  EXPECT_EQ(tbcom::HandleTable::Instance().Find(lFirst, Wrapper<TbImageBuffer>::HandleClass()), nullptr);
  EXPECT_EQ(U(mBuffer->SetCapacity(0, 3, kGrey8)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid size|TbCamComp.TbImageBuffer.1");
  // SetCapacity is held to the same size check as Initialize and then changes the dimensions of
  // the existing buffer.
  ASSERT_EQ(mBuffer->SetCapacity(8, 2, kGrey8), S_OK);
  ASSERT_EQ(mBuffer->get_SizeX(&lValue), S_OK);
  EXPECT_EQ(lValue, 8);
}

TEST_F(ImageBufferTest, TheGettersDescribeTheLastReadAndEachQueuedImage) {
  ASSERT_EQ(mBuffer->Initialize(4, 3, kGrey8), S_OK);
  ASSERT_EQ(mBuffer->put_QueueSize(4), S_OK);
  TbImageBuffer* lLibrary = Library();
  ASSERT_NE(lLibrary, nullptr);
  // Image 7 is the older one and has base 100; image 8 has base 200. A mix-up between them shows
  // in each statistic except the sub-channel and the size, which are the same for both.
  Queue(*lLibrary, Info(7, 100), 0);
  Queue(*lLibrary, Info(8, 200), 50);
  LONG lCount = 0;
  ASSERT_EQ(mBuffer->get_QueueItemCount(&lCount), S_OK);
  EXPECT_EQ(lCount, 2);
  for (const Quantity& lQuantity : kQuantities) {
    LONG lValue = -1;
    // Asked before anything has been read and for the newer image, so the lookup has to go by
    // identifier and cannot just take the front of the queue.
    ASSERT_EQ((mBuffer->*lQuantity.mByImage)(8, &lValue), S_OK) << lQuantity.mName;
    EXPECT_EQ(lValue, Expected(lQuantity, 8, 200)) << lQuantity.mName << " by image";
  }
  LONG lImage = 0;
  LONG lID = 0;
  // Locks the oldest image, which makes 7 the last read. From here the plain getters answer for 7,
  // while the identifier forms still reach 8 in the queue.
  ASSERT_EQ(mBuffer->LockForReadPtr2(0, &lID, &lImage), S_OK);
  EXPECT_EQ(lID, 7);
  for (const Quantity& lQuantity : kQuantities) {
    LONG lValue = -1;
    ASSERT_EQ((mBuffer->*lQuantity.mLast)(&lValue), S_OK) << lQuantity.mName;
    EXPECT_EQ(lValue, Expected(lQuantity, 7, 100)) << lQuantity.mName << " last read";
    // The same by name, as a script asks.
    VARIANT lResult;
    VariantInit(&lResult);
    std::u16string lName(lQuantity.mName, lQuantity.mName + std::strlen(lQuantity.mName));
    ASSERT_EQ(Call(mBuffer, lName.c_str(), DISPATCH_PROPERTYGET, {}, &lResult), S_OK) << lQuantity.mName;
    EXPECT_EQ(lResult.lVal, Expected(lQuantity, 7, 100)) << lQuantity.mName << " by name";
    // Turns a name such as ReadSize into ReadSize2, the indexed property, whose image identifier
    // travels as an ordinary argument of the get.
    lName += u"2";
    ASSERT_EQ(Call(mBuffer, lName.c_str(), DISPATCH_PROPERTYGET, {Long(8)}, &lResult), S_OK) << lQuantity.mName;
    EXPECT_EQ(lResult.lVal, Expected(lQuantity, 8, 200)) << lQuantity.mName << "2 by name";
  }
  EXPECT_EQ(mBuffer->SignalReadEnd2(7), S_OK);
}

TEST_F(ImageBufferTest, AnEmptyQueueFailsAtOnceAndSignalReadEndStillAnswersOk) {
  ASSERT_EQ(mBuffer->Initialize(4, 3, kGrey8), S_OK);
  SAFEARRAY* lArray = nullptr;
  LONG lFlag = 0;
  ASSERT_EQ(mBuffer->get_FLAG_NO_WAIT(&lFlag), S_OK);
  // The two flags report an empty queue with different codes: the no-wait flag gives 0x14 with a
  // message, the error-if-empty flag gives 0x0F. With flags of 0 this call would block the test
  // for good.
  EXPECT_EQ(U(mBuffer->LockForRead(lFlag, &lArray)), 0x80040014u);
  EXPECT_EQ(Error(), "No image in the queue|TbCamComp.TbImageBuffer.1");
  EXPECT_EQ(lArray, nullptr);
  ASSERT_EQ(mBuffer->get_FLAG_ERROR_IF_EMPTY(&lFlag), S_OK);
  LONG lImage = 0;
  EXPECT_EQ(U(mBuffer->LockForReadPtr(lFlag, &lImage)), 0x8004000Fu);
  // A failed lock must not count as a lock, or the frame would never be given back.
  EXPECT_EQ(Library()->GetLockedCount(), 0u);
  // Releasing with nothing locked, or with an identifier that was never queued, answers S_OK, so a
  // client cannot tell from the result whether an image was released.
  EXPECT_EQ(mBuffer->SignalReadEnd(), S_OK);
  EXPECT_EQ(mBuffer->SignalReadEnd2(99), S_OK);
  EXPECT_EQ(mBuffer->ClearQueue(), S_OK);
  // The queue's own answers pass through the size, not the mode.
  EXPECT_EQ(U(mBuffer->put_QueueSize(0)), 0x80040012u);
  LONG lMode = -1;
  // The mode works as a switch: the 5 is accepted and reads back as 1, where a queue size of 0 is
  // refused.
  ASSERT_EQ(mBuffer->put_QueueMode(5), S_OK);
  ASSERT_EQ(mBuffer->get_QueueMode(&lMode), S_OK);
  EXPECT_EQ(lMode, 1);
  VARIANT lResult;
  VariantInit(&lResult);
  ASSERT_EQ(Call(mBuffer, u"QueueMode", DISPATCH_PROPERTYPUT, {Long(0)}, nullptr), S_OK);
  ASSERT_EQ(Call(mBuffer, u"QueueMode", DISPATCH_PROPERTYGET, {}, &lResult), S_OK);
  EXPECT_EQ(lResult.lVal, 0);
}

TEST_F(ImageBufferTest, TheArrayIsTheClientsCopyAndOutlivesReleaseAndReinitialise) {
  ASSERT_EQ(mBuffer->Initialize(4, 3, kGrey8), S_OK);
  ASSERT_EQ(mBuffer->put_QueueSize(2), S_OK);
  // The images hold 10 to 21 and 90 to 101, ranges that do not overlap, so each array can be
  // traced to its source at the end.
  Queue(*Library(), Info(1, 0), 10);
  Queue(*Library(), Info(2, 0), 90);
  SAFEARRAY* lFirst = nullptr;
  ASSERT_EQ(mBuffer->LockForRead(0, &lFirst), S_OK);
  EXPECT_EQ(Library()->GetLockedCount(), 1u) << "the image stays locked until SignalReadEnd";
  LONG lLower = -1;
  LONG lUpper = -1;
  ASSERT_EQ(SafeArrayGetLBound(lFirst, 1, &lLower), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(lFirst, 1, &lUpper), S_OK);
  // Bounds are inclusive: 0 to 11 describes the 12 bytes of a 4 by 3 image.
  EXPECT_EQ(lLower, 0);
  EXPECT_EQ(lUpper, 11);
  ASSERT_EQ(mBuffer->SignalReadEnd(), S_OK);
  EXPECT_EQ(Library()->GetLockedCount(), 0u);
  // Through IDispatch, with the identifier.
  VARIANT lID;
  VariantInit(&lID);
  VARIANT lSecond;
  VariantInit(&lSecond);
  LONG lIDValue = 0;
  // The identifier is an output argument, so the VARIANT carries the address of lIDValue. It must
  // stay in scope until Call returns.
  lID.vt = VT_BYREF | VT_I4;
  lID.byref = &lIDValue;
  ASSERT_EQ(Call(mBuffer, u"LockForRead2", DISPATCH_METHOD, {Long(0), lID}, &lSecond), S_OK);
  EXPECT_EQ(lIDValue, 2);
  // The array arrives as the method's return value, typed as an array of bytes, and belongs to
  // lSecond until that is cleared.
  ASSERT_EQ(lSecond.vt, VT_ARRAY | VT_UI1);
  ASSERT_EQ(mBuffer->SignalReadEnd2(2), S_OK);
  // New images into the same frames, then a new buffer altogether: the arrays keep their bytes.
  Queue(*Library(), Info(3, 0), 200);
  ASSERT_EQ(mBuffer->Initialize(4, 3, kGrey8), S_OK);
  std::vector<UCHAR> lWant(12);
  // Checked after the frames were written again and the buffer was replaced. An array that merely
  // pointed into a frame would show 200 and up, or freed memory.
  for (auto [lArray, lStart] : {std::pair{lFirst, 10}, {lSecond.parray, 90}}) {
    void* lData = nullptr;
    ASSERT_EQ(SafeArrayAccessData(lArray, &lData), S_OK);
    for (size_t lAt = 0; lAt < lWant.size(); ++lAt) lWant[lAt] = static_cast<UCHAR>(lStart + lAt);
    EXPECT_EQ(std::memcmp(lData, lWant.data(), lWant.size()), 0) << lStart;
    SafeArrayUnaccessData(lArray);
  }
  // Both arrays are the client's to free: the first directly, the second through the VARIANT that
  // owns it.
  SafeArrayDestroy(lFirst);
  VariantClear(&lSecond);
}

TEST_F(ImageBufferTest, APtrTokenNamesTheLockedImageUntilItIsReleased) {
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  ASSERT_EQ(mBuffer->Initialize(4, 3, kGrey8), S_OK);
  ASSERT_EQ(mBuffer->put_QueueSize(4), S_OK);
  // The first bytes are 20, 40 and 60, so the byte found behind a token tells which image it
  // names.
  for (ULONG lId : {1u, 2u, 3u}) Queue(*Library(), Info(lId, 0), static_cast<UCHAR>(lId * 20));
  LONG lPlain = 0;
  LONG lById = 0;
  LONG lLast = 0;
  LONG lID = 0;
  // Three locks are held at once: lPlain names image 1, lById image 2 and lLast image 3. Unlike an
  // array, a token points at the frame itself and is good only while that image is locked.
  ASSERT_EQ(mBuffer->LockForReadPtr(0, &lPlain), S_OK);
  ASSERT_EQ(mBuffer->LockForReadPtr2(0, &lID, &lById), S_OK);
  EXPECT_EQ(lID, 2);
  ASSERT_EQ(mBuffer->LockForReadPtr(0, &lLast), S_OK);
  void* lAddress = nullptr;
  std::size_t lSize = 0;
  ASSERT_TRUE(lTable.FindMemory(lPlain, &lAddress, &lSize));
  EXPECT_EQ(lSize, 12u);
  EXPECT_EQ(static_cast<UCHAR*>(lAddress)[0], 20);
  // The plain release lets go of the image locked last; the identifier form of its own.
  ASSERT_EQ(mBuffer->SignalReadEnd(), S_OK);
  EXPECT_FALSE(lTable.FindMemory(lLast, &lAddress, &lSize));
  EXPECT_TRUE(lTable.FindMemory(lById, &lAddress, &lSize));
  ASSERT_EQ(mBuffer->SignalReadEnd2(2), S_OK);
  EXPECT_FALSE(lTable.FindMemory(lById, &lAddress, &lSize));
  EXPECT_TRUE(lTable.FindMemory(lPlain, &lAddress, &lSize));
  // Still locked when the component goes: the token goes with the buffer.
  mBuffer->Release();
  // Keeps TearDown from releasing the component again.
  mBuffer = nullptr;
  EXPECT_FALSE(lTable.FindMemory(lPlain, &lAddress, &lSize));
}

TEST_F(ImageBufferTest, TwoReadersOnTheIdentifierFormsWhileAWriterQueues) {
  // Stays below 256, so the low byte of an identifier is unique and the first byte of a frame is
  // enough to recognise its image.
  constexpr ULONG kImages = 200;
  ASSERT_EQ(mBuffer->Initialize(4, 3, kGrey8), S_OK);
  ASSERT_EQ(mBuffer->put_QueueSize(8), S_OK);
  ASSERT_EQ(mBuffer->put_QueueMode(1), S_OK);
  TbImageBuffer* lLibrary = Library();
  std::atomic<ULONG> lRead{0};
  std::atomic<bool> lWrong{false};
  // Both threads run this loop and share the count. They stop once 200 images have been read
  // between them, no matter how many each one took.
  auto lReader = [&] {
    while (lRead.load() < kImages) {
      LONG lID = 0;
      LONG lImage = 0;
      // A failed lock is retried and not treated as an error. The reader thereby gets back to the
      // loop condition and can leave after the other thread has read the last image.
      if (mBuffer->LockForReadPtr2(1, &lID, &lImage) != S_OK) {
        std::this_thread::yield();
        continue;
      }
      void* lAddress = nullptr;
      std::size_t lSize = 0;
      LONG lStatus = 0;
      // Checked while the image is still locked, so that neither the token nor the statistics can
      // go away in between. Token, first byte and status must all point to the identifier that the
      // lock returned.
      if (!tbcom::HandleTable::Instance().FindMemory(lImage, &lAddress, &lSize) ||
          static_cast<UCHAR*>(lAddress)[0] != static_cast<UCHAR>(lID) ||
          mBuffer->get_ReadImageStatus2(lID, &lStatus) != S_OK || lStatus != lID) {
        lWrong = true;
      }
      // Releases by identifier, because the plain form lets go of the image locked last, which may
      // be the other reader's.
      mBuffer->SignalReadEnd2(lID);
      ++lRead;
    }
  };
  std::thread lFirst(lReader);
  std::thread lSecond(lReader);
  for (ULONG lId = 1; lId <= kImages;) {
    UCHAR* lData = nullptr;
    ULONG lSize = 0;
    // The writer holds back while all eight places are taken or no frame is free. Each image must
    // reach a reader: one lost image would leave the count below 200 and both readers looping for
    // ever.
    if (lLibrary->GetQueueItemCount() == 8 || lLibrary->LockForWrite(&lData, &lSize) != 0) {
      std::this_thread::yield();
      continue;
    }
    lData[0] = static_cast<UCHAR>(lId);
    // Base lId - 1 makes the status equal to the identifier, since Info adds 1. Image 5 gets base
    // 4 and status 5. The identifier moves on only after the image is queued, so a retry does not
    // skip one.
    ASSERT_EQ(lLibrary->SignalWriteEnd(lData, Info(lId, lId - 1)), 0u);
    ++lId;
  }
  lFirst.join();
  lSecond.join();
  EXPECT_FALSE(lWrong);
  // Equality shows that no image was handed to both readers, as a double read would have been
  // counted twice.
  EXPECT_EQ(lRead.load(), kImages);
}

TEST_F(ImageBufferTest, InitializeEndsAReaderWaitingWithoutFlagsBeforeItDeletesTheBuffer) {
  ASSERT_EQ(mBuffer->Initialize(4, 3, kGrey8), S_OK);
  // Set just before the reader calls LockForRead, so it tells that the thread is running, not that
  // it already waits. Both orders of events after this have to work.
  std::atomic<bool> lWaiting{false};
  std::atomic<bool> lDone{false};
  HRESULT lResult = S_OK;
  std::thread lReader([&] {
    lWaiting = true;
    SAFEARRAY* lArray = nullptr;
    // Flags of 0 on an empty queue wait without a time limit, so only an abort can end this call
    // here. The result is a plain variable and is read after the join.
    lResult = mBuffer->LockForRead(0, &lArray);
    lDone = true;
  });
  while (!lWaiting.load()) std::this_thread::yield();
  ASSERT_EQ(mBuffer->Initialize(8, 2, kGrey8), S_OK);
  // Had the reader not reached the old buffer yet, it waits in the new one.
  while (!lDone.load()) {
    // Repeated until the reader is done, since an abort that comes before the reader has begun to
    // wait may have nothing to end. Library is asked again each time for the current buffer.
    Library()->AbortRead();
    std::this_thread::yield();
  }
  lReader.join();
  // Error 1 is the answer for an aborted wait, the same whether Initialize or AbortRead ended it.
  EXPECT_EQ(U(lResult), 0x80040001u) << "the wait was aborted";
  EXPECT_NE(Library(), nullptr);
  LONG lValue = 0;
  ASSERT_EQ(mBuffer->get_SizeX(&lValue), S_OK);
  EXPECT_EQ(lValue, 8);
}

TEST_F(ImageBufferTest, TheComponentTracesItsConstructionAndRelease) {
  std::string lTrace;
  // Installed after SetUp has made the fixture's component and removed before TearDown releases
  // it, so the text holds the messages of the one object made here.
  tbplatform::TraceSink lOld = tbplatform::SetTraceSink([&](const std::string& aText) { lTrace += aText; });
  void* lObject = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TbImageBuffer, nullptr, CLSCTX_ALL, ITbImageBuffer::Iid(), &lObject), S_OK);
  static_cast<IUnknown*>(lObject)->Release();
  // The sink refers to the local lTrace, so the former one must be back in place before this
  // function returns.
  tbplatform::SetTraceSink(lOld);
  EXPECT_EQ(lTrace, "ImageBuffer::FinalConstruct()\nImageBuffer::FinalRelease()\n");
}

TEST_F(ImageBufferTest, LoadAndSaveGoThroughTheNamedFile) {
  ASSERT_EQ(mBuffer->Initialize(4, 3, kGrey8), S_OK);
  Queue(*Library(), Info(1, 0), 30);
  std::string lPath = ::testing::TempDir() + "image-buffer-" + std::to_string(::getpid()) + ".raw";
  BSTR lName = tbcom::BstrFromAnsi(lPath.c_str());
  ASSERT_EQ(mBuffer->Save(lName, 0, 0), S_OK);
  // Empties the queue so that the image read below can have come from the file alone.
  ASSERT_EQ(mBuffer->ClearQueue(), S_OK);
  ASSERT_EQ(mBuffer->Load(lName, 0, 0), S_OK);
  SAFEARRAY* lArray = nullptr;
  ASSERT_EQ(mBuffer->LockForRead(1, &lArray), S_OK);
  void* lData = nullptr;
  ASSERT_EQ(SafeArrayAccessData(lArray, &lData), S_OK);
  // The last of the 12 bytes: 30 + 11 = 41. It is right only if the whole image made the trip, not
  // just its beginning.
  EXPECT_EQ(static_cast<UCHAR*>(lData)[11], 41);
  SafeArrayUnaccessData(lArray);
  SafeArrayDestroy(lArray);
  EXPECT_EQ(mBuffer->SignalReadEnd(), S_OK);
  // The library's error 26 (0x1A) reaches the client as 0x8004001A and is not replaced by a
  // general failure.
  EXPECT_EQ(U(mBuffer->Load(lName, 0, 1)), 0x8004001Au) << "the buffer's code comes back";
  SysFreeString(lName);
  std::remove(lPath.c_str());
}

}  // namespace
