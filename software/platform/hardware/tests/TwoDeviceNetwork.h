// The fixture of the tests that run two device programs behind a veth pair.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceProcess.h"
#include "VidletSettings.h"

// Two devices on the device side of a veth pair: the first at <subnet>.2 (module 5,
// sub-module 1, named "Cam A", listening for set-IP answers and putting a taken address on
// its interface), the second at <subnet>.3 (module 6, no set-IP listener). The PC end has
// <subnet>.1. Skips without root.
class TwoDeviceNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!NetworkNamespacePair::CanCreate()) {
      GTEST_SKIP() << "needs root to create network namespaces (CI runs as root)";
    }
    mNet = mPair.Subnet();
    ASSERT_TRUE(mPair.Create(mNet + "2/24", mNet + "1/24"));
    ASSERT_TRUE(mPair.InDevice({"ip", "addr", "add", mNet + "3/24", "dev", mPair.DeviceLink()}));
    mFirst = std::make_unique<DeviceProcess>(
        mPair, std::vector<std::string>{"--address", mNet + "2", "--module", "5", "--sub", "1",
                                        "--name", "Cam A", "--assign-address"});
    ASSERT_NE(mFirst->NextLine().find(" at " + mNet + "2,"), std::string::npos);
    mSecond = std::make_unique<DeviceProcess>(
        mPair, std::vector<std::string>{"--address", mNet + "3", "--module", "6", "--no-set-ip"});
    ASSERT_NE(mSecond->NextLine().find(" at " + mNet + "3,"), std::string::npos);
    tbhardware::DefaultMAC(NetworkNamespacePair::Address(mNet + "2"), mFirstMAC);
  }

  void TearDown() override {
    mSecond.reset();
    mFirst.reset();
  }

  NetworkNamespacePair mPair;
  std::string mNet;  // "10.a.b."
  std::unique_ptr<DeviceProcess> mFirst;
  std::unique_ptr<DeviceProcess> mSecond;
  UCHAR mFirstMAC[6] = {};
};
