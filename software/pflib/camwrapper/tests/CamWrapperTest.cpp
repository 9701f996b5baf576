// pfcamwrap against the three camera models: the probe and the library it loads, calls handed
// on by name, the corner form of the window, every failure of the opening with its line and
// with port and library closed again, a close that fails, null handles, a library planted where
// a careless loader would look, and the export set.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "CamWrapperTestSupport.h"
#include "ElfExports.h"
#include "PfExportSets.h"
#include "VidletMV1300Camera.h"
#include "VidletMV640Camera.h"
#include "VidletMVD1024Camera.h"

extern char** environ;

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletMV1300Camera;
using tbhardware::VidletMV640Camera;
using tbhardware::VidletMVD1024Camera;
using tbhardware::VidletSerialFault;

constexpr int PLANTED_CODE = -4242;

// What a camera model's probe answer and EEPROM word 0 make the dispatcher load.
TEST(CamWrapperTest, TheProbeChoosesTheLibrary) {
  PfWrapper lWrapper(kRealLibraries);
  ASSERT_TRUE(lWrapper.Loaded());
  {
    PfWrapCamera<VidletMVD1024Camera> lCamera;
    PfHandle lHandle = nullptr;
    ASSERT_EQ(lWrapper.Open(lCamera.Port(), &lHandle), PF_OK);
    EXPECT_EQ(*static_cast<void**>(lHandle), lWrapper.ModuleOf("pfcam_mv1024.so"));
    // The probe byte, then the library's own bytes: no ASCII exchange.
    const VidletBytes lSent = lCamera.mCamera.GetReceived();
    ASSERT_GE(lSent.size(), 2u);
    EXPECT_EQ(lSent[0], 0x01);
    EXPECT_EQ(lSent[1], 0x4E);
    // And it is configured through the dispatcher.
    EXPECT_GE(lWrapper.Get<int (*)(PfHandle, float)>("pfSetExposureTime")(lHandle, 1e-3f), PF_OK);
    EXPECT_NEAR(lWrapper.Get<float (*)(PfHandle)>("pfReadExposureTime")(lHandle), 1e-3f, 1e-5f);
    EXPECT_EQ(lWrapper.Close(lHandle), PF_OK);
    EXPECT_EQ(lWrapper.ModuleOf("pfcam_mv1024.so"), nullptr);
  }
  const struct {
    int mWord;
    const char* mFile;
  } kAscii[] = {{0x8200, "pfcam_mv640.so"}, {0x0500, "pfcam_mv640.so"}};
  for (const auto& lCase : kAscii) {
    PfWrapCamera<VidletMV640Camera> lCamera;
    lCamera.mCamera.SetEepromWord(0, static_cast<USHORT>(lCase.mWord));
    PfHandle lHandle = nullptr;
    // A size code of 5 (1024 bytes) is beyond the MV640's EEPROM: its header is unusable, and
    // the dispatcher still hands the handle out.
    const int lResult = lWrapper.Open(lCamera.Port(), &lHandle);
    EXPECT_EQ(lResult, lCase.mWord == 0x8200 ? PF_OK : PF_BAD_HEADER) << lCase.mWord;
    ASSERT_NE(lHandle, nullptr);
    EXPECT_EQ(*static_cast<void**>(lHandle), lWrapper.ModuleOf(lCase.mFile));
    if (lResult == PF_OK) {
      PfWindow lWindow{8, 4, 64, 32};
      EXPECT_EQ(lWrapper.Get<int (*)(PfHandle, PfWindow*)>("pfSetWOI")(lHandle, &lWindow), PF_OK);
      EXPECT_EQ(lCamera.mCamera.GetRegister(0x04), 72);
    }
    EXPECT_EQ(lWrapper.Close(lHandle), PF_OK);
  }
  PfWrapCamera<VidletMV1300Camera> lCamera;
  PfHandle lHandle = lWrapper.InitCom(lCamera.Port());
  ASSERT_NE(lHandle, nullptr);
  EXPECT_EQ(*static_cast<void**>(lHandle), lWrapper.ModuleOf("pfcam_mv1300.so"));
  EXPECT_EQ(lWrapper.ModuleOf("pfcam_mv640.so"), nullptr);
  EXPECT_EQ(lWrapper.Close(lHandle), PF_OK);
  EXPECT_EQ(PfOpenSerialHandles(), 0);
}

