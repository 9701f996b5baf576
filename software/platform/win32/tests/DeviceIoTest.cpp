// CreateFile, DeviceIoControl and the interface enumeration over a namespace of our own: a
// request completes inside the call, or pends and completes through the overlapped record, or
// is waited for when there is no record.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "Win32Clock.h"
#include "Win32DeviceIo.h"
#include "Win32Error.h"
#include "Win32SetupApi.h"
#include "Win32Sync.h"

namespace {

const GUID kClass = {0xA1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

// A completion that a request left behind, taken by the test (on any thread).
class Kept {
 public:
  void Put(tbplatform::DeviceFile::Completion aDone) {
    std::lock_guard<std::mutex> lHold(mLock);
    mDone = std::move(aDone);
    mChanged.notify_all();
  }
  tbplatform::DeviceFile::Completion Take() {
    std::unique_lock<std::mutex> lHold(mLock);
    mChanged.wait(lHold, [this] { return static_cast<bool>(mDone); });
    return std::move(mDone);
  }
  void NoteClosed() {
    std::lock_guard<std::mutex> lHold(mLock);
    mClosedOn = std::this_thread::get_id();
  }
  std::thread::id ClosedOn() {
    std::lock_guard<std::mutex> lHold(mLock);
    return mClosedOn;
  }

 private:
  std::mutex mLock;
  std::condition_variable mChanged;
  tbplatform::DeviceFile::Completion mDone;
  std::thread::id mClosedOn;  // the thread the last file was closed on
};

// Code 1 completes at once with 3 bytes; code 2 is kept for the test; code 3 fails.
class FakeFile : public tbplatform::DeviceFile {
 public:
  explicit FakeFile(Kept* aKept) : mKept(aKept) {}
  ~FakeFile() override { mKept->NoteClosed(); }
  void Control(DWORD aCode, const void*, DWORD, void* aOutput, DWORD, Completion aDone) override {
    if (aCode == 1) {
      std::memcpy(aOutput, "abc", 3);
      aDone(ERROR_SUCCESS, 3);
    } else if (aCode == 2) {
      mKept->Put(std::move(aDone));
    } else {
      aDone(0xE8010008u, 0);
    }
  }

 private:
  Kept* mKept;
};

class FakeNamespace : public tbplatform::DeviceNamespace {
 public:
  std::unique_ptr<tbplatform::DeviceFile> Open(const std::string& aPath, DWORD, DWORD& aError) override {
    if (aPath != "\\\\.\\fake0") {
      aError = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    return std::make_unique<FakeFile>(&mKept);
  }
  std::vector<std::string> ListInterfaces(const GUID& aClass) override {
    if (!(aClass == kClass)) return {};
    return {"\\\\.\\fake0", std::string(300, 'p')};
  }
  Kept mKept;
};

class DeviceIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mPrevious = tbplatform::GetDeviceNamespace();
    tbplatform::SetDeviceNamespace(&mNamespace);
  }
  void TearDown() override { tbplatform::SetDeviceNamespace(mPrevious); }
  FakeNamespace mNamespace;
  tbplatform::DeviceNamespace* mPrevious = nullptr;
};

}  // namespace

