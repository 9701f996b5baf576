// GrabNic on a Linux interface: without raw packet access the open is refused with a status
// and a message naming the right, and no device is left behind. Started from its binding, the
// first listing of the adapters starts it once and a stop takes its adapter away.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "GrabNicHost.h"
#include "KDriverService.h"
#include "KEventLog.h"
#include "KRegistryKey.h"
#include "TbDriverControl.h"
#include "TbVethNamespace.h"
#include "Win32DeviceIo.h"
#include "Win32Error.h"
#include "Win32DeviceNamespace.h"

namespace {

// Drops CAP_NET_RAW from this process's effective and permitted sets.
bool DropRawPacketAccess() {
  // Version 3 of the capability interface passes 64 bits in two 32-bit halves, hence the array of
  // two below. Process id 0 means the caller.
  __user_cap_header_struct lHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct lData[2] = {};
  // The present sets are read first, so the write back changes one bit and keeps all other
  // capabilities.
  if (syscall(SYS_capget, &lHeader, lData) != 0) return false;
  lData[0].effective &= ~(1u << CAP_NET_RAW);
  // Clearing the effective bit alone would not last: a process may raise again whatever its
  // permitted set still holds. After this the right is gone for the process, so callers run in a
  // forked child.
  lData[0].permitted &= ~(1u << CAP_NET_RAW);
  return syscall(SYS_capset, &lHeader, lData) == 0;
}

// Exit codes that carry a child's result to its parent, since a GoogleTest failure recorded in the
// child would not reach the parent. Each names the step that went wrong.
enum ChildResult { OK = 0, NOT_DROPPED = 1, WRONG_STATUS = 2, NO_MESSAGE = 3, DEVICE_LEFT = 4 };

// Gives the body's result, or -1 when the fork or the wait fails or the child ends by a signal. No
// ChildResult is negative, so the two cannot be mixed up.
int RunInChild(int (*aBody)()) {
  pid_t lChild = fork();
  if (lChild < 0) return -1;
  // The child must end here, or it would go on running the parent's tests. _exit also skips the
  // exit handlers and static destructors it inherited.
  if (lChild == 0) _exit(aBody());
  int lStatus = 0;
  if (waitpid(lChild, &lStatus, 0) != lChild || !WIFEXITED(lStatus)) return -1;
  return WEXITSTATUS(lStatus);
}

// Listing is not a passive look: with a binding in the registry, it is what starts the service.
std::vector<std::string> ListAdapters() {
  return tbplatform::GetDeviceNamespace()->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE);
}

// The service started from its binding in a registry file of the test's own.
class GrabNicServiceTest : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes that run side by side out of each other's
  // registry. A file left by an earlier process with the same id is removed before use.
  GrabNicServiceTest() : mPath(testing::TempDir() + "/grabnic-service-" + std::to_string(getpid()) + ".reg") {
    std::remove(mPath.c_str());
    tbkernel::SetRegistryLocation(mPath);
    tbkernel::ClearEventLog();
  }
  ~GrabNicServiceTest() override {
    // The services stop while the registry still points to this test's file; after that the
    // location is changed, and the file is deleted last, when it is no longer in use.
    tbkernel::StopDriverServices();
    tbkernel::SetRegistryLocation("");
    std::remove(mPath.c_str());
  }
  // A second call replaces the earlier binding. A failed assertion leaves this helper alone and
  // not the calling test, though the test is still marked as failed.
  static void Bind(const std::string& aInterface) {
    KRegistryKey lKey(KDriverService::ParametersKey(TB_GRABNIC_SERVICE_NAME), true);
    ASSERT_EQ(lKey.WriteValue(TB_GRABNIC_BINDING_VALUE, aInterface), STATUS_SUCCESS);
  }
  // The one start failure the event log holds: its status and message.
  static bool LoggedFailure(NTSTATUS aStatus, const std::string& aPart) {
    // All conditions look at one copy of the log. The size checks come first, so the indexing
    // after them is never reached on an empty list.
    const std::vector<KEventLogRecord> lLog = tbkernel::ReadEventLog();
    return lLog.size() == 1 && lLog[0].mSource == TB_GRABNIC_SERVICE_NAME && lLog[0].mFinalStatus == aStatus &&
           lLog[0].mStrings.size() == 1 && lLog[0].mStrings[0].find(aPart) != std::string::npos;
  }

  std::string mPath;
};

