// The source filter on its base classes: pins per channel over the shared, counted engine,
// the pins' media types, buffers and samples, and a stream to a sink that ends when the
// engine loses its camera.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "ComRuntime.h"
#include "DShowTestSupport.h"
#include "GrabEngine.h"
#include "SourceFilter.h"
#include "TbDevice.h"
#include "VidletImageGenerator.h"
#include "Win32Clock.h"

namespace {

using namespace dshowtest;

// A sink downstream: takes the types it is told to, keeps what the samples carried.
class TestSink final : public IMemInputPin {
 public:
  // Holds a copy of one sample. The times start at -1, so a sample whose time was not read can't
  // pass for the first frame, which starts at 0.
  struct Received {
    std::vector<UCHAR> mData;
    REFERENCE_TIME mStart = -1, mStop = -1;
    bool mSync = false;
  };
  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aIid == IID_IUnknown || aIid == IID_IMemInputPin) return GetInterface(this, aObject);
    return E_NOINTERFACE;
  }
  // The counts are fixed because the sink lives on the test's stack. A Release by the pin must not
  // delete it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* aProperties) override {
    *aProperties = ALLOCATOR_PROPERTIES{};
    return S_OK;
  }
  // Samples arrive while the test thread polls Count(), so the copy is made first and the lock is
  // held only for the push. GetSize gives the buffer's whole size, not the length of valid data,
  // and that is what the tests compare.
  HRESULT Receive(IMediaSample* aSample) override {
    Received lReceived;
    UCHAR* lData = nullptr;
    aSample->GetPointer(&lData);
    lReceived.mData.assign(lData, lData + aSample->GetSize());
    aSample->GetTime(&lReceived.mStart, &lReceived.mStop);
    // IsSyncPoint answers no with S_FALSE, which is also a success code, so only a comparison with
    // S_OK tells the two apart.
    lReceived.mSync = aSample->IsSyncPoint() == S_OK;
    std::lock_guard lGuard(mLock);
    mReceived.push_back(std::move(lReceived));
    return S_OK;
  }
  HRESULT EndOfStream() override {
    std::lock_guard lGuard(mLock);
    mEnded = true;
    return S_OK;
  }
  // With the flag set, everything but RGB24 is refused, which makes Connect pass over the 32-bit
  // type that the pin offers first.
  HRESULT QueryAccept(const AM_MEDIA_TYPE* aType) override {
    return mAcceptRGB24Only && !(aType->subtype == MEDIASUBTYPE_RGB24) ? S_FALSE : S_OK;
  }
  std::size_t Count() {
    std::lock_guard lGuard(mLock);
    return mReceived.size();
  }
  bool Ended() {
    std::lock_guard lGuard(mLock);
    return mEnded;
  }
  // Hands out a copy under the lock. The list itself is not emptied, so Count() keeps its value.
  std::vector<Received> Take() {
    std::lock_guard lGuard(mLock);
    return mReceived;
  }
  // Read without the lock, so it has to be set before the sink is connected.
  bool mAcceptRGB24Only = false;

 private:
  std::mutex mLock;
  std::vector<Received> mReceived;
  bool mEnded = false;
};

// An allocator that gives smaller buffers than asked.
class ShortAllocator final : public IMemAllocator {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Keeps the request for the test to inspect, then grants it less mShortBy bytes. With mShortBy
  // at 1, a request for 921600 bytes is answered with 921599, while the number of buffers is
  // granted as asked.
  HRESULT SetProperties(ALLOCATOR_PROPERTIES* aRequest, ALLOCATOR_PROPERTIES* aActual) override {
    mAsked = *aRequest;
    *aActual = *aRequest;
    aActual->cbBuffer -= mShortBy;
    return S_OK;
  }
  HRESULT GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
  HRESULT Commit() override { return S_OK; }
  HRESULT Decommit() override { return S_OK; }
  HRESULT GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
  ALLOCATOR_PROPERTIES mAsked{};
  LONG mShortBy = 0;
};

