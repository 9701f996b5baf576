// GrabNic on a Linux interface: without raw packet access the open is refused with a status
// and a message naming the right, and no device is left behind.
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
#include "TbDriverControl.h"
#include "TbVethNamespace.h"
#include "Win32DeviceIo.h"
#include "Win32Error.h"
#include "Win32DeviceNamespace.h"

namespace {

// Drops CAP_NET_RAW from this process's effective and permitted sets.
bool DropRawPacketAccess() {
  __user_cap_header_struct lHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct lData[2] = {};
  if (syscall(SYS_capget, &lHeader, lData) != 0) return false;
  lData[0].effective &= ~(1u << CAP_NET_RAW);
  lData[0].permitted &= ~(1u << CAP_NET_RAW);
  return syscall(SYS_capset, &lHeader, lData) == 0;
}

enum ChildResult { OK = 0, NOT_DROPPED = 1, WRONG_STATUS = 2, NO_MESSAGE = 3, DEVICE_LEFT = 4 };

int OpenWithoutRawAccess() {
  if (!DropRawPacketAccess()) return NOT_DROPPED;
  GrabNicHost lHost;
  std::string lMessage;
  if (lHost.Open("lo", lMessage) != static_cast<ULONG>(STATUS_ACCESS_DENIED)) return WRONG_STATUS;
  if (lMessage.find("CAP_NET_RAW") == std::string::npos) return NO_MESSAGE;
  if (lHost.GetDevice() != nullptr) return DEVICE_LEFT;
  tbplatform::DeviceNamespace* lNames = tbplatform::GetDeviceNamespace();
  if (lNames != nullptr && !lNames->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE).empty()) return DEVICE_LEFT;
  return OK;
}

TEST(GrabNicHostTest, AnOpenWithoutRawPacketAccessIsRefusedAndNamesTheRight) {
  pid_t lChild = fork();
  ASSERT_GE(lChild, 0);
  if (lChild == 0) _exit(OpenWithoutRawAccess());
  int lStatus = 0;
  ASSERT_EQ(waitpid(lChild, &lStatus, 0), lChild);
  ASSERT_TRUE(WIFEXITED(lStatus));
  EXPECT_EQ(WEXITSTATUS(lStatus), OK);
}

TEST(GrabNicHostTest, AMissingInterfaceIsRefusedWithoutADevice) {
  GrabNicHost lHost;
  std::string lMessage;
  EXPECT_EQ(lHost.Open("no-such-if0", lMessage), static_cast<ULONG>(STATUS_NO_SUCH_DEVICE));
  EXPECT_NE(lMessage.find("no-such-if0"), std::string::npos);
  EXPECT_EQ(lHost.GetDevice(), nullptr);
}

TEST(GrabNicHostTest, OnAnInterfaceTheAdapterIsListedWithTheInterfacesMacUntilClosed) {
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
  std::ifstream lAddress("/sys/class/net/" + lVeth.OuterInterface() + "/address");
  std::string lText;
  lAddress >> lText;
  char lMac[18];
  std::snprintf(lMac, sizeof(lMac), "%02x:%02x:%02x:%02x:%02x:%02x", lInfo.mEthAddress[0], lInfo.mEthAddress[1],
                lInfo.mEthAddress[2], lInfo.mEthAddress[3], lInfo.mEthAddress[4], lInfo.mEthAddress[5]);
  EXPECT_EQ(lText, lMac);
  CloseHandle(lHandle);
  lHost.Close();
  EXPECT_TRUE(tbplatform::GetDeviceNamespace()->ListInterfaces(GUID_GRABNIC_DEVICE_INTERFACE).empty());
}

}  // namespace