// Runs in a child process. The right has to go before the first listing, because that listing
// already tries the start. The log must be empty at the fork, as exactly one record is expected.
int ListWithoutRawAccess() {
  if (!DropRawPacketAccess()) return NOT_DROPPED;
  if (!ListAdapters().empty() || tbkernel::IsDriverServiceRunning(TB_GRABNIC_SERVICE_NAME)) return DEVICE_LEFT;
  const std::vector<KEventLogRecord> lLog = tbkernel::ReadEventLog();
  if (lLog.size() != 1 || lLog[0].mFinalStatus != STATUS_ACCESS_DENIED) return WRONG_STATUS;
  if (lLog[0].mStrings.empty() || lLog[0].mStrings[0].find("CAP_NET_RAW") == std::string::npos) return NO_MESSAGE;
  return OK;
}

int OpenWithoutRawAccess() {
  if (!DropRawPacketAccess()) return NOT_DROPPED;
  GrabNicHost lHost;
  std::string lMessage;
  // The loopback interface exists on a Linux host, so a refusal here is about the missing right
  // and not about the name.
  if (lHost.Open("lo", lMessage) != static_cast<ULONG>(STATUS_ACCESS_DENIED)) return WRONG_STATUS;
  if (lMessage.find("CAP_NET_RAW") == std::string::npos) return NO_MESSAGE;
  if (lHost.GetDevice() != nullptr) return DEVICE_LEFT;
  tbplatform::DeviceNamespace* lNames = tbplatform::GetDeviceNamespace();
  // No namespace at all counts as no device: nothing in this child has needed to create one.
  if (lNames != nullptr && !lNames->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE).empty()) return DEVICE_LEFT;
  return OK;
}

// The body runs in a child because the right cannot be taken back; dropped here, it would be
// missing in the tests that need root.
TEST(GrabNicHostTest, AnOpenWithoutRawPacketAccessIsRefusedAndNamesTheRight) {
  pid_t lChild = fork();
  ASSERT_GE(lChild, 0);
  if (lChild == 0) _exit(OpenWithoutRawAccess());
  int lStatus = 0;
  ASSERT_EQ(waitpid(lChild, &lStatus, 0), lChild);
  ASSERT_TRUE(WIFEXITED(lStatus));
  // On failure the number tells the step: 2, for example, means that the open gave another status
  // than access denied.
  EXPECT_EQ(WEXITSTATUS(lStatus), OK);
}

TEST(GrabNicHostTest, AMissingInterfaceIsRefusedWithoutADevice) {
  GrabNicHost lHost;
  std::string lMessage;
  // There is no skip without root here, so the missing interface has to be reported whether or not
  // the process may open raw sockets.
  EXPECT_EQ(lHost.Open("no-such-if0", lMessage), static_cast<ULONG>(STATUS_NO_SUCH_DEVICE));
  EXPECT_NE(lMessage.find("no-such-if0"), std::string::npos);
  EXPECT_EQ(lHost.GetDevice(), nullptr);
}

TEST(GrabNicHostTest, OnAnInterfaceTheAdapterIsListedWithTheInterfacesMacUntilClosed) {
  // The skip leaves the test body at once, so nothing after it runs without the rights to build
  // the pair.
  if (!TbVethNamespace::CanCreate()) GTEST_SKIP() << "needs root: the test creates a veth pair";
  TbVethNamespace lVeth("192.168.2.100/24", "02:00:00:02:00:64");
  ASSERT_TRUE(lVeth.IsReady()) << lVeth.Failure();
  GrabNicHost lHost;
  std::string lMessage;
  ASSERT_EQ(lHost.Open(lVeth.OuterInterface(), lMessage), TB_STATUS_SUCCESS) << lMessage;
  std::vector<std::string> lPaths = tbplatform::GetDeviceNamespace()->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE);
  ASSERT_EQ(lPaths.size(), 1u);
  HANDLE lHandle = CreateFile(lPaths[0].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lHandle, INVALID_HANDLE_VALUE);
  IoctlDeviceInfoOutput lInfo{};
  DWORD lBytes = 0;
  ASSERT_TRUE(DeviceIoControl(lHandle, IOCTL_DEVICE_INFO, nullptr, 0, &lInfo, sizeof(lInfo), &lBytes, nullptr));
  // The kernel's own record of the address is the reference, so the test does not depend on which
  // MAC the outer end was given.
  std::ifstream lAddress("/sys/class/net/" + lVeth.OuterInterface() + "/address");
  std::string lText;
  lAddress >> lText;
  // Six pairs of digits, five colons and the closing zero make 18. Lower-case digits match the way
  // the kernel writes the address.
  char lMac[18];
  std::snprintf(lMac, sizeof(lMac), "%02x:%02x:%02x:%02x:%02x:%02x", lInfo.mEthAddress[0], lInfo.mEthAddress[1],
                lInfo.mEthAddress[2], lInfo.mEthAddress[3], lInfo.mEthAddress[4], lInfo.mEthAddress[5]);
  EXPECT_EQ(lText, lMac);
  CloseHandle(lHandle);
  lHost.Close();
  EXPECT_TRUE(tbplatform::GetDeviceNamespace()->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE).empty());
}