TEST(CamWrapperTest, CallsGoToTheLibraryByNameAndTheWindowHasItsCornerForm) {
  PfWrapper lWrapper(kRealLibraries);
  PfWrapCamera<VidletMV1300Camera> lCamera;
  PfHandle lHandle = nullptr;
  ASSERT_EQ(lWrapper.Open(lCamera.Port(), &lHandle), PF_OK);
  const auto lSetWindow = lWrapper.Get<int (*)(PfHandle, PfWindow*)>("pfSetWOI");
  const auto lReadRoi = lWrapper.Get<int (*)(PfHandle, int*, int*, int*, int*)>("pfReadROI");
  const auto lSetRoi = lWrapper.Get<int (*)(PfHandle, int, int, int, int)>("pfSetROI");
  PfWindow lWindow{8, 4, 64, 32};
  EXPECT_EQ(lSetWindow(lHandle, &lWindow), PF_OK);
  int lX0 = 0, lY0 = 0, lX1 = 0, lY1 = 0;
  EXPECT_EQ(lReadRoi(lHandle, &lX0, &lY0, &lX1, &lY1), PF_OK);
  EXPECT_EQ((std::vector<int>{lX0, lY0, lX1, lY1}), (std::vector<int>{8, 4, 71, 35}));
  EXPECT_EQ(lSetRoi(lHandle, 2, 3, 101, 52), PF_OK);
  EXPECT_EQ(lCamera.mCamera.GetRegister(0x0D), 100);
  EXPECT_EQ(lCamera.mCamera.GetRegister(0x0F), 50);
  // The property functions take the model's table and call its handlers.
  PfValue lResolution{};
  ASSERT_EQ(lWrapper.Get<int (*)(PfHandle, const char*, PfValue*)>("pfGetProperty")(lHandle, "resolution", &lResolution), PF_OK);
  EXPECT_EQ(lResolution.mValue.mArray[0], 1280);
  EXPECT_GT(lWrapper.Get<float (*)(PfHandle)>("pfGetJiffy")(lHandle), 0.0f);
  EXPECT_EQ(lWrapper.Get<int (*)(PfHandle, int, int)>("pfWriteReg")(lHandle, 0x82, 9), PF_OK);
  EXPECT_EQ(lWrapper.Get<int (*)(PfHandle, int)>("pfReadReg")(lHandle, 0x82), 9);
  // The MV1300 library has no pfSaveConfig.
  testing::internal::CaptureStdout();
  EXPECT_EQ(lWrapper.Get<int (*)(PfHandle)>("pfSaveConfig")(lHandle), PF_ERR_NO_SYMBOL);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Symbol pfSaveConfig missing\n");
  EXPECT_EQ(lWrapper.Close(lHandle), PF_OK);
}

// Every way an opening fails: its result, the lines written after "opening ...", and neither
// port nor model library left open.
TEST(CamWrapperTest, AFailedOpeningSaysWhyAndLeavesNothingOpen) {
  const std::string kDetecting = "detecting camera type...\n";
  const struct {
    const char* mName;
    PfWrapper::Libraries mLibraries;
    const char* mFault;  // a frame the camera answers with garbage, or null
    bool mSilentProbe;
    bool mFailingClose;
    int mResult;
    std::string mLines;
  } kCases[] = {
      {"silent", kRealLibraries, nullptr, true, false, PF_ERR_TIMEOUT, kDetecting},
      {"type code unreadable", kRealLibraries, "E 00", false, false, PF_ERR_RETURN_CODE, kDetecting},
      {"no library", {{PF_MV1300_LIBRARY, "pfcam_mv1300.so"}}, nullptr, false, false, PF_ERR_LOAD,
       kDetecting + "could not find dll: pfcam_mv640.so\n"},
      {"no pfOpenCamera", {{PF_FAKE_NO_OPEN, "pfcam_mv640.so"}}, nullptr, false, false, PF_ERR_NO_SYMBOL,
       kDetecting + "Could not find symbol \"pfOpenCamera\" in DLL\nPlease make sure you have the latest DLLs installed\n"},
      {"probe port stuck", kRealLibraries, nullptr, false, true, -1, kDetecting + "could not close com\n"},
      {"model open fails", kRealLibraries, "E 70", false, false, PF_ERR_RETURN_CODE, kDetecting},
  };
  for (const auto& lCase : kCases) {
    SCOPED_TRACE(lCase.mName);
    PfWrapper lWrapper(lCase.mLibraries);
    PfWrapCamera<VidletMV640Camera> lCamera;
    if (lCase.mSilentProbe) lCamera.mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x01}).NoAnswer());
    if (lCase.mFault != nullptr) lCamera.mCamera.AddFault(VidletSerialFault::On(lCase.mFault).ReplyWith(std::string(lCase.mFault) + "\rnonsense\r=>"));
    if (lCase.mFailingClose) PfFailSerialCloses(1);
    PfHandle lHandle = nullptr;
    testing::internal::CaptureStdout();
    const int lResult = lWrapper.Open(lCamera.Port(), &lHandle);
    const std::string lOutput = testing::internal::GetCapturedStdout();
    PfFailSerialCloses(0);
    EXPECT_EQ(lResult, lCase.mResult);
    EXPECT_EQ(lHandle, nullptr);
    ASSERT_EQ(lOutput.rfind("opening port 0x", 0), 0u) << lOutput;
    EXPECT_EQ(lOutput.substr(lOutput.find('\n') + 1), lCase.mLines);
    EXPECT_EQ(PfOpenSerialHandles(), 0);
    EXPECT_EQ(lWrapper.ModuleOf("pfcam_mv640.so"), nullptr);
    // pfInitCom the same; the stuck port was stuck once only.
    PfHandle lAgain = lWrapper.InitCom(lCamera.Port());
    EXPECT_EQ(lAgain == nullptr, !lCase.mFailingClose);
    EXPECT_EQ(PfOpenSerialHandles(), lCase.mFailingClose ? 1 : 0);
    if (lAgain != nullptr) {
      EXPECT_EQ(lWrapper.Close(lAgain), PF_OK);
    }
  }
}

