// The report of the machine the test runs on, through the Linux facts. The device search runs
// in a network namespace of its own, so its broadcasts reach no real network (root; skipped
// without it).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "TbLinuxFacts.h"
#include "TbSupportReport.h"

namespace {

bool Contains(const std::string& aText, const std::string& aPart) { return aText.find(aPart) != std::string::npos; }

}  // namespace

TEST(MachineReportTest, ThisMachinesReport) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to search in a network namespace of its own";
  const std::string lRoot = ::testing::TempDir() + "kit-" + std::to_string(getpid());
  ASSERT_EQ(mkdir(lRoot.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((lRoot + "/Binaries").c_str(), 0755), 0);
  std::ofstream(lRoot + "/Binaries/libTbComLib.so.2.4") << "library";
  std::ofstream(lRoot + "/Binaries/SupportSnap") << "program";
  chmod((lRoot + "/Binaries/SupportSnap").c_str(), 0755);
  const char* lPrevious = std::getenv("VEXLOR_ROOT");
  const std::string lKept = lPrevious != nullptr ? lPrevious : "";
  setenv("VEXLOR_ROOT", lRoot.c_str(), 1);

  std::string lReport;
  ULONG lResult = 99;
  bool lPrivate = false;
  std::thread lSearch([&] {
    lPrivate = unshare(CLONE_NEWNET) == 0;
    if (!lPrivate) return;
    TbLinuxFacts lFacts;
    TbSupportReport lWriter(lFacts, [&](const std::string& aText) { lReport += aText; }, "");
    lResult = lWriter.Write();
  });
  lSearch.join();
  if (lPrevious != nullptr) {
    setenv("VEXLOR_ROOT", lKept.c_str(), 1);
  } else {
    unsetenv("VEXLOR_ROOT");
  }
  ASSERT_TRUE(lPrivate);
  EXPECT_EQ(lResult, 0u);

  char lHost[256] = {};
  gethostname(lHost, sizeof(lHost) - 1);
  EXPECT_TRUE(Contains(lReport, std::string("Computer name              : ") + lHost + "\r\n"));
  EXPECT_TRUE(Contains(lReport, "Processor Count            : " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN))));
  EXPECT_TRUE(Contains(lReport, "VEXLOR_ROOT\r\n===========\r\n\r\n" + lRoot + "\r\n"));
  // The namespace's own adapter list, read through a pipe; no file is left in the working folder.
  EXPECT_TRUE(Contains(lReport, "lo: <LOOPBACK"));
  EXPECT_NE(access("ttt.ttt", F_OK), 0);
  EXPECT_TRUE(Contains(lReport, "    SupportSnap\r\n        Created "));
  EXPECT_TRUE(Contains(lReport, "/Binaries/*:\r\n\tSupportSnap\t No Version\r\n\r\n"));
  EXPECT_TRUE(Contains(lReport, "/Binaries/*.so:\r\n\tlibTbComLib.so.2.4\t 2.4\r\n\r\n"));
  EXPECT_TRUE(Contains(lReport, "CURRENT DEVICES\r\n===============\r\n\r\n\r\n\r\nEXPRESS DRIVER SETTINGS"));
  EXPECT_TRUE(Contains(lReport, "CONFIGURATION FILE\r\n==================\r\n\r\n\r\n"));

  std::remove((lRoot + "/Binaries/libTbComLib.so.2.4").c_str());
  std::remove((lRoot + "/Binaries/SupportSnap").c_str());
  rmdir((lRoot + "/Binaries").c_str());
  rmdir(lRoot.c_str());
}
