/*
 * Drives a DirectShow source filter from its registry entry to checked samples and reports each
 * step as an "ok" or "FAIL" line. RunDShowHarness looks up the CLSID, creates the filter and gives
 * each pin it connects a Sink, which counts, times and optionally compares the samples as they
 * arrive. The main flow polls the sinks until they have enough, stops the filter, and only then
 * reads their results and draws their last samples. The sinks' mutex guards what delivery and
 * polling share. Failed steps after the filter's creation are counted and the walk goes on.
 */
#include "TbDShowHarness.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "ComGuid.h"
#include "ComRuntime.h"
#include "DShowBase.h"
#include "DShowFactory.h"
#include "VidletImageGenerator.h"
#include "Win32Clock.h"
#include "Win32Registry.h"

namespace tbdshow {

namespace {

// The sink of one pin: keeps the type it took and the last samples.
class Sink final : public IMemInputPin {
 public:
  explicit Sink(bool aRGB24Only) : mRGB24Only(aRGB24Only) {}
  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aIid == IID_IUnknown || aIid == IID_IMemInputPin) return GetInterface(this, aObject);
    return E_NOINTERFACE;
  }
  // The counts are fixed because RunDShowHarness owns the sinks through unique_ptr; a Release by
  // the pin must not delete one.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* aProperties) override {
    *aProperties = ALLOCATOR_PROPERTIES{};
    return S_OK;
  }
  HRESULT Receive(IMediaSample* aSample) override {
    UCHAR* lData = nullptr;
    aSample->GetPointer(&lData);
    // Samples may arrive while the harness polls Count and Ended, so everything below changes
    // under the lock.
    std::lock_guard lGuard(mLock);
    mLast.assign(lData, lData + aSample->GetSize());
    REFERENCE_TIME lStart = 0, lStop = 0;
    aSample->GetTime(&lStart, &lStop);
    // Times are in units of 100 ns, so each sample lasts 40 ms: the third one (mCount 2) must run
    // from 800000 to 1200000. One wrong sample leaves the flag false for good.
    mTimesInOrder = mTimesInOrder && lStart == static_cast<REFERENCE_TIME>(mCount) * 400000 && lStop == lStart + 400000;
    ++mCount;
    // HoldsPattern takes no lock itself; mLock is already held here and a std::mutex cannot be
    // locked twice by one thread.
    if (mCheck && !HoldsPattern(mLast)) ++mBad;
    return S_OK;
  }
  HRESULT EndOfStream() override {
    std::lock_guard lGuard(mLock);
    mEnded = true;
    return S_OK;
  }
  bool Ended() {
    std::lock_guard lGuard(mLock);
    return mEnded;
  }
  // Besides answering, this stores the size and depth that HoldsPattern and Screenshot use to find
  // their way through the bytes, so a type has to be accepted before samples come. The format
  // block must be a VIDEOINFOHEADER.
  HRESULT QueryAccept(const AM_MEDIA_TYPE* aType) override {
    if (mRGB24Only && !(aType->subtype == MEDIASUBTYPE_RGB24)) return S_FALSE;
    std::lock_guard lGuard(mLock);
    const auto* lInfo = reinterpret_cast<const VIDEOINFOHEADER*>(aType->pbFormat);
    mWidth = lInfo->bmiHeader.biWidth;
    mHeight = lInfo->bmiHeader.biHeight;
    mDepth = lInfo->bmiHeader.biBitCount;
    return S_OK;
  }
  int Count() {
    std::lock_guard lGuard(mLock);
    return mCount;
  }
  // Rows bottom-up in frame order, padded to 4 bytes; B, G and R all the frame's grey byte.
  bool HoldsPattern(const std::vector<UCHAR>& aData) const {
    const ULONG lBytes = static_cast<ULONG>(mDepth / 8);
    const ULONG lStride = TbBitmapStride(mWidth, static_cast<USHORT>(mDepth));
    // A sample shorter than the full picture counts as bad, which also keeps the loops below
    // inside the data.
    if (aData.size() < static_cast<std::size_t>(lStride) * static_cast<ULONG>(mHeight)) return false;
    for (ULONG r = 0; r < static_cast<ULONG>(mHeight); ++r) {
      for (ULONG x = 0; x < static_cast<ULONG>(mWidth); ++x) {
        // The pattern counts pixels without row padding, while the data has it. At 5 pixels of 24
        // bits a row takes 16 bytes, so the first pixel of row 1 has pattern offset 5 but lies at
        // byte 16.
        const ULONG lOffset = r * static_cast<ULONG>(mWidth) + x;
        if (lOffset < 4) continue;
        const UCHAR lGrey = tbhardware::VidletImageGenerator::PatternByte(lOffset);
        const UCHAR* p = aData.data() + r * lStride + x * lBytes;
        // At 32 bits the fourth byte of a pixel is not compared.
        if (p[0] != lGrey || p[1] != lGrey || p[2] != lGrey) return false;
      }
    }
    return true;
  }

  bool mRGB24Only;
  bool mCheck = false;
  std::mutex mLock;
  std::vector<UCHAR> mLast;
  int mCount = 0;
  int mBad = 0;
  bool mEnded = false;
  bool mTimesInOrder = true;
  LONG mWidth = 0, mHeight = 0;
  int mDepth = 0;
};