TEST(CamWrapperTest, AModelThatCannotCloseKeepsItsLibrary) {
  PfWrapper lWrapper(PfWrapper::Libraries{{PF_FAKE_FAILING_CLOSE, "pfcam_mv640.so"}});
  PfWrapCamera<VidletMV640Camera> lCamera;
  PfHandle lHandle = lWrapper.InitCom(lCamera.Port());
  ASSERT_NE(lHandle, nullptr);
  EXPECT_EQ(lWrapper.Close(lHandle), PF_ERR_ARGUMENT);
  ASSERT_NE(lWrapper.ModuleOf("pfcam_mv640.so"), nullptr);
  // The handle lives on and its library's code is still there to call.
  EXPECT_EQ(lWrapper.Get<int (*)(PfHandle, int)>("pfReadReg")(lHandle, 0), 71);
  // Names the fake lacks, in each of their forms.
  testing::internal::CaptureStdout();
  EXPECT_EQ(lWrapper.Get<float (*)(PfHandle)>("pfGetJiffy")(lHandle), static_cast<float>(PF_ERR_NO_SYMBOL));
  EXPECT_EQ(lWrapper.Get<const PfProperty* (*)(PfHandle)>("getPropertyList")(lHandle), nullptr);
  PfValue lValue{};
  EXPECT_EQ(lWrapper.Get<int (*)(PfHandle, const char*, PfValue*)>("pfGetProperty")(lHandle, "Resolution", &lValue), PF_ERR_NO_SYMBOL);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Symbol pfGetJiffy missing\n");
  EXPECT_EQ(lWrapper.Close(lHandle), PF_OK);
  EXPECT_EQ(lWrapper.ModuleOf("pfcam_mv640.so"), nullptr);
}

