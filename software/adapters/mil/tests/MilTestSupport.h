// The digitizer's tests: a device stand-in in this process with the CV-A33CL camera model on
// its serial port, a "config.xml" written as Capture Bench writes it into a folder of the test's
// own that is the current folder while the test runs, the MIL host stand-in, and the boxes the
// library showed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Mfc.h"
#include "MilHost.h"
#include "TbBuildPath.h"
#include "TbCameraInterface.h"
#include "TbCameraRegistry.h"
#include "TbConfig.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbMILDriver.h"
#include "TbXMLDocument.h"
#include "VidletJAICVA33CLModel.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

namespace tbmiltest {

inline constexpr const char* JAI = "Jai CV A33CL";
inline constexpr LONG MIL_DEFAULT = 0x10000000;

struct Box {
  std::string mCaption;
  std::string mText;
  bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& aOut, const Box& aBox) {
  return aOut << "[" << aBox.mCaption << ": " << aBox.mText << "]";
}

inline std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

class MilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The camera's serial talk runs on the real clock (with the link's retries), which is many
    // times quicker here than virtual time that waits for quiet; tests that wait for a frame
    // that never comes move virtual time instead.
    mClock = std::make_unique<tbplatform::VirtualClockScope>(ClockMode());
    tbplatform::Clock::SetAutoGrace(30 * tbplatform::kMillisecond);
    TbCameraRegistry::UnloadPlugIns();
    setenv("VEXLOR_ROOT", TB_MIL_PLUGIN_ROOT, 1);
    tbmilhost::Reset();
    TbUi::Reset();
    const ULONG lPid = static_cast<ULONG>(getpid());
    mSettings.mAddress = 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (61u << 24);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mSettings.mSubID = 0;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    mUnit->GetSerialBridge().SetPeer(1, &mPeer);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    const ::testing::TestInfo* lTest = ::testing::UnitTest::GetInstance()->current_test_info();
    mFolder = std::filesystem::path(::testing::TempDir()) /
              ("mil-" + std::to_string(lPid) + "-" + lTest->test_suite_name() + "-" + lTest->name());
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
    mPrevious = std::filesystem::current_path();
    std::filesystem::current_path(mFolder);
    TbMdigSetBufferCount(mBufferCount);
  }

  void TearDown() override {
    for (LONG lID : mAllocated) TbMdigFree(lID);
    TbMdigSetBufferCount(32);
    std::filesystem::current_path(mPrevious);
    std::filesystem::remove_all(mFolder);
    TbCameraRegistry::UnloadPlugIns();
    if (mUnit != nullptr) mUnit->Disconnect();
    TbUi::Reset();
    tbmilhost::Reset();
    mUnit.reset();
    mClock.reset();
  }

  virtual tbplatform::ClockMode ClockMode() const { return tbplatform::ClockMode::Real; }

  // The entry of the device stand-in, as the camera's element names it.
  void FillEntry(TbConfig& aConfig, const char* aModel) {
    aConfig.AddDevice();
    aConfig.SetName("Vidlet");
    aConfig.SetDeviceType(aModel);
    aConfig.SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
    aConfig.SetAccessMode(TbConfig::MODE_UDP);
    aConfig.SetAnswerTimeout(2000);
    aConfig.SetCommandRetryCount(3);
    aConfig.SetFirstPacketTimeout(mFirstPacketTimeout);
    aConfig.SetRequestTimeout(mFirstPacketTimeout);
  }

  // "config.xml" with aEntries entries of the device stand-in and aModel's camera element
  // (aSetUp changes the camera first).
  void WriteConfig(const char* aModel = JAI, const std::function<void(TbCameraInterface&)>& aSetUp = {},
                   int aEntries = 1) {
    TbConfig lConfig;
    for (int lEntry = 0; lEntry < aEntries; ++lEntry) FillEntry(lConfig, aModel);
    lConfig.SetCurrentIndex(0);
    TbGrabber lGrabber(true, 0);
    ASSERT_EQ(lGrabber.Connect(lConfig, 0), 0u) << ErrorText(lGrabber);
    TbCameraRegistry lRegistry;
    TbCameraInterface* lCamera = nullptr;
    ASSERT_EQ(lRegistry.CreateCamera(TbString(aModel), &lCamera, &lGrabber), 0u) << ErrorText(lRegistry);
    if (aSetUp) aSetUp(*lCamera);
    TbXMLDocument lDocument(TbString((mFolder / "config.xml").string().c_str()));
    ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
    ASSERT_EQ(lConfig.SaveToXML(lDocument, false), 0u);
    ASSERT_EQ(lCamera->SaveToXML(lDocument), 0u) << ErrorText(*lCamera);
    ASSERT_EQ(lDocument.WriteToFile(), 0u);
    delete lCamera;
    lGrabber.Disconnect();
    TbUi::TakePrompts();
  }

  LONG Alloc(LONG aDevNum = MIL_DEFAULT) {
    LONG lID = -1;
    const LONG lResult = TbMdigAlloc(1, aDevNum, "M_DEFAULT", 0, &lID);
    if (lResult != 0) mAllocated.push_back(lResult);
    return lResult;
  }

  void Free(LONG aID) {
    TbMdigFree(aID);
    std::erase(mAllocated, aID);
  }

  // The message boxes since the last call.
  static std::vector<Box> Boxes() {
    std::vector<Box> lBoxes;
    for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
      if (lPrompt.mKind == TbPromptKind::MessageBox) lBoxes.push_back({lPrompt.mCaption, lPrompt.mText});
    }
    return lBoxes;
  }
  static Box Error(const std::string& aText) { return {"Vexlor MIL Digitizer", aText}; }

  std::unique_ptr<tbplatform::VirtualClockScope> mClock;
  tbhardware::VidletSettings mSettings;
  tbhardware::VidletJAICVA33CLModel mPeer;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  std::filesystem::path mFolder;
  std::filesystem::path mPrevious;
  std::vector<LONG> mAllocated;
  ULONG mFirstPacketTimeout = 5000;
  ULONG mBufferCount = 4;
};

}  // namespace tbmiltest
