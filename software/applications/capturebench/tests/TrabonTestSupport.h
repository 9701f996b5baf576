// Shared by Capture Bench's tests: the user-interface fixture (virtual clock, a registry of its
// own, nothing left behind) with a program folder of its own, and an application object whose
// program folder is that folder and which records the grabber kind it was asked for.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "MfcTestSupport.h"
#include "TbApp.h"
#include "TbGrabber.h"
#include "Win32Clock.h"
#include "Win32Registry.h"

// A loopback address of this test program's own for a simulated device (127.x.y.aLast, x and y
// from the process ID), so parallel test programs never share one.
inline ULONG TrabonTestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

class TbTestApp : public TbApp {
 public:
  explicit TbTestApp(std::string aFolder) : mFolder(std::move(aFolder)) {}
  std::optional<bool> mGrabberMedium;
  bool mGrabberFails = false;  // as when memory runs out

 protected:
  TbGrabber* CreateGrabber(bool aMedium) override {
    mGrabberMedium = aMedium;
    return mGrabberFails ? nullptr : TbApp::CreateGrabber(aMedium);
  }
  std::string ProgramFolder() const override { return mFolder; }

 private:
  std::string mFolder;
};

class TrabonTest : public TbUiTest {
 protected:
  void SetUp() override {
    TbUiTest::SetUp();
    const auto* lInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    mFolder = ::testing::TempDir() + "trabon-" + std::to_string(::getpid()) + "-" + lInfo->name() + "/";
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
    unsetenv("VEXLOR_ROOT");
    AfxSetCommandLine({});
  }
  void TearDown() override {
    TbUiTest::TearDown();
    AfxSetCommandLine({});
    unsetenv("VEXLOR_ROOT");
    std::filesystem::remove_all(mFolder);
  }

  // A DWORD under the application key; nothing when the value is missing.
  static std::optional<DWORD> ReadSetting(const char* aName) {
    HKEY lKey = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Vexlor Systems\\Trabon", 0, KEY_READ, &lKey) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    DWORD lValue = 0;
    DWORD lSize = sizeof lValue;
    DWORD lType = 0;
    const LONG lResult = RegQueryValueEx(lKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(&lValue), &lSize);
    RegCloseKey(lKey);
    if (lResult != ERROR_SUCCESS || lType != REG_DWORD) return std::nullopt;
    return lValue;
  }
  static void WriteSetting(const char* aName, DWORD aValue) {
    HKEY lKey = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Vexlor Systems\\Trabon", 0, nullptr, 0, KEY_WRITE,
                             nullptr, &lKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(lKey, aName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&aValue), sizeof aValue);
    RegCloseKey(lKey);
  }

  std::string WriteFile(const std::string& aName, const std::string& aText) {
    const std::string lPath = mFolder + aName;
    std::ofstream(lPath) << aText;
    return lPath;
  }
  static std::string ReadFile(const std::string& aPath) {
    std::ifstream lStream(aPath);
    return {std::istreambuf_iterator<char>(lStream), std::istreambuf_iterator<char>()};
  }

  std::string mFolder;
};