class SourceFilterTest : public DeviceFolder {
 protected:
  void SetUp() override {
    DeviceFolder::SetUp();
    // The accept-any state is kept outside the filter objects. Without this reset, a GetMediaType
    // call in one test would change what CheckMediaType accepts in the next.
    SourceResetAcceptAnyType();
  }
  // A new filter as the class factory makes it, with its result.
  SourceFilter* MakeFilter(HRESULT* aResult) {
    *aResult = S_OK;
    // The base classes' constructors write the result only on failure, hence the S_OK beforehand.
    // An object comes back even when the result is a failure, and the caller deletes it.
    return static_cast<SourceFilter*>(SourceFilter::CreateInstance(nullptr, aResult));
  }
};

// Builds a complete video type for the pin to judge. A negative height means top-down rows and is
// kept as such in the header, while the image size uses its absolute value: 640 x -480 at 24 bits
// gives 1920 * 480 = 921600 bytes.
CMediaType VideoType(const GUID& aSubtype, LONG aWidth, LONG aHeight, USHORT aDepth) {
  CMediaType lType;
  lType.SetType(&MEDIATYPE_Video);
  lType.SetSubtype(&aSubtype);
  lType.SetFormatType(&FORMAT_VideoInfo);
  auto* lInfo = reinterpret_cast<VIDEOINFO*>(lType.AllocFormatBuffer(sizeof(VIDEOINFO)));
  lInfo->bmiHeader.biSize = 40;
  lInfo->bmiHeader.biWidth = aWidth;
  lInfo->bmiHeader.biHeight = aHeight;
  lInfo->bmiHeader.biBitCount = aDepth;
  lInfo->bmiHeader.biSizeImage = TbBitmapStride(aWidth, aDepth) * static_cast<ULONG>(aHeight < 0 ? -aHeight : aHeight);
  lType.SetSampleSize(lInfo->bmiHeader.biSizeImage);
  return lType;
}

TEST_F(SourceFilterTest, WithoutAnEngineTheFilterFailsAndHoldsNothing) {
  HRESULT lResult = S_OK;
  SourceFilter* lFilter = MakeFilter(&lResult);  // no configuration file yet
  EXPECT_EQ(lResult, E_FAIL);
  ASSERT_NE(lFilter, nullptr);
  EXPECT_EQ(SourceEngine(), nullptr);
  EXPECT_EQ(lFilter->GetSourcePinCount(), 0);
  // A failed creation still leaves an object, so the test has to delete it like any other.
  delete lFilter;
}

