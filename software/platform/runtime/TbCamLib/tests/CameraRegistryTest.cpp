#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TbBuildPath.h"
#include "TbCameraCreator.h"
#include "TbCameraLink.h"
#include "TbCameraRegistry.h"
#include "TbErrorInfo.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"

namespace {

// A grabber the cameras of these tests are made on and never use.
TbGrabber* FakeGrabber() {
  static char lMarker;
  return reinterpret_cast<TbGrabber*>(&lMarker);
}

std::string Message(const TbErrorInterface& aObject) {
  TbErrorInfo lRecord;
  aObject.GetErrorInfo(&lRecord);
  return lRecord.mMessage;
}

// Whether the test plug-in is mapped in the process now.
bool PlugInMapped() {
  void* lHandle = dlopen(TB_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
  if (lHandle == nullptr) return false;
  dlclose(lHandle);
  return true;
}

// Every test starts with the test plug-in's root as installation root and nothing loaded.
class CameraRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_TEST_PLUGIN_ROOT, 1);
  }
  void TearDown() override { TbCameraRegistry::UnloadPlugIns(); }
};

// A creator that the test itself owns.
class LocalCreator : public TbCameraCreator {
 public:
  LocalCreator(const char* aModel, TbCameraRegistry::CameraIDList aIDs) {
    mResult = TbCameraRegistry::AddCamera(aIDs, aModel, "Local", this, 25);
  }
  TbCameraInterface* Create(TbGrabber* aGrabber) override { return new TbCameraLink(aGrabber); }
  ULONG mResult = 0;
};