TEST(CamWrapperTest, ANullHandleIsRefusedWithoutALookUp) {
  PfWrapper lWrapper(kRealLibraries);
  testing::internal::CaptureStdout();
  EXPECT_EQ(lWrapper.Close(nullptr), PF_ERR_PORT);
  lWrapper.Get<void (*)(PfHandle)>("pfCloseCom")(nullptr);
  EXPECT_EQ(lWrapper.Get<int (*)(PfHandle, int)>("pfReadReg")(nullptr, 5), PF_ERR_PORT);
  EXPECT_EQ(lWrapper.Get<int (*)(PfHandle)>("pfSaveConfig")(nullptr), PF_ERR_PORT);
  EXPECT_EQ(lWrapper.Get<float (*)(PfHandle)>("pfReadExposureTime")(nullptr), static_cast<float>(PF_ERR_PORT));
  EXPECT_EQ(lWrapper.Get<const PfProperty* (*)(PfHandle)>("getPropertyList")(nullptr), nullptr);
  int lX0 = 0, lY0 = 0, lX1 = 0, lY1 = 0;
  EXPECT_EQ(lWrapper.Get<int (*)(PfHandle, int*, int*, int*, int*)>("pfReadROI")(nullptr, &lX0, &lY0, &lX1, &lY1), PF_ERR_PORT);
  EXPECT_EQ(lWrapper.Get<PfFeedback (*)(PfHandle, PfFeedback)>("pfSetFeedback")(nullptr, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Only the dispatcher's own folder supplies libraries: a copy under a model library's name in
// the current folder or on the library search path is never taken.
TEST(CamWrapperTest, APlantedLibraryIsNeverLoaded) {
  PfTempFolder lPlanted;
  lPlanted.Put(PF_FAKE_PLANTED, "pfcam_mv640.so");
  PfWrapper lWrapper(PfWrapper::Libraries{{PF_MV1300_LIBRARY, "pfcam_mv1300.so"}});
  const std::filesystem::path lBefore = std::filesystem::current_path();
  std::filesystem::current_path(lPlanted.Path());
  PfWrapCamera<VidletMV640Camera> lCamera;
  PfHandle lHandle = nullptr;
  testing::internal::CaptureStdout();
  const int lResult = lWrapper.Open(lCamera.Port(), &lHandle);
  testing::internal::GetCapturedStdout();
  std::filesystem::current_path(lBefore);
  EXPECT_EQ(lResult, PF_ERR_LOAD);
  if (const char* lChild = std::getenv("PF_PLANTED_CHILD"); lChild != nullptr) return;
  // The same once more in a program whose library search path holds the planted copy.
  const std::string lPath = "LD_LIBRARY_PATH=" + lPlanted.Path();
  std::vector<std::string> lEnvironment = {lPath, "PF_PLANTED_CHILD=1"};
  for (char** lEntry = environ; *lEntry != nullptr; ++lEntry) {
    if (std::string(*lEntry).rfind("LD_LIBRARY_PATH=", 0) != 0) lEnvironment.emplace_back(*lEntry);
  }
  std::vector<char*> lEnv;
  for (std::string& lEntry : lEnvironment) lEnv.push_back(lEntry.data());
  lEnv.push_back(nullptr);
  std::string lProgram = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string lFilter = "--gtest_filter=CamWrapperTest.APlantedLibraryIsNeverLoaded";
  char* lArgs[] = {lProgram.data(), lFilter.data(), nullptr};
  pid_t lChild = 0;
  ASSERT_EQ(posix_spawn(&lChild, lProgram.c_str(), nullptr, nullptr, lArgs, lEnv.data()), 0);
  int lStatus = 0;
  ASSERT_EQ(waitpid(lChild, &lStatus, 0), lChild);
  EXPECT_TRUE(WIFEXITED(lStatus) && WEXITSTATUS(lStatus) == 0) << "the program with the planted search path failed";
  (void)PLANTED_CODE;
}

// The dispatcher as it is installed: loaded from Binaries/ beside the real libraries.
TEST(CamWrapperTest, OpensFromTheFolderItIsInstalledIn) {
  void* lModule = dlopen(PF_WRAP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lModule, nullptr) << dlerror();
  PfWrapCamera<VidletMV640Camera> lCamera;
  const auto lInitCom = reinterpret_cast<PfHandle (*)(intptr_t)>(dlsym(lModule, "pfInitCom"));
  const auto lClose = reinterpret_cast<int (*)(PfHandle)>(dlsym(lModule, "pfCloseCamera"));
  PfHandle lHandle = lInitCom(lCamera.Port());
  ASSERT_NE(lHandle, nullptr);
  Dl_info lInfo{};
  ASSERT_NE(dladdr(dlsym(*static_cast<void**>(lHandle), "pfOpenCamera"), &lInfo), 0);
  EXPECT_EQ(std::filesystem::canonical(lInfo.dli_fname), std::filesystem::canonical(PF_MV640_LIBRARY));
  EXPECT_EQ(lClose(lHandle), PF_OK);
  dlclose(lModule);
}

TEST(CamWrapperExportsTest, ExportsItsSixtyFiveNames) {
  std::set<std::string> lExpected = kCommon;
  lExpected.insert(kWithDac.begin(), kWithDac.end());
  lExpected.insert(kWithWrapper.begin(), kWithWrapper.end());
  ASSERT_EQ(lExpected.size(), 65u);
  EXPECT_EQ(ReadElfExports(PF_WRAP_LIBRARY), lExpected);
  EXPECT_TRUE(ElfBindsSymbolically(PF_WRAP_LIBRARY));
}

}  // namespace