TEST_F(SourceFilterTest, PinsTypesAndBuffersFollowTheEngine) {
  WriteConfig(kTestCamera, 640, 480);
  HRESULT lResult = S_OK;
  SourceFilter* lFilter = MakeFilter(&lResult);
  ASSERT_EQ(lResult, S_OK);
  ASSERT_NE(SourceEngine(), nullptr);
  ASSERT_EQ(lFilter->GetSourcePinCount(), 2);  // the stand-in's two channels
  ASSERT_EQ(lFilter->GetPinCount(), 2);
  // Pins are told apart by their channel, since both carry the same id "Out". Pin i must stand on
  // channel i.
  for (int i = 0; i < 2; ++i) {
    const char* lId = nullptr;
    ASSERT_EQ(lFilter->GetSourcePin(i)->QueryId(&lId), S_OK);
    EXPECT_STREQ(lId, "Out");
    EXPECT_EQ(lFilter->GetSourcePin(i)->GetChannel().GetID(), static_cast<ULONG>(i));
  }
  SourcePin& lPin = *lFilter->GetSourcePin(0);

  // Any type is taken until the first GetMediaType.
  const CMediaType lOdd = VideoType(MEDIASUBTYPE_RGB24, 17, 3, 24);
  EXPECT_EQ(lPin.CheckMediaType(&lOdd), S_OK);
  CMediaType lType;
  EXPECT_EQ(lPin.GetMediaType(-1, &lType), E_INVALIDARG);
  // Positions 0 and 1 are the whole list. The end is reported by a success code, so a caller must
  // not test for failure alone.
  EXPECT_EQ(lPin.GetMediaType(2, &lType), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(lPin.GetMediaType(0, nullptr), E_POINTER);
  // The 32-bit type comes first: 640 * 480 * 4 = 1228800 bytes. The 24-bit type follows with 640 *
  // 480 * 3 = 921600.
  const std::pair<int, ULONG> kSizes[] = {{0, 1228800u}, {1, 921600u}};
  for (const auto& [lPosition, lSize] : kSizes) {
    ASSERT_EQ(lPin.GetMediaType(lPosition, &lType), S_OK);
    const auto* lInfo = reinterpret_cast<const VIDEOINFO*>(lType.Format());
    EXPECT_EQ(lType.FormatLength(), 1128u);
    EXPECT_EQ(lInfo->bmiHeader.biSizeImage, lSize);
    EXPECT_EQ(lType.lSampleSize, lSize);
    // The unit is 100 ns, so 400000 is 40 ms a frame, or 25 frames a second.
    EXPECT_EQ(lInfo->AvgTimePerFrame, 400000);
    EXPECT_EQ(lInfo->bmiHeader.biHeight, 480);
    EXPECT_EQ(lPin.CheckMediaType(&lType), S_OK) << lPosition;  // its own types, 24 bits too
  }
  // The same 17 x 3 type that passed above is refused now, because GetMediaType has been called in
  // between.
  EXPECT_EQ(lPin.CheckMediaType(&lOdd), E_INVALIDARG);
  const CMediaType lTopDown = VideoType(MEDIASUBTYPE_RGB24, 640, -480, 24);
  EXPECT_EQ(lPin.CheckMediaType(&lTopDown), E_INVALIDARG);
  // The subtype says 24 bits and the header says 32. The pin must compare the two and not rely on
  // either alone.
  const CMediaType lMixed = VideoType(MEDIASUBTYPE_RGB24, 640, 480, 32);
  EXPECT_EQ(lPin.CheckMediaType(&lMixed), E_INVALIDARG);

  const CMediaType lRGB24 = VideoType(MEDIASUBTYPE_RGB24, 640, 480, 24);
  ASSERT_EQ(lPin.SetMediaType(&lRGB24), S_OK);
  EXPECT_EQ(lPin.GetBitCount(), 24);
  const CMediaType lEight = VideoType(MEDIASUBTYPE_RGB24, 640, 480, 8);
  EXPECT_EQ(lPin.SetMediaType(&lEight), E_INVALIDARG);
  // Set again after the refusal, so the buffer sizes below rest on a type known to be accepted.
  ASSERT_EQ(lPin.SetMediaType(&lRGB24), S_OK);
  ShortAllocator lAllocator;
  ALLOCATOR_PROPERTIES lProperties{};
  // A request of all zeros is raised to two buffers, each the size of one 24-bit image.
  EXPECT_EQ(lPin.DecideBufferSize(&lAllocator, &lProperties), S_OK);
  EXPECT_EQ(lAllocator.mAsked.cBuffers, 2);
  EXPECT_EQ(lAllocator.mAsked.cbBuffer, 921600);
  lAllocator.mShortBy = 1;
  // Five buffers are asked for and five must be passed on: two is a minimum, not a fixed number.
  // The grant is one byte short of an image, so the negotiation has to fail.
  lProperties = ALLOCATOR_PROPERTIES{5, 0, 0, 0};
  EXPECT_EQ(lPin.DecideBufferSize(&lAllocator, &lProperties), E_FAIL);
  EXPECT_EQ(lAllocator.mAsked.cBuffers, 5);
  EXPECT_EQ(lPin.DecideBufferSize(nullptr, &lProperties), E_POINTER);
  delete lFilter;
  EXPECT_EQ(SourceEngine(), nullptr);
}

TEST_F(SourceFilterTest, ThePinNamesItsCategoryAndRefusesTheRest) {
  WriteConfig(kTestCamera, 64, 32);
  HRESULT lResult = S_OK;
  SourceFilter* lFilter = MakeFilter(&lResult);
  ASSERT_EQ(lResult, S_OK);
  SourcePin& lPin = *lFilter->GetSourcePin(0);
  UCHAR lData[16] = {};
  DWORD lReturned = 0;
  // The category is a GUID of 16 bytes, so 15 are too few. The needed size is still reported,
  // which lets a caller retry with the right buffer.
  EXPECT_EQ(lPin.Get(AMPROPSETID_Pin, 0, nullptr, 0, lData, 15, &lReturned), E_UNEXPECTED);
  EXPECT_EQ(lReturned, 16u);
  EXPECT_EQ(lPin.Get(AMPROPSETID_Pin, 0, nullptr, 0, lData, 16, nullptr), S_OK);
  EXPECT_EQ(std::memcmp(lData, &PIN_CATEGORY_CAPTURE, 16), 0);
  EXPECT_EQ(lPin.Get(AMPROPSETID_Pin, 0, nullptr, 0, nullptr, 0, nullptr), E_POINTER);
  EXPECT_EQ(lPin.Get(AMPROPSETID_Pin, 1, nullptr, 0, lData, 16, nullptr), E_PROP_ID_UNSUPPORTED);
  EXPECT_EQ(lPin.Get(MEDIATYPE_Video, 0, nullptr, 0, lData, 16, nullptr), E_PROP_SET_UNSUPPORTED);
  DWORD lSupport = 0;
  EXPECT_EQ(lPin.QuerySupported(AMPROPSETID_Pin, 0, &lSupport), S_OK);
  EXPECT_EQ(lSupport, KSPROPERTY_SUPPORT_GET);
  // Starts as a non-null pointer on purpose. Only then does the null check below prove that
  // GetFormat clears its output when it fails.
  AM_MEDIA_TYPE* lFormat = reinterpret_cast<AM_MEDIA_TYPE*>(&lSupport);
  EXPECT_EQ(lPin.GetFormat(&lFormat), E_UNEXPECTED);
  EXPECT_EQ(lFormat, nullptr);
  // The sevens show that both outputs are really written, not just left alone.
  int lCount = 7, lSize = 7;
  EXPECT_EQ(lPin.GetNumberOfCapabilities(&lCount, &lSize), S_OK);
  EXPECT_EQ(lCount + lSize, 0);
  void* lInterface = nullptr;
  EXPECT_EQ(lPin.NonDelegatingQueryInterface(IID_IKsPropertySet, &lInterface), S_OK);
  EXPECT_EQ(lPin.NonDelegatingQueryInterface(IID_IBaseFilter, &lInterface), E_NOINTERFACE);
  delete lFilter;
}

TEST_F(SourceFilterTest, TheFilterNamesItsOnePropertyPage) {
  WriteConfig(kTestCamera, 64, 32);
  HRESULT lResult = S_OK;
  SourceFilter* lFilter = MakeFilter(&lResult);
  ASSERT_EQ(lResult, S_OK);
  void* lInterface = nullptr;
  ASSERT_EQ(lFilter->NonDelegatingQueryInterface(IID_ISpecifyPropertyPages, &lInterface), S_OK);
  auto* lSpecify = static_cast<ISpecifyPropertyPages*>(lInterface);
  CAUUID lPages{};
  ASSERT_EQ(lSpecify->GetPages(&lPages), S_OK);
  ASSERT_EQ(lPages.cElems, 1u);
  EXPECT_TRUE(lPages.pElems[0] == CLSID_VidletSourcePropertyPage);
  // The array from GetPages belongs to the caller and comes from the COM task allocator, so it
  // must go back there.
  CoTaskMemFree(lPages.pElems);
  EXPECT_EQ(lSpecify->GetPages(nullptr), E_POINTER);
  EXPECT_EQ(lFilter->NonDelegatingQueryInterface(IID_IBaseFilter, &lInterface), S_OK);
  EXPECT_EQ(lFilter->NonDelegatingQueryInterface(IID_IAMStreamConfig, &lInterface), E_NOINTERFACE);
  delete lFilter;
}

// Two filters share the engine; the first destroyed leaves it to the second.
TEST_F(SourceFilterTest, TheLastFilterDestroyedDeletesTheEngine) {
  WriteConfig(kTestCamera, 64, 32);
  HRESULT lResult = S_OK;
  SourceFilter* lFirst = MakeFilter(&lResult);
  ASSERT_EQ(lResult, S_OK);
  GrabEngine* lEngine = SourceEngine();
  SourceFilter* lSecond = MakeFilter(&lResult);
  ASSERT_EQ(lResult, S_OK);
  // The second filter joins the existing engine. A different pointer here would mean two engines
  // competing for one camera.
  EXPECT_EQ(SourceEngine(), lEngine);
  delete lFirst;
  ASSERT_EQ(SourceEngine(), lEngine);
  TestSink lSink;
  // Streaming after the first filter is gone proves that the engine still works, which the
  // unchanged pointer alone would not.
  ASSERT_EQ(lSecond->GetSourcePin(0)->Connect(&lSink, nullptr), S_OK);
  ASSERT_EQ(lSecond->Run(), S_OK);
  ASSERT_TRUE(tbplatform::Clock::PollUntil([&] { return lSink.Count() >= 1; }, 60'000'000'000LL));
  // Streaming must end before the filter is deleted and before the sink leaves the stack.
  lSecond->Stop();
  delete lSecond;
  EXPECT_EQ(SourceEngine(), nullptr);
}

TEST_F(SourceFilterTest, StreamsTimedSamplesAndEndsWhenTheCameraIsGone) {
  // A width of 30 makes the row padding visible: 30 * 3 = 90 bytes are padded to 92. A width such
  // as 32 would need none and hide a stride error.
  WriteConfig(kTestCamera, 30, 8);
  HRESULT lResult = S_OK;
  SourceFilter* lFilter = MakeFilter(&lResult);
  ASSERT_EQ(lResult, S_OK);
  TestSink lSink;
  // Set before Connect, so the 32-bit type is turned down and the connection settles on the second
  // one.
  lSink.mAcceptRGB24Only = true;
  SourcePin& lPin = *lFilter->GetSourcePin(0);
  ASSERT_EQ(lPin.Connect(&lSink, nullptr), S_OK);
  EXPECT_EQ(lPin.GetBitCount(), 24);
  ASSERT_EQ(lFilter->Run(), S_OK);
  ASSERT_TRUE(tbplatform::Clock::PollUntil([&] { return lSink.Count() >= 3; }, 60'000'000'000LL));
  lFilter->Stop();
  // More than three samples may have arrived before the stop. Only the first three are checked.
  const auto lReceived = lSink.Take();
  const ULONG lStride = TbBitmapStride(30, 24);
  for (std::size_t i = 0; i < 3; ++i) {
    // Times follow from the frame's number, not from a clock: sample 2 runs from 800000 to
    // 1200000.
    EXPECT_EQ(lReceived[i].mStart, static_cast<REFERENCE_TIME>(i) * 400000);
    EXPECT_EQ(lReceived[i].mStop, static_cast<REFERENCE_TIME>(i + 1) * 400000);
    EXPECT_TRUE(lReceived[i].mSync);
    // 92 * 8 = 736 bytes. This is an ASSERT because the lookup below would otherwise read past a
    // short buffer.
    ASSERT_EQ(lReceived[i].mData.size(), lStride * 8);
    // Row 1 of the frame, its pixel 2: 24-bit rows padded to 92 bytes.
    EXPECT_EQ(lReceived[i].mData[lStride + 6], tbhardware::VidletImageGenerator::PatternByte(32));
  }
  // The engine loses its camera: the next sample ends the stream.
  SourceEngine()->mGrabber.Disconnect();
  // Run still succeeds without a camera. The loss only shows when a sample is due, so the test
  // waits for the end of the stream.
  ASSERT_EQ(lFilter->Run(), S_OK);
  ASSERT_TRUE(tbplatform::Clock::PollUntil([&] { return lSink.Ended(); }, 60'000'000'000LL));
  EXPECT_TRUE(lPin.HasEnded());
  lFilter->Stop();
  delete lFilter;
}

}  // namespace