TEST_F(DeviceIoTest, CompletionsInsideLaterAndWaitedFor) {
  EXPECT_EQ(CreateFileA("\\\\.\\none", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE lFile = CreateFileA("\\\\.\\fake0", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(lFile, INVALID_HANDLE_VALUE);

  char lOutput[8] = {};
  DWORD lBytes = 0;
  OVERLAPPED lRecord{};
  lRecord.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Completed at once, record given: TRUE, and the record is complete too.
  EXPECT_TRUE(DeviceIoControl(lFile, 1, nullptr, 0, lOutput, sizeof(lOutput), &lBytes, &lRecord));
  EXPECT_EQ(lBytes, 3u);
  EXPECT_EQ(WaitForSingleObject(lRecord.hEvent, 0), WAIT_OBJECT_0);
  // A failure hands the driver's status on.
  EXPECT_FALSE(DeviceIoControl(lFile, 3, nullptr, 0, nullptr, 0, &lBytes, nullptr));
  EXPECT_EQ(GetLastError(), 0xE8010008u);

  // Pending with a record: FALSE and ERROR_IO_PENDING, then the completion signals the event.
  EXPECT_FALSE(DeviceIoControl(lFile, 2, nullptr, 0, lOutput, sizeof(lOutput), &lBytes, &lRecord));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(WaitForSingleObject(lRecord.hEvent, 0), WAIT_TIMEOUT);
  mNamespace.mKept.Take()(ERROR_SUCCESS, 5);
  DWORD lDone = 0;
  EXPECT_TRUE(GetOverlappedResult(lFile, &lRecord, &lDone, TRUE));
  EXPECT_EQ(lDone, 5u);

  // Pending without a record: the call waits for the completion.
  std::thread lLater([&] { mNamespace.mKept.Take()(0xE8010016u, 0); });
  EXPECT_FALSE(DeviceIoControl(lFile, 2, nullptr, 0, nullptr, 0, &lBytes, nullptr));
  EXPECT_EQ(GetLastError(), 0xE8010016u);
  lLater.join();

  EXPECT_TRUE(CloseHandle(lFile));
  EXPECT_FALSE(DeviceIoControl(lFile, 1, nullptr, 0, lOutput, sizeof(lOutput), &lBytes, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(lRecord.hEvent);
}

// Once the caller sees its request completed, the completion holds the file no more: the
// caller's close is the last one and closes the file on the caller's thread, never on the
// completing thread (a driver's work, where the close would run at its raised level, and
// after the caller already went on as if the file were closed).
TEST_F(DeviceIoTest, ACompletedRequestLeavesTheFilesCloseToTheCaller) {
  HANDLE lFile = CreateFileA("\\\\.\\fake0", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(lFile, INVALID_HANDLE_VALUE);
  OVERLAPPED lRecord{};
  DWORD lBytes = 0;
  EXPECT_FALSE(DeviceIoControl(lFile, 2, nullptr, 0, nullptr, 0, &lBytes, &lRecord));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  tbplatform::DeviceFile::Completion lDone = mNamespace.mKept.Take();
  std::weak_ptr<tbplatform::HandleObject> lObject = tbplatform::LookupHandle(lFile);
  std::thread lCompleting;
  {
    // The completion stops where it signals the file, holding its own reference to it.
    std::lock_guard<std::mutex> lSignals(tbplatform::SyncLock());
    lCompleting = std::thread([&] { lDone(ERROR_SUCCESS, 0); });
    EXPECT_TRUE(
        tbplatform::Clock::PollUntil([&] { return lObject.use_count() > 1; }, 120 * tbplatform::kSecond));
    EXPECT_FALSE(HasOverlappedIoCompleted(&lRecord));
  }
  lCompleting.join();
  EXPECT_TRUE(GetOverlappedResult(lFile, &lRecord, &lBytes, FALSE));
  EXPECT_TRUE(CloseHandle(lFile));
  EXPECT_EQ(mNamespace.mKept.ClosedOn(), std::this_thread::get_id());
}

TEST_F(DeviceIoTest, InterfaceEnumeration) {
  HDEVINFO lSet = SetupDiGetClassDevsA(&kClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(lSet, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA lInterface{};
  lInterface.cbSize = sizeof(lInterface);
  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(lSet, nullptr, &kClass, 1, &lInterface));
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(lSet, nullptr, &kClass, 2, &lInterface));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

  // The 300-character path does not fit a small detail buffer; the size needed is given.
  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(lSet, nullptr, &kClass, 1, &lInterface));
  alignas(8) char lSmall[64] = {};
  auto* lDetail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(lSmall);
  lDetail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  DWORD lNeeded = 0;
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(lSet, &lInterface, lDetail, sizeof(lSmall), &lNeeded, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(lNeeded, 4u + 300u + 1u);
  EXPECT_EQ(lSmall[63], 0);

  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(lSet, nullptr, &kClass, 0, &lInterface));
  ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(lSet, &lInterface, lDetail, sizeof(lSmall), nullptr, nullptr));
  EXPECT_STREQ(lDetail->DevicePath, "\\\\.\\fake0");
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(lSet));
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(lSet));
}
