// Drivers started from their service keys: the first open of a name a service serves starts
// it from its bindings, once; no binding leaves the open failing as before; a failing start
// fails the open with the driver's status and writes its message to the event log; a stop
// leaves the names gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KDriverService.h"
#include "KEventLog.h"
#include "KernelObjectManager.h"
#include "Win32DeviceIo.h"
#include "Win32DeviceNamespace.h"
#include "Win32Error.h"

namespace {

constexpr const char* kPath = "\\\\.\\ProbeService0";
constexpr GUID kClass = {0x1F2E3D4C, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

NTSTATUS Succeed(DEVICE_OBJECT*, IRP* aIrp) {
  aIrp->IoStatus.Status = STATUS_SUCCESS;
  IoCompleteRequest(aIrp, IO_NO_INCREMENT);
  return STATUS_SUCCESS;
}

// Publishes "\\.\ProbeService0" and an interface of kClass when its key says "Bound".
class ProbeService : public KDriverService {
 public:
  ProbeService() : KDriverService("ProbeService") { mDriver.MajorFunction[IRP_MJ_CREATE] = Succeed; }
  bool Serves(const std::string& aPath) const override { return aPath == kPath; }
  bool ServesClass(const GUID& aClass) const override { return aClass == kClass; }

  NTSTATUS Start(const KRegistryKey& aParameters, std::string& aMessage) override {
    ++mStarts;
    std::string lBinding;
    if (!NT_SUCCESS(aParameters.QueryValue("Bound", lBinding))) return STATUS_OBJECT_NAME_NOT_FOUND;
    if (lBinding == "refuse") {
      aMessage = "ProbeService needs raw packet access (CAP_NET_RAW)";
      return STATUS_ACCESS_DENIED;
    }
    // A starting driver that opens a name of its own kind does not start itself again.
    EXPECT_EQ(CreateFileA(kPath, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(IoCreateDevice(&mDriver, 0, "\\Device\\ProbeService0", 0x22, 0, FALSE, &mDevice), STATUS_SUCCESS);
    EXPECT_EQ(IoCreateSymbolicLink("\\DosDevices\\ProbeService0", "\\Device\\ProbeService0"), STATUS_SUCCESS);
    std::string lInterface;
    EXPECT_EQ(IoRegisterDeviceInterface(mDevice, &kClass, nullptr, &lInterface), STATUS_SUCCESS);
    EXPECT_EQ(IoSetDeviceInterfaceState(lInterface, TRUE), STATUS_SUCCESS);
    return STATUS_SUCCESS;
  }
  void Stop() override {
    ++mStops;
    IoDeleteDevice(mDevice);
    mDevice = nullptr;
  }

  int mStarts = 0;
  int mStops = 0;

 private:
  DRIVER_OBJECT mDriver;
  DEVICE_OBJECT* mDevice = nullptr;
};

class DriverServiceTest : public ::testing::Test {
 protected:
  DriverServiceTest() : mPath(testing::TempDir() + "/driver-service-" + std::to_string(getpid()) + ".reg") {
    std::remove(mPath.c_str());
    tbkernel::SetRegistryLocation(mPath);
    tbkernel::ClearEventLog();
  }
  ~DriverServiceTest() override {
    tbkernel::StopDriverServices();
    tbkernel::SetRegistryLocation("");
    std::remove(mPath.c_str());
  }
  void Bind(const char* aValue) {
    KRegistryKey lKey(KDriverService::ParametersKey("ProbeService"), true);
    ASSERT_EQ(lKey.WriteValue("Bound", std::string(aValue)), STATUS_SUCCESS);
  }
  static DWORD OpenError() {
    HANDLE lHandle = CreateFileA(kPath, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (lHandle == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(lHandle);
    return ERROR_SUCCESS;
  }

  std::string mPath;
  ProbeService mService;
};

TEST_F(DriverServiceTest, WithoutABindingTheOpenFailsAsWithoutTheDriverAndNothingIsSaid) {
  EXPECT_EQ(OpenError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(tbplatform::GetDeviceNamespace()->ListInterfaces(kClass).empty());
  EXPECT_FALSE(tbkernel::IsDriverServiceRunning("ProbeService"));
  EXPECT_TRUE(tbkernel::ReadEventLog().empty());
  // Other names never start it.
  const int lStarts = mService.mStarts;
  EXPECT_EQ(CreateFileA("\\\\.\\Elsewhere", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(mService.mStarts, lStarts);
}

TEST_F(DriverServiceTest, TheFirstOpenStartsTheBoundDriverOnceAndAStopRemovesItsNames) {
  EXPECT_EQ(OpenError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  Bind("yes");  // written while the process runs: the next open finds it
  EXPECT_EQ(OpenError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(OpenError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(tbplatform::GetDeviceNamespace()->ListInterfaces(kClass).size(), 1u);
  EXPECT_EQ(mService.mStarts, 2);  // the unbound try, then the one start
  EXPECT_TRUE(tbkernel::IsDriverServiceRunning("ProbeService"));

  tbkernel::StopDriverServices();
  EXPECT_EQ(mService.mStops, 1);
  EXPECT_FALSE(tbkernel::IsDriverServiceRunning("ProbeService"));
  // A later open starts it again, as a new process would.
  EXPECT_EQ(OpenError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(mService.mStarts, 3);
}

TEST_F(DriverServiceTest, AListingOfItsInterfaceClassStartsItToo) {
  Bind("yes");
  EXPECT_EQ(tbplatform::GetDeviceNamespace()->ListInterfaces(kClass).size(), 1u);
  EXPECT_EQ(mService.mStarts, 1);
  EXPECT_EQ(OpenError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(mService.mStarts, 1);
}

TEST_F(DriverServiceTest, AFailingStartFailsTheOpenWithTheDriversStatusAndLogsItsMessage) {
  Bind("refuse");
  EXPECT_EQ(OpenError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(tbkernel::IsDriverServiceRunning("ProbeService"));
  const std::vector<KEventLogRecord> lLog = tbkernel::ReadEventLog();
  ASSERT_EQ(lLog.size(), 1u);
  EXPECT_EQ(lLog[0].mSource, "ProbeService");
  EXPECT_EQ(lLog[0].mFinalStatus, STATUS_ACCESS_DENIED);
  EXPECT_EQ(lLog[0].mStrings, std::vector<std::string>{"ProbeService needs raw packet access (CAP_NET_RAW)"});
  // Tried again at the next open, once the binding is mended.
  Bind("yes");
  EXPECT_EQ(OpenError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(DriverServiceMessages, AnInterfaceOpenFailureNamesWhatIsMissing) {
  const struct {
    int mError;
    NTSTATUS mStatus;
    const char* mMessage;
  } lCases[] = {
      {EPERM, STATUS_ACCESS_DENIED, "Probe on \"veth9\" needs raw packet access (CAP_NET_RAW)"},
      {EACCES, STATUS_ACCESS_DENIED, "Probe on \"veth9\" needs raw packet access (CAP_NET_RAW)"},
      {ENODEV, STATUS_NO_SUCH_DEVICE, "No network interface \"veth9\""},
      {ENOMEM, STATUS_NO_SUCH_DEVICE, "Probe cannot open \"veth9\": Cannot allocate memory"},
  };
  for (const auto& lCase : lCases) {
    std::string lMessage;
    EXPECT_EQ(KDriverService::InterfaceOpenFailure("Probe", "veth9", lCase.mError, lMessage), lCase.mStatus);
    EXPECT_EQ(lMessage, lCase.mMessage);
  }
}

}  // namespace
