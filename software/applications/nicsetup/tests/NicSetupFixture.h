// A simulated system in a temporary folder, the installation package beside a program path in
// it, and the tool's application object; the UI is headless and scripted.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "Mfc.h"
#include "NicSetupApp.h"
#include "NicSetupFolders.h"
#include "SetupSystem.h"
#include "SetupSystemWriter.h"
#include "Win32Registry.h"

// Each device line gives a hardware ID, then the service, the driver file and the description.
// VEN_8086&DEV_1076 appears in both INF texts, so either driver can match that Intel adapter,
// while VEN_1D5A appears only here. Tests compare the descriptions literally.
inline const std::string GRABNIC_INF_TEXT =
    "[Version]\nClassGUID={FF646F80-8DEF-11D2-9449-00105A075F6B}\nClass=PRO/1000 Grabber Devices\nProvider=Vexlor Systems\n"
    "[ClassInstall32]\n[Devices]\nPCI\\VEN_8086&DEV_1076=GrabNic,drivers\\GrabNic.sys,Intel PRO/1000 Grabber Adapter (82541 GI)\n"
    "PCI\\VEN_1D5A&DEV_1076=GrabNic,drivers\\GrabNic.sys,Vexlor Grabber Adapter\n";
inline const std::string E1000_INF_TEXT =
    "[Version]\nClassGUID={4D36E972-E325-11CE-BFC1-08002BE10318}\nClass=Net\nProvider=Intel\n[Devices]\nPCI\\VEN_8086&DEV_1076=e1000,drivers\\E1000325.sys,Intel(R) PRO/1000 MT Network Connection\n";

// Gives each test its own system and package folders and a fresh application object. Derived
// fixtures must call this SetUp before adding devices or files, and this TearDown after their own
// cleanup.
class NicSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The system (drive C) and, beside it, the installation package.
    mBase = std::filesystem::temp_directory_path() /
            ("tb-nicsetup-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process ID and test name may have left.
    std::filesystem::remove_all(mBase);
    mRoot = mBase / "system";
    tbsetup::CreateSystem(mRoot.string());
    mPackage = mBase / "package";
    std::filesystem::create_directories(mPackage / "Windows 2000");
    std::filesystem::create_directories(mPackage / "Intel");
    // Drops prompts and scripted answers from earlier tests, which are shared through TbUi.
    TbUi::Reset();
    mApp = std::make_unique<NicSetupApp>();
    // Started by full path from another folder: the source is the program's own folder.
    NicSetupFolders::Decide((mPackage / "NicSetup").c_str(), mRoot.c_str());
  }
  void TearDown() override {
    // The application goes first, while the system and registry it worked on still exist.
    mApp.reset();
    TbUi::Reset();
    tbplatform::Registry::SetLocation("");
    // Environment variables belong to the process and would otherwise point later tests at a
    // deleted folder.
    unsetenv("VEXLOR_SYSTEM");
    unsetenv("VEXLOR_REGISTRY");
    std::filesystem::remove_all(mBase);
  }
  // Writes a complete package. Tests that need a failing install or update skip this and write
  // only some of the files, for instance GrabNic.sys without GrabNic.dll.
  void WritePackage(const std::string& aVersion) {
    tbsetup::WriteVersionedFile((mPackage / "Windows 2000" / "GrabNic.sys").string(), "040904b0", aVersion);
    tbsetup::WriteTextFile((mPackage / "Windows 2000" / "GrabNic.dll").string(), "class installer");
    tbsetup::WriteTextFile((mPackage / "Windows 2000" / "GrabNic.inf").string(), GRABNIC_INF_TEXT);
    tbsetup::WriteTextFile((mPackage / "Intel" / "e1000325.inf").string(), E1000_INF_TEXT);
  }
  // Returns "<no key>" or "<no value>" in place of an error, so a test can tell a deleted key from
  // a missing value. The zeroed buffer ends a shorter string even if it was stored without a
  // terminator.
  std::string ReadString(const std::string& aKey, const char* aName) {
    HKEY lKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, aKey.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return "<no key>";
    char lBuffer[512] = {};
    DWORD lSize = sizeof lBuffer;
    const LONG lResult = RegQueryValueEx(lKey, aName, nullptr, nullptr, reinterpret_cast<BYTE*>(lBuffer), &lSize);
    RegCloseKey(lKey);
    return lResult == ERROR_SUCCESS ? std::string(lBuffer) : "<no value>";
  }
  static std::string Text(const TbParameterRepository& aRecord, const char* aName) {
    // The preset text keeps a parameter that was not filled in apart from one that is present but
    // empty.
    TbString lValue("<absent>");
    aRecord.GetParameter(TbString(aName), lValue);
    return lValue.c_str_ascii();
  }

  // The parent of mRoot and mPackage, so removing it clears both, and a test can watch everything
  // beside the simulated system.
  std::filesystem::path mBase;
  std::filesystem::path mRoot;
  std::filesystem::path mPackage;
  std::unique_ptr<NicSetupApp> mApp;
};