TEST_F(GrabNicServiceTest, WithoutABindingNothingStartsAndNothingIsSaid) {
  // The listing comes first since it is the moment when a bound service would start; the two
  // checks after it would prove little without it.
  EXPECT_TRUE(ListAdapters().empty());
  EXPECT_FALSE(tbkernel::IsDriverServiceRunning(TB_GRABNIC_SERVICE_NAME));
  EXPECT_TRUE(tbkernel::ReadEventLog().empty());
}

TEST_F(GrabNicServiceTest, ABindingThatCannotBeTakenStartsNothingAndSaysWhy) {
  Bind("no-such-if0");
  EXPECT_TRUE(ListAdapters().empty());
  EXPECT_FALSE(tbkernel::IsDriverServiceRunning(TB_GRABNIC_SERVICE_NAME));
  EXPECT_TRUE(LoggedFailure(STATUS_NO_SUCH_DEVICE, "No network interface \"no-such-if0\""));
  // Without raw packet access, on an interface that exists.
  Bind("lo");
  // The record of the first refusal is removed before the fork, so the single record the child
  // looks for can only be its own.
  tbkernel::ClearEventLog();
  EXPECT_EQ(RunInChild(ListWithoutRawAccess), OK);
}

TEST_F(GrabNicServiceTest, TheFirstListingStartsItOnceAndAStopTakesTheAdapterAway) {
  if (!TbVethNamespace::CanCreate()) GTEST_SKIP() << "needs root: the test creates a veth pair";
  TbVethNamespace lVeth("192.168.2.100/24", "02:00:00:02:00:64");
  ASSERT_TRUE(lVeth.IsReady()) << lVeth.Failure();
  Bind(lVeth.OuterInterface());
  std::vector<std::string> lPaths = ListAdapters();
  // The first log message is added to the output if the count is wrong, with a guard for an empty
  // log.
  ASSERT_EQ(lPaths.size(), 1u) << (tbkernel::ReadEventLog().empty() ? "" : tbkernel::ReadEventLog()[0].mStrings[0]);
  // Equal paths show that the second listing found the running adapter and did not add another.
  EXPECT_EQ(ListAdapters(), lPaths) << "started once";
  HANDLE lHandle = CreateFile(lPaths[0].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lHandle, INVALID_HANDLE_VALUE);

  // The handle is still open at this point, which is what the next checks are about: the stop must
  // neither wait for it nor leave it usable.
  tbkernel::StopDriverServices();
  EXPECT_FALSE(tbkernel::IsDriverServiceRunning(TB_GRABNIC_SERVICE_NAME));
  // A file left open meets a device that is gone, and closes.
  IoctlDeviceInfoOutput lInfo{};
  DWORD lBytes = 0;
  EXPECT_FALSE(DeviceIoControl(lHandle, IOCTL_DEVICE_INFO, nullptr, 0, &lInfo, sizeof(lInfo), &lBytes, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(CloseHandle(lHandle));
  Bind("");  // unbound, the listing shows that the adapter went with the stop
  EXPECT_TRUE(ListAdapters().empty());
  Bind(lVeth.OuterInterface());  // bound again, the next listing starts it again
  // A stop is not final: the service can start again in the same process once a binding is there.
  EXPECT_EQ(ListAdapters().size(), 1u);
}

}  // namespace
