// The filter started from its binding: the first open of a control device binds it to every
// interface the key names, or to none when one of them cannot be taken. A file left open
// after its adapter went meets no device and closes (it used to reach the freed device).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FilterAdapter.h"
#include "FilterDriver.h"
#include "FilterRig.h"
#include "KDriverService.h"
#include "KEventLog.h"
#include "KRegistryKey.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "TbVethNamespace.h"
#include "Win32DeviceIo.h"
#include "Win32Error.h"

namespace {

constexpr const char* kUnit0 = "\\\\.\\nLoop0";

class FilterServiceTest : public ::testing::Test {
 protected:
  FilterServiceTest() : mPath(testing::TempDir() + "/filter-service-" + std::to_string(getpid()) + ".reg") {
    std::remove(mPath.c_str());
    tbkernel::SetRegistryLocation(mPath);
    tbkernel::ClearEventLog();
  }
  ~FilterServiceTest() override {
    tbkernel::StopDriverServices();
    tbkernel::SetRegistryLocation("");
    std::remove(mPath.c_str());
  }
  static void Bind(const std::string& aInterfaces) {
    KRegistryKey lKey(KDriverService::ParametersKey(TB_FILTER_SERVICE_NAME), true);
    ASSERT_EQ(lKey.WriteValue(TB_FILTER_BINDING_VALUE, aInterfaces), STATUS_SUCCESS);
  }
  static HANDLE Open(const char* aPath) {
    return CreateFileA(aPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  static DWORD InfoError(HANDLE aHandle) {
    IoctlDeviceInfoOutput lInfo{};
    DWORD lBytes = 0;
    return DeviceIoControl(aHandle, IOCTL_DEVICE_INFO, nullptr, 0, &lInfo, sizeof(lInfo), &lBytes, nullptr)
               ? static_cast<DWORD>(ERROR_SUCCESS)
               : GetLastError();
  }

  std::string mPath;
};

TEST_F(FilterServiceTest, AFileLeftOpenAfterItsAdapterWentMeetsNoDeviceAndCloses) {
  FilterRig lRig;
  lRig.Learn();  // the control device serves handles once it knows its adapter's addresses
  char lName[32];
  std::snprintf(lName, sizeof(lName), TB_FILTER_USER_NAME_FORMAT, static_cast<int>(lRig.GetDevice().GetUnit()));
  HANDLE lHandle = Open(lName);
  ASSERT_NE(lHandle, INVALID_HANDLE_VALUE);
  ASSERT_EQ(InfoError(lHandle), static_cast<DWORD>(ERROR_SUCCESS));
  lRig.mAdapter.OnHalt();
  EXPECT_EQ(InfoError(lHandle), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(CloseHandle(lHandle));
}

TEST_F(FilterServiceTest, WithoutABindingOrWithAnInterfaceMissingNothingIsBound) {
  EXPECT_EQ(Open(kUnit0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(tbkernel::ReadEventLog().empty());

  Bind("no-such-if0");
  EXPECT_EQ(Open(kUnit0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(tbkernel::IsDriverServiceRunning(TB_FILTER_SERVICE_NAME));
  const std::vector<KEventLogRecord> lLog = tbkernel::ReadEventLog();
  ASSERT_EQ(lLog.size(), 1u);
  EXPECT_EQ(lLog[0].mSource, TB_FILTER_SERVICE_NAME);
  EXPECT_EQ(lLog[0].mStrings, std::vector<std::string>{"No network interface \"no-such-if0\""});
  EXPECT_EQ(vidletfilter::Adapter::GetCount(), 0u);
}

TEST_F(FilterServiceTest, TheFirstOpenBindsEveryNamedInterfaceOrNone) {
  if (!TbVethNamespace::CanCreate()) GTEST_SKIP() << "needs root: the test creates veth pairs";
  TbVethNamespace lFirst("192.168.2.100/24", "02:00:00:02:00:64");
  TbVethNamespace lSecond("192.168.3.100/24", "02:00:00:03:00:64");
  ASSERT_TRUE(lFirst.IsReady()) << lFirst.Failure();
  ASSERT_TRUE(lSecond.IsReady()) << lSecond.Failure();

  // One of them missing: the one that could be bound is let go again.
  Bind(lFirst.OuterInterface() + ", no-such-if0");
  EXPECT_EQ(Open(kUnit0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(vidletfilter::Adapter::GetCount(), 0u);

  // Both: the control devices are there (they refuse handles until the stack's first
  // exchange has shown them their adapter's addresses).
  Bind(lFirst.OuterInterface() + ", " + lSecond.OuterInterface());
  EXPECT_EQ(Open(kUnit0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), TB_STATUS_NO_DEVICE);
  EXPECT_TRUE(tbkernel::IsDriverServiceRunning(TB_FILTER_SERVICE_NAME));
  EXPECT_EQ(vidletfilter::Adapter::GetCount(), 2u);
  EXPECT_EQ(Open("\\\\.\\nLoop1"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), TB_STATUS_NO_DEVICE);
  EXPECT_EQ(vidletfilter::Adapter::GetCount(), 2u) << "bound once";

  tbkernel::StopDriverServices();
  EXPECT_EQ(vidletfilter::Adapter::GetCount(), 0u);
}

}  // namespace