bool Screenshot(Sink& aSink, const std::string& aFile) {
  std::unique_ptr<QApplication> lApplication;
  // QApplication keeps references to argc and argv, so they must outlive it. It is made only when
  // the process has none, and being declared first it is destroyed after the window.
  static int sArgc = 1;
  static char sName[] = "dshow-harness";
  static char* sArgv[] = {sName, nullptr};
  if (QApplication::instance() == nullptr) lApplication = std::make_unique<QApplication>(sArgc, sArgv);
  std::lock_guard lGuard(aSink.mLock);
  const int lWidth = static_cast<int>(aSink.mWidth);
  const int lHeight = static_cast<int>(aSink.mHeight);
  const ULONG lStride = TbBitmapStride(aSink.mWidth, static_cast<USHORT>(aSink.mDepth));
  QImage lImage(lWidth, lHeight, QImage::Format_RGB32);
  for (int y = 0; y < lHeight; ++y) {
    // Bottom-up rows: the picture's top is the last row.
    const UCHAR* lRow = aSink.mLast.data() + static_cast<std::size_t>(lHeight - 1 - y) * lStride;
    for (int x = 0; x < lWidth; ++x) {
      const UCHAR* p = lRow + x * (aSink.mDepth / 8);
      // The bytes lie in the order B, G, R, and qRgb takes red first.
      lImage.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
  }
  QLabel lWindow;
  lWindow.setWindowTitle("dshow-harness");
  lWindow.setPixmap(QPixmap::fromImage(lImage));
  lWindow.resize(lWidth, lHeight);
  lWindow.show();
  QApplication::processEvents();
  const bool lSaved = lWindow.grab().save(QString::fromStdString(aFile), "PNG");
  lWindow.close();
  QApplication::processEvents();
  return lSaved;
}

// The CLSID of the first filter of the video input category.
bool FindVideoSource(CLSID& aClsid, std::string& aName) {
  const std::string lCategory = "CLSID\\" + tbcom::GuidToText(CLSID_VideoInputDeviceCategory) + "\\Instance";
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, lCategory.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return false;
  char lName[256] = {};
  DWORD lSize = sizeof lName;
  bool lFound = false;
  // Index 0 asks for the first subkey; an empty category leaves lFound false.
  if (RegEnumKeyEx(lKey, 0, lName, &lSize, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
    HKEY lInstance = nullptr;
    if (RegOpenKeyEx(lKey, lName, 0, KEY_READ, &lInstance) == ERROR_SUCCESS) {
      char lText[64] = {};
      DWORD lTextSize = sizeof lText;
      DWORD lType = 0;
      lFound = RegQueryValueEx(lInstance, "CLSID", nullptr, &lType, reinterpret_cast<BYTE*>(lText), &lTextSize) ==
                   ERROR_SUCCESS &&
               tbcom::GuidFromText(lText, aClsid);
      RegCloseKey(lInstance);
    }
    // The name is passed on even when the CLSID could not be read, so the failed step can still
    // show it.
    aName = lName;
  }
  RegCloseKey(lKey);
  return lFound;
}

}  // namespace

bool ParseDShowHarnessOptions(const std::vector<std::string>& aArguments, DShowHarnessOptions& aOptions,
                              std::string& aError) {
  for (std::size_t i = 0; i < aArguments.size(); ++i) {
    const std::string& a = aArguments[i];
    if (a == "--check") {
      aOptions.mCheck = true;
    } else if (a == "--rgb24") {
      aOptions.mRGB24 = true;
    } else if (a == "--screenshot" || a == "--samples" || a == "--pins") {
      if (i + 1 >= aArguments.size()) {
        aError = a + " needs a value";
        return false;
      }
      // The next argument is taken as the value whatever it looks like: "--samples --check" is
      // refused as a number, and "--screenshot --check" names a folder "--check".
      const std::string& v = aArguments[++i];
      if (a == "--screenshot") {
        aOptions.mScreenshots = v;
        continue;
      }
      char* lEnd = nullptr;
      const long lCount = std::strtol(v.c_str(), &lEnd, 10);
      // Trailing text such as "12x" stops strtol before the end and is refused; an empty value
      // reads as 0 and fails the lower limit.
      if (*lEnd != '\0' || lCount < 1 || lCount > 1000) {
        aError = a + " takes 1 to 1000";
        return false;
      }
      (a == "--pins" ? aOptions.mPins : aOptions.mSamples) = static_cast<int>(lCount);
    } else {
      aError = "unknown argument " + a;
      return false;
    }
  }
  return true;
}

int RunDShowHarness(const DShowHarnessOptions& aOptions, std::ostream& aOut) {
  int lFailures = 0;
  // Prints and counts one step and hands its result back, so that a caller can branch on it.
  auto lStep = [&](const std::string& aWhat, bool aPassed, const std::string& aDetail) {
    aOut << (aPassed ? "ok   " : "FAIL ") << aWhat << (aDetail.empty() ? "" : ": " + aDetail) << "\n";
    if (!aPassed) ++lFailures;
    return aPassed;
  };
  std::error_code lNoFolder;
  // An error here is not reported by itself: without the folder the screenshot steps fail later.
  if (!aOptions.mScreenshots.empty()) std::filesystem::create_directories(aOptions.mScreenshots, lNoFolder);
  CLSID lClsid{};
  std::string lName;
  // The detail is bound by reference to lName, so it shows the name found whichever argument is
  // evaluated first.
  if (!lStep("find in the video input category", FindVideoSource(lClsid, lName), lName)) return 1;
  IBaseFilter* lFilter = nullptr;
  const HRESULT lCreated = CoCreateInstance(lClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                            reinterpret_cast<void**>(&lFilter));
  if (!lStep("create " + tbcom::GuidToText(lClsid), lCreated == S_OK, "")) return 1;
  const int lPins = lFilter->GetPinCount();
  lStep("pins", lPins > 0, std::to_string(lPins));
  // Each sink has its own allocation, so the pointer given to a pin stays valid while the vector
  // grows.
  std::vector<std::unique_ptr<Sink>> lSinks;
  std::vector<IPin*> lConnected;
  // With 2 pins, a wish for 1 gives 1, and a wish for 0 or 5 gives 2.
  const int lWanted = aOptions.mPins > 0 && aOptions.mPins < lPins ? aOptions.mPins : lPins;
  for (int i = 0; i < lWanted; ++i) {
    IPin* lPin = nullptr;
    if (lFilter->FindPin(i, &lPin) != S_OK) continue;
    const char* lId = "";
    lPin->QueryId(&lId);
    lSinks.push_back(std::make_unique<Sink>(aOptions.mRGB24));
    lSinks.back()->mCheck = aOptions.mCheck;
    const HRESULT lResult = lPin->Connect(lSinks.back().get(), nullptr);
    // The detail is built after Connect, so it shows the size and depth the sink accepted, or 0 x
    // 0 x 0 if it accepted none.
    if (lStep("connect pin " + std::to_string(i) + " \"" + lId + "\"", lResult == S_OK,
              std::to_string(lSinks.back()->mWidth) + " x " + std::to_string(lSinks.back()->mHeight) + " x " +
                  std::to_string(lSinks.back()->mDepth))) {
      lConnected.push_back(lPin);
    } else {
      lPin->Release();
    }
  }
  lStep("run", lFilter->Run() == S_OK, "");
  const bool lAll = tbplatform::Clock::PollUntil(
      [&] {
        for (auto& lSink : lSinks) {
          // A pin whose stream has ended will deliver no more, so it does not hold up the wait.
          if (lSink->Count() < aOptions.mSamples && !lSink->Ended()) return false;
        }
        return true;
      },
      120'000'000'000LL);
  // The sinks' results are read below without their lock, which relies on delivery having stopped
  // here.
  lFilter->Stop();
  bool lEnough = lAll;
  // Counted again because an ended stream satisfies the wait even when short: 2 samples of 3
  // wanted fail here.
  for (auto& lSink : lSinks) lEnough = lEnough && lSink->Count() >= aOptions.mSamples;
  lStep("samples", lEnough, std::to_string(aOptions.mSamples) + " per pin");
  for (std::size_t i = 0; i < lSinks.size(); ++i) {
    Sink& lSink = *lSinks[i];
    lStep("pin " + std::to_string(i) + " sample times", lSink.mTimesInOrder, "");
    if (aOptions.mCheck) lStep("pin " + std::to_string(i) + " pattern", lSink.mBad == 0, std::to_string(lSink.mBad) + " bad");
    if (!aOptions.mScreenshots.empty()) {
      const std::string lFile = aOptions.mScreenshots + "/dshow-pin" + std::to_string(i) + ".png";
      lStep("pin " + std::to_string(i) + " screenshot " + lFile, Screenshot(lSink, lFile), "");
    }
  }
  // The references from FindPin are given back first, then the filter's; the library can be
  // unloaded only after the last object from it is gone.
  for (IPin* lPin : lConnected) {
    lPin->Disconnect();
    lPin->Release();
  }
  lFilter->Release();
  CoFreeUnusedLibraries();
  aOut << (lFailures == 0 ? "passed" : std::to_string(lFailures) + " step(s) failed") << "\n";
  return lFailures == 0 ? 0 : 1;
}

}  // namespace tbdshow
