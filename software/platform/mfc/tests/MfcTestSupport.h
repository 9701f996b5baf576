// Shared by the layer's tests: a fixture that runs on the virtual clock, keeps the registry in
// a file of its own and leaves no window, script or prompt behind.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Mfc.h"
#include "MfcDriver.h"
#include "Win32Clock.h"

class TbUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRegistry = ::testing::TempDir() + "mfc-registry-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    tbplatform::Registry::SetLocation(mRegistry);
  }
  void TearDown() override {
    TbUi::Reset();
    tbplatform::Keyboard::ReleaseAll();
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }

  // The texts of the message boxes shown since the last call.
  std::vector<std::string> MessageBoxTexts() {
    std::vector<std::string> lTexts;
    for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
      if (lPrompt.mKind == TbPromptKind::MessageBox) lTexts.push_back(lPrompt.mText);
    }
    return lTexts;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
  std::string mRegistry;
};