TEST_F(CameraRegistryTest, IdentifiersCountingAndLookups) {
  EXPECT_EQ(TbCameraRegistry::GetCameraID(2, 1), 0x0201u);
  EXPECT_EQ(TbCameraRegistry::GetCameraID(255, 254), 0xFFFEu);

  TbCameraRegistry lRegistry;
  ASSERT_EQ(TbCameraRegistry::GetPlugInCount(), 1u);
  EXPECT_EQ(lRegistry.CountCameras(), 5u);  // the duplicate of A was refused
  EXPECT_EQ(lRegistry.CountCameras(0x0200), 1u);
  EXPECT_EQ(lRegistry.CountCameras(0x0201), 2u);
  EXPECT_EQ(lRegistry.CountCameras(0x0300), 2u);
  EXPECT_EQ(lRegistry.CountCameras(0x0909), 0u);

  TbString lName;
  EXPECT_EQ(lRegistry.GetName(lName), TB_RESULT_NO_SELECTED_ITEM);
  ASSERT_EQ(lRegistry.FindCamera(0x0201), 0u);
  ASSERT_EQ(lRegistry.GetName(lName), 0u);
  EXPECT_STREQ(lName.c_str_ascii(), "Test Camera A");
  ASSERT_EQ(lRegistry.FindNextCamera(0x0201), 0u);
  ASSERT_EQ(lRegistry.GetName(lName), 0u);
  EXPECT_STREQ(lName.c_str_ascii(), "Test Camera B");
  EXPECT_EQ(lRegistry.FindNextCamera(0x0201), TB_RESULT_NOT_FOUND);
  ASSERT_EQ(lRegistry.GetName(lName), 0u);  // the cursor stays
  EXPECT_STREQ(lName.c_str_ascii(), "Test Camera B");

  ASSERT_EQ(lRegistry.FindCamera(TbString("Test Camera D")), 0u);
  ASSERT_EQ(lRegistry.GetName(lName), 0u);
  EXPECT_STREQ(lName.c_str_ascii(), "Test Camera D");
  EXPECT_EQ(lRegistry.FindCamera(TbString("test camera d")), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(lRegistry.FindNextCamera(TbString("Test Camera D")), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(lRegistry.FindCamera(0x0909), TB_RESULT_NOT_FOUND);

  // The cursor walks every model in registration order.
  std::vector<std::string> lWalked;
  for (ULONG lResult = lRegistry.GotoFirstCamera(); lResult == 0;
       lResult = lRegistry.GotoNextCamera()) {
    ASSERT_EQ(lRegistry.GetName(lName), 0u);
    lWalked.push_back(lName.c_str_ascii());
  }
  EXPECT_EQ(lRegistry.GetErrorInfo(nullptr), TB_RESULT_NO_MORE_ITEM);
  EXPECT_EQ(lWalked, (std::vector<std::string>{"Test Camera A", "Test Camera B", "Test Camera C",
                                               "Test Camera D", "Test Camera E"}));
}

// Creation by cursor and by name, and everything a creator may throw turned into a code.
TEST_F(CameraRegistryTest, CreationNeverLetsAnExceptionThrough) {
  TbCameraRegistry lRegistry;
  TbCameraInterface* lCamera = nullptr;
  EXPECT_EQ(lRegistry.CreateCamera(&lCamera, FakeGrabber()), TB_RESULT_NO_SELECTED_ITEM);
  ASSERT_EQ(lRegistry.FindCamera(0x0200), 0u);
  ASSERT_EQ(lRegistry.CreateCamera(&lCamera, FakeGrabber()), 0u);
  EXPECT_EQ(&lCamera->GetGrabber(), FakeGrabber());
  // The camera carries the names it was registered under.
  TbString lText;
  EXPECT_EQ(lCamera->GetParameter(TB_CAMERA_MODEL, lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "Test Camera A");
  EXPECT_EQ(lCamera->GetParameter(TB_CAMERA_VENDOR, lText), 0u);
  EXPECT_STREQ(lText.c_str_ascii(), "Vexlor Test");
  delete lCamera;
  EXPECT_EQ(lRegistry.CreateCamera(&lCamera, nullptr), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera, nullptr);
  EXPECT_EQ(lRegistry.CreateCamera(nullptr, FakeGrabber()), TB_RESULT_INVALID_ARGUMENT);

  struct Case {
    const char* mModel;
    ULONG mResult;
    const char* mText;
  };
  const Case lCases[] = {
      {"Test Camera A", 0, ""},
      {"Test Camera B", TB_RESULT_NETWORK_ERROR, "Camera B does not answer"},
      {"Test Camera C", TB_RESULT_UNEXPECTED_EXCEPTION, "Unexpected exception: camera C broke"},
      {"Test Camera D", TB_RESULT_UNEXPECTED_EXCEPTION, "Unexpected exception"},
      {"Test Camera E", TB_RESULT_NOT_ENOUGH_MEMORY, "Not enough memory"},
      {"Test Camera F", TB_RESULT_NOT_FOUND, "Unknown camera model Test Camera F"},
  };
  ASSERT_EQ(lRegistry.FindCamera(0x0300), 0u);
  for (const Case& lCase : lCases) {
    lRegistry.ClearErrorInfo();
    lCamera = reinterpret_cast<TbCameraInterface*>(&lRegistry);
    EXPECT_EQ(lRegistry.CreateCamera(lCase.mModel, &lCamera, FakeGrabber()), lCase.mResult)
        << lCase.mModel;
    EXPECT_EQ(Message(lRegistry), lCase.mText) << lCase.mModel;
    EXPECT_EQ(lCamera == nullptr, lCase.mResult != 0) << lCase.mModel;
    delete lCamera;
  }
  TbString lName;
  ASSERT_EQ(lRegistry.GetName(lName), 0u);
  EXPECT_STREQ(lName.c_str_ascii(), "Test Camera C");  // creation by name left the cursor
}

// Creators of the program itself register while they exist; a second creator of a name is
// refused, and the first stays until it goes.
TEST_F(CameraRegistryTest, LocalCreatorsAndDuplicates) {
  TbCameraRegistry lRegistry;
  const ULONG lBefore = lRegistry.CountCameras();
  {
    LocalCreator lLocal("Local Camera", {0x0B00});
    EXPECT_EQ(lLocal.mResult, 0u);
    LocalCreator lSameName("Local Camera", {0x0C00});
    EXPECT_EQ(lSameName.mResult, TB_RESULT_STATE_ERROR);
    LocalCreator lPlugInName("Test Camera A", {0x0C00});
    EXPECT_EQ(lPlugInName.mResult, TB_RESULT_STATE_ERROR);
    EXPECT_EQ(TbCameraRegistry::AddCamera({}, "", "Local", &lLocal, -1), TB_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(TbCameraRegistry::AddCamera({}, "Nobody", "Local", nullptr, -1),
              TB_RESULT_INVALID_ARGUMENT);

    EXPECT_EQ(lRegistry.CountCameras(), lBefore + 1);
    EXPECT_EQ(lRegistry.CountCameras(0x0C00), 0u);
    ASSERT_EQ(lRegistry.FindCamera(0x0B00), 0u);
    TbCameraInterface* lCamera = nullptr;
    ASSERT_EQ(lRegistry.CreateCamera(&lCamera, FakeGrabber()), 0u);
    EXPECT_EQ(&lCamera->GetGrabber(), FakeGrabber());
    delete lCamera;
  }
  EXPECT_EQ(lRegistry.CountCameras(), lBefore);
  TbString lName;
  EXPECT_EQ(lRegistry.GetName(lName), TB_RESULT_NO_SELECTED_ITEM);  // its model is gone
  TbCameraInterface* lCamera = nullptr;
  EXPECT_EQ(lRegistry.CreateCamera(&lCamera, FakeGrabber()), TB_RESULT_NO_SELECTED_ITEM);
}

// A model creator offers its model on the interface's modules, or on a module list of its own
// only; it goes with the creator.
TEST_F(CameraRegistryTest, ModelCreatorsOnTheirOwnModules) {
  TbCameraRegistry lRegistry;
  const ULONG lDecoder = TbCameraRegistry::GetCameraID(9, 3);
  TbCameraRegistry::CameraIDList lLink;
  TbCameraLink::GetSupportedModules(lLink);
  ASSERT_FALSE(lLink.empty());
  const ULONG lLinkBefore = lRegistry.CountCameras(lLink.front());
  const auto lMake = [](TbGrabber*) -> TbCameraInterface* { return nullptr; };
  {
    const TbModelCreator<TbCameraLink> lOwn({lDecoder}, TbString("Decoder Camera"), "Local", lMake, 7);
    const TbModelCreator<TbCameraLink> lEverywhere("Link Camera", "Local", lMake);
    EXPECT_EQ(lRegistry.CountCameras(lDecoder), 1u);
    ASSERT_EQ(lRegistry.FindCamera(lDecoder), 0u);
    TbString lName;
    lRegistry.GetName(lName);
    EXPECT_STREQ(lName.c_str_ascii(), "Decoder Camera");
    EXPECT_EQ(lRegistry.CountCameras(lLink.front()), lLinkBefore + 1);
  }
  EXPECT_EQ(lRegistry.CountCameras(lDecoder), 0u);
  EXPECT_EQ(lRegistry.CountCameras(lLink.front()), lLinkBefore);
}

// The plug-in loads by full path on first use, exports only TbGetVendorID, and unloading
// takes its models away; twice over, so a creator left behind would show.
TEST_F(CameraRegistryTest, PlugInLoadsAndUnloadsTwice) {
  EXPECT_FALSE(PlugInMapped());
  for (int lRound = 0; lRound < 2; ++lRound) {
    TbCameraRegistry lRegistry;
    ASSERT_TRUE(PlugInMapped()) << "round " << lRound;
    EXPECT_EQ(lRegistry.CountCameras(), 5u);
    void* lHandle = dlopen(TB_TEST_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lHandle, nullptr);
    auto lVendor = reinterpret_cast<ULONG (*)()>(dlsym(lHandle, "TbGetVendorID"));
    ASSERT_NE(lVendor, nullptr);
    EXPECT_EQ(lVendor(), 18u);
    EXPECT_EQ(dlsym(lHandle, "_Z15TbCamTestHiddenv"), nullptr);
    dlclose(lHandle);

    ASSERT_EQ(lRegistry.FindCamera(TbString("Test Camera A")), 0u);
    TbCameraInterface* lCamera = nullptr;
    ASSERT_EQ(lRegistry.CreateCamera(&lCamera, FakeGrabber()), 0u);
    delete lCamera;

    TbCameraRegistry::UnloadPlugIns();
    EXPECT_FALSE(PlugInMapped()) << "round " << lRound;
    EXPECT_EQ(TbCameraRegistry::GetPlugInCount(), 0u);
    EXPECT_EQ(lRegistry.CountCameras(), 0u);
    TbString lName;
    EXPECT_EQ(lRegistry.GetName(lName), TB_RESULT_NO_SELECTED_ITEM);
    EXPECT_EQ(lRegistry.CreateCamera(&lCamera, FakeGrabber()), TB_RESULT_NO_SELECTED_ITEM);
  }
}

// Without a plug-in folder nothing loads and the registry is simply empty; a file that is no
// library is skipped with 16.
TEST_F(CameraRegistryTest, FoldersWithoutPlugIns) {
  unsetenv("VEXLOR_ROOT");
  {
    TbCameraRegistry lRegistry;
    EXPECT_EQ(TbCameraRegistry::GetPlugInCount(), 0u);
    EXPECT_EQ(lRegistry.CountCameras(), 0u);
    EXPECT_EQ(lRegistry.GotoFirstCamera(), TB_RESULT_NO_MORE_ITEM);
  }
  TbCameraRegistry::UnloadPlugIns();
  const std::string lRoot = ::testing::TempDir() + "tbcam_root_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + lRoot + "/Cameras' && echo no > '" + lRoot +
                         "/Cameras/broken.so'")
                            .c_str()),
            0);
  setenv("VEXLOR_ROOT", lRoot.c_str(), 1);
  EXPECT_EQ(TbCameraRegistry::LoadPlugIns(), TB_RESULT_FILE_ERROR);
  EXPECT_EQ(TbCameraRegistry::GetPlugInCount(), 0u);
  EXPECT_EQ(TbCameraRegistry::LoadPlugIns(), 0u);  // loaded once, not tried again
  std::system(("rm -rf '" + lRoot + "'").c_str());
}

}  // namespace
