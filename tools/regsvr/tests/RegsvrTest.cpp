/*
 * Runs the regsvr program as a child process and checks its work from this process through the COM
 * runtime. The two sides share nothing but a registry file: the fixture points its own process at
 * the file, and Run hands the same path to the child in VEXLOR_REGISTRY. One test registers a
 * server, creates objects from it and unregisters it again; the other checks the exit statuses for
 * bad input.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ComRuntime.h"
#include "ITbXMLDocument.h"
#include "TbBuildPath.h"
#include "Win32Registry.h"

extern char** environ;

namespace {

class RegsvrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from sharing a registry file.
    mRegistry = ::testing::TempDir() + "regsvr-test-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    tbplatform::Registry::SetLocation(mRegistry);
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }
  // Runs regsvr with aArguments on the test's registry; its exit status.
  int Run(std::vector<std::string> aArguments) {
    std::string lProgram = TB_REGSVR_PROGRAM;
    std::vector<char*> lArguments{lProgram.data()};
    for (std::string& lArgument : aArguments) lArguments.push_back(lArgument.data());
    lArguments.push_back(nullptr);
    std::vector<std::string> lEnvironment{"VEXLOR_REGISTRY=" + mRegistry};
    for (char** lAt = environ; *lAt != nullptr; ++lAt) {
      // An inherited VEXLOR_REGISTRY is left out, so the child finds one entry of that name, the
      // test's.
      if (std::string(*lAt).rfind("VEXLOR_REGISTRY=", 0) != 0) lEnvironment.push_back(*lAt);
    }
    // The pointers are taken only once lEnvironment is complete, because a later push_back could
    // move the strings they point into.
    std::vector<char*> lEnv;
    for (std::string& lEntry : lEnvironment) lEnv.push_back(lEntry.data());
    lEnv.push_back(nullptr);
    pid_t lChild = 0;
    if (::posix_spawn(&lChild, lProgram.c_str(), nullptr, nullptr, lArguments.data(), lEnv.data()) != 0) return -1;
    int lStatus = 0;
    // A child ended by a signal gives -1, which no exit status (0 to 255) can equal.
    if (::waitpid(lChild, &lStatus, 0) != lChild || !WIFEXITED(lStatus)) return -1;
    return WEXITSTATUS(lStatus);
  }
  std::string mRegistry;
};

TEST_F(RegsvrTest, RegistersAServerThatAnotherProgramThenCreates) {
  ASSERT_EQ(Run({"-s", TB_UTILS_SERVER}), 0);
  CLSID lClsid{};
  ASSERT_EQ(CLSIDFromProgID(u"TbUtilsComp.TbXMLDocument", &lClsid), S_OK);
  EXPECT_EQ(lClsid, CLSID_TbXMLDocument);
  // The first pass uses the class id looked up by name, the second the compiled-in constant.
  for (const CLSID* lClass : std::initializer_list<const CLSID*>{&lClsid, &CLSID_TbXMLDocument}) {
    void* lObject = nullptr;
    ASSERT_EQ(CoCreateInstance(*lClass, nullptr, CLSCTX_INPROC_SERVER, ITbXMLDocument::Iid(), &lObject), S_OK);
    LONG lHandle = -1;
    EXPECT_EQ(static_cast<ITbXMLDocument*>(lObject)->GetPrivateHandle(&lHandle), S_OK);
    EXPECT_EQ(lHandle, 0);
    static_cast<ITbXMLDocument*>(lObject)->Release();
  }
  CoFreeUnusedLibraries();

  ASSERT_EQ(Run({"-u", "-s", TB_UTILS_SERVER}), 0);
  void* lObject = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_TbXMLDocument, nullptr, CLSCTX_INPROC_SERVER, ITbXMLDocument::Iid(), &lObject),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CLSIDFromProgID(u"TbUtilsComp.TbXMLDocument", &lClsid), CO_E_CLASSSTRING);
  HKEY lKey = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &lKey), ERROR_SUCCESS) << "the CLSID key stays";
  RegCloseKey(lKey);
}

TEST_F(RegsvrTest, RefusesWhatIsNotAServer) {
  EXPECT_EQ(Run({"-s", "/nonexistent/libNothing.so"}), 3);
  EXPECT_EQ(Run({}), 2);
  // An unknown option ends the argument loop with no path, so regsvr prints its usage and loads
  // nothing.
  EXPECT_EQ(Run({"-x", TB_UTILS_SERVER}), 2);
  // A library without the exports.
  EXPECT_EQ(Run({"-s", TB_PLAIN_LIBRARY}), 4);
}

}  // namespace
